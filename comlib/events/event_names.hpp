#pragma once
// The event recorder's names: a recording or an event file is named after the local time it
// starts at, "YYYYMMDD_HHMMSS.ext". When the clock has been set back (or daylight saving ended)
// that name may already be taken; the recorder then adds "_1", "_2", ... before the extension
// rather than overwrite anything. Only names of this form are the recorder's own: a listing of
// its folders leaves every other file alone.
//
// Thread-safety: free functions without state; safe from any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sys/time.hpp"

namespace comlib {

inline constexpr std::u16string_view kEventSampleExtension = u"iqw";
inline constexpr std::u16string_view kEventProjectExtension = u"wpj";
inline constexpr std::u16string_view kEventFileExtension = u"wev";
// The longest name a list holds: the names of 99 units or more are skipped.
inline constexpr std::size_t kEventNameLimit = 98;
inline constexpr unsigned kMaxNameSuffix = 9'999;

// "%04d%02d%02d_%02d%02d%02d.%s" of `t`, with "_`suffix`" before the dot when suffix > 0.
std::u16string event_time_name(const platform::LocalTime& t, std::u16string_view extension, unsigned suffix = 0);

// True for "YYYYMMDD_HHMMSS.ext" and "YYYYMMDD_HHMMSS_N.ext" (N 1 to 9999), the extension
// compared without regard to case.
bool is_event_time_name(std::u16string_view name, std::u16string_view extension);

// `name` with the text after its last dot replaced by `extension`.
std::u16string with_extension(std::u16string_view name, std::u16string_view extension);

}  // namespace comlib
