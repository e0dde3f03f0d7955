/*
 * Computes the XOR checksum of a sentence body and wraps a body into a full sentence. A received
 * sentence is checked by recomputing the checksum and comparing the two hex digits after the '*'.
 */
#include "platform/nmea/nmea_checksum.hpp"

namespace platform::nmea {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

}  // namespace

std::uint8_t checksum(std::string_view body) {
    std::uint8_t sum = 0;
    for (const char c : body) sum ^= static_cast<std::uint8_t>(c);
    return sum;
}

std::string complete_sentence(std::string_view body) {
    const std::uint8_t sum = checksum(body);
    std::string sentence;
    // '$', '*', two hex digits, CR and LF add six characters to the body.
    sentence.reserve(body.size() + 6);
    sentence += '$';
    sentence += body;
    sentence += '*';
    sentence += kHexDigits[sum >> 4];
    sentence += kHexDigits[sum & 0x0F];
    sentence += "\r\n";
    return sentence;
}

bool has_valid_checksum(std::string_view sentence) {
    if (sentence.ends_with("\r\n")) sentence.remove_suffix(2);
    // The shortest accepted form is "$*00", an empty body whose checksum is 0.
    if (sentence.size() < 4 || sentence.front() != '$') return false;
    const std::size_t star = sentence.size() - 3;
    if (sentence[star] != '*') return false;
    const std::string_view body = sentence.substr(1, star - 1);
    if (body.find_first_of("$*") != std::string_view::npos) return false;
    const std::uint8_t sum = checksum(body);
    // Lower-case hex digits fail, since only the upper-case table is compared.
    return sentence[star + 1] == kHexDigits[sum >> 4] && sentence[star + 2] == kHexDigits[sum & 0x0F];
}

}  // namespace platform::nmea
