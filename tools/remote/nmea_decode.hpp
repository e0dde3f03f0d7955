#pragma once
// Decoding of the GPS receiver's recommended-minimum sentence ("$GPRMC,..."), which the
// instrument forwards unchanged in its GPS packets (14, kinds 142 and 144): UTC time and date,
// fix status, position in signed decimal degrees and speed over ground.
//
// A sentence is decoded only when it is whole and well formed: at most kMaxRmcSentence
// printable ASCII characters, "$" and a two-letter talker (GP, GN, ...) before "RMC", the
// "*hh" checksum right when present (it may be absent), at least the twelve fields of the
// sentence's oldest layout, and every field that is read exactly in its format (no blanks, signs
// or extra characters). A valid fix (status A) needs its time and position; a void one (V) may
// leave them empty. Anything else is refused with a short reason ("bad checksum",
// "bad latitude", ...).
//
// Thread-safety: pure functions; safe from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.hpp"

namespace tamrel::remote {

// Longer than any receiver's sentence (82 characters at most, a little more with extra
// decimals): a longer line is refused unread.
inline constexpr std::size_t kMaxRmcSentence = 128;

struct RmcTime {
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..60 (a leap second); fractions are dropped
};

struct RmcDate {
    int year = 0;  // 1980..2079 from the sentence's two digits
    int month = 0;
    int day = 0;
};

// Millionths of a degree, north and east positive.
struct RmcPosition {
    std::int64_t lat_microdeg = 0;
    std::int64_t lon_microdeg = 0;
};

struct RmcFix {
    bool valid = false;                            // status A; false for V (void)
    std::optional<RmcTime> time;                   // empty field: unknown
    std::optional<RmcDate> date;                   // empty field: not sent
    std::optional<RmcPosition> position;           // empty fields: unknown
    std::optional<std::uint64_t> speed_tenths_kn;  // tenths of a knot; empty field: not sent
};

// The sentence without its line end. Refused (invalid_argument) with the reason as message.
platform::Result<RmcFix> decode_rmc(std::string_view sentence);

// "2026-12-13 21:45:07 UTC lat 37.566535 lon 126.977969 speed 0.4 kn (valid)"; a part that is
// not known is left out, or reads "no time" / "no position".
std::string format_rmc(const RmcFix& fix);

// The sentence as printed: the decoded fix followed by the sentence as it arrived, or the
// sentence followed by "(not decoded: REASON)".
std::string describe_gps_sentence(std::string_view sentence);

}  // namespace tamrel::remote
