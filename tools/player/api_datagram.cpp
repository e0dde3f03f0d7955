/*
 * Builds request datagrams for the player API and reads its replies. encode_request writes the
 * little-endian header and the UTF-16 text with a closing NUL. decode_reply checks a received
 * datagram's header and copies out its text. match_reply decides whether a decoded reply answers a
 * given request. The helpers write and read integers low byte first, so the bytes on the wire do
 * not depend on the host's byte order.
 */
#include "tools/player/api_datagram.hpp"

namespace tamrel::player {
namespace {

using platform::Errc;
using platform::Status;

// Low byte first: 0x01020304 goes out as 04 03 02 01.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_u16(std::vector<std::uint8_t>& out, char16_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFFU));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// The caller guarantees at + 4 <= bytes.size(); decode_reply checks the header size before any
// call.
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

}  // namespace

platform::Result<std::vector<std::uint8_t>> encode_request(std::u16string_view text) {
    if (text.size() > kMaxRequestUnits) {
        return Status(Errc::invalid_argument, "the request is " + std::to_string(text.size()) +
                                                  " characters long; at most " + std::to_string(kMaxRequestUnits) +
                                                  " fit one datagram");
    }
    std::vector<std::uint8_t> out;
    // Room for the header, every unit and the NUL: "get freq" takes 12 + 2 * 9 = 30 bytes, with 16
    // in the length field.
    out.reserve(kApiHeaderSize + 2 * (text.size() + 1));
    put_u32(out, kApiMagic);
    put_u32(out, kTextCommand);
    // The instrument reads the text up to its NUL; the length is filled in all the same.
    put_u32(out, static_cast<std::uint32_t>(2 * text.size()));
    for (const char16_t unit : text) put_u16(out, unit);
    put_u16(out, u'\0');
    return out;
}

std::optional<ApiReply> decode_reply(std::span<const std::uint8_t> datagram) {
    if (datagram.size() < kApiHeaderSize || read_u32(datagram, 0) != kApiMagic) return std::nullopt;
    const std::uint32_t length = read_u32(datagram, 8);
    // Compared as sizes so a huge length cannot wrap; an odd one is no UTF-16 text.
    if (length > datagram.size() - kApiHeaderSize || length % 2 != 0) return std::nullopt;
    ApiReply reply;
    reply.command = read_u32(datagram, 4);
    reply.text.reserve(length / 2);
    for (std::size_t at = kApiHeaderSize; at < kApiHeaderSize + length; at += 2) {
        reply.text.push_back(static_cast<char16_t>(datagram[at] | (datagram[at + 1] << 8)));
    }
    return reply;
}

ReplyMatch match_reply(const ApiReply& reply, std::u16string_view request) {
    if (reply.command != kTextCommand) return reply.text == kInvalidCmd ? ReplyMatch::invalid_command : ReplyMatch::unrelated;
    if (reply.text.empty()) return ReplyMatch::too_long;
    const std::u16string_view text = reply.text;
    // The reply must repeat the request and then a blank. For "get freq", "get freq 474000000" is
    // its answer, while "get frequency" is not, because 'u' follows the prefix.
    if (text.size() > request.size() && text.starts_with(request) && text[request.size()] == u' ') {
        return ReplyMatch::answer;
    }
    return ReplyMatch::unrelated;
}

}  // namespace tamrel::player
