#pragma once
// The datagrams of the instrument's player API: a 12-byte header (u32 magic, u32 command, u32
// text length in bytes; little-endian, nothing padded) followed by UTF-16LE text. A request
// carries its text NUL-terminated and fits 2,048 bytes; a reply carries `length` bytes of text
// without a NUL, or none at all (length 0) when its text would not fit the instrument's reply.
//
// Thread-safety: free functions on caller-owned values; safe from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.hpp"

namespace tamrel::player {

inline constexpr std::uint32_t kApiMagic = 0x057B50B7;
inline constexpr std::uint32_t kTextCommand = 0;
inline constexpr std::size_t kApiHeaderSize = 12;
inline constexpr std::size_t kMaxRequestDatagram = 2048;
// What fits one request datagram beside the header and the NUL: 1,017 UTF-16 units.
inline constexpr std::size_t kMaxRequestUnits = (kMaxRequestDatagram - kApiHeaderSize) / 2 - 1;
inline constexpr std::u16string_view kInvalidCmd = u"Invalid Cmd";

// The bytes of a text request (command 0, length the text's bytes without the NUL); refused
// with Errc::invalid_argument when the text has more than kMaxRequestUnits units.
platform::Result<std::vector<std::uint8_t>> encode_request(std::u16string_view text);

struct ApiReply {
    std::uint32_t command = 0;
    std::u16string text;  // empty for a reply of length 0

    friend bool operator==(const ApiReply&, const ApiReply&) = default;
};

// Nothing unless the datagram has the whole header, the API's magic, and an even length that
// lies within the bytes that arrived; bytes after the text are not read.
std::optional<ApiReply> decode_reply(std::span<const std::uint8_t> datagram);

enum class ReplyMatch {
    unrelated,        // not the reply to this request (stale, or another kind)
    answer,           // command 0, the request's text, a blank and the result
    too_long,         // command 0 without text: the reply did not fit a datagram
    invalid_command,  // "Invalid Cmd" under a command other than 0
};

ReplyMatch match_reply(const ApiReply& reply, std::u16string_view request);

}  // namespace tamrel::player
