#pragma once
// The checksum of an NMEA 0183 sentence: the XOR of every character between the '$' and the '*',
// written after the '*' as two upper-case hex digits. A sentence ends with CR LF.
//
// Pure functions; any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::nmea {

// The longest sentence the standard allows, '$' to LF included.
inline constexpr std::size_t kMaxSentenceLength = 82;

// The XOR of the characters of `body` (the text between '$' and '*').
std::uint8_t checksum(std::string_view body);

// "$" body "*" HH CR LF.
std::string complete_sentence(std::string_view body);

// Whether `sentence` is '$', a body without '$' or '*', '*', two upper-case hex digits equal to
// the body's checksum, and then nothing or CR LF.
bool has_valid_checksum(std::string_view sentence);

}  // namespace platform::nmea
