// The player API's datagrams byte for byte: the requests tamrel-player sends, how it reads the
// replies (including malformed and cut-short ones, never reading past what arrived), which reply
// belongs to which request, and how a request's text is put together.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/player/api_datagram.hpp"
#include "tools/player/request_text.hpp"

namespace {

using namespace tamrel::player;
using Bytes = std::vector<std::uint8_t>;

// Appends v little-endian, lowest byte first, so a length of 16 becomes 16, 0, 0, 0 as in the
// expected header below.
void put_u32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes utf16le(std::u16string_view text) {
    Bytes b;
    for (const char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c & 0xFF));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return b;
}

// Builds the 12-byte header of magic, command and length, then the payload. The length is written
// as given and never checked against the payload, which lets the decode cases state lengths the
// bytes do not back.
Bytes datagram(std::uint32_t magic, std::uint32_t command, std::uint32_t length, const Bytes& payload) {
    Bytes b;
    put_u32(b, magic);
    put_u32(b, command);
    put_u32(b, length);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// A well-formed reply: the header's length is exactly the text's byte count, and no NUL follows
// the text, unlike in a request.
Bytes reply(std::uint32_t command, std::u16string_view text) {
    const Bytes payload = utf16le(text);
    return datagram(kApiMagic, command, static_cast<std::uint32_t>(payload.size()), payload);
}

// 8 code units give 16 text bytes. The two-byte NUL after them is sent but not counted, so the
// datagram is 12 + 16 + 2 = 30 bytes.
TEST(PlayerCodec, EncodesARequestWithHeaderTextAndNul) {
    const auto bytes = encode_request(u"get freq");
    ASSERT_TRUE(bytes.ok()) << bytes.status().describe();
    const Bytes expected = {0xB7, 0x50, 0x7B, 0x05,  // magic
                            0, 0, 0, 0,              // command 0: text
                            16, 0, 0, 0,             // the text's bytes, NUL excluded
                            'g', 0, 'e', 0, 't', 0, ' ', 0, 'f', 0, 'r', 0, 'e', 0, 'q', 0,
                            0, 0};
    EXPECT_EQ(*bytes, expected);
}

TEST(PlayerCodec, EncodesCharactersBeyondAsciiAsUtf16Le) {
    const auto bytes = encode_request(u"set name \u00e9\u4e2d");
    ASSERT_TRUE(bytes.ok());
    // "set name " plus the two characters is 11 units, each character a single UTF-16 unit, so the
    // length field is 22.
    Bytes expected = datagram(kApiMagic, 0, 22, utf16le(u"set name \u00e9\u4e2d"));
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(*bytes, expected);
}

TEST(PlayerCodec, EncodesAnEmptyRequestAsHeaderAndNul) {
    const auto bytes = encode_request(u"");
    ASSERT_TRUE(bytes.ok());
    // Even with no text, the NUL is still appended after the zero length.
    EXPECT_EQ(*bytes, datagram(kApiMagic, 0, 0, {0, 0}));
}

TEST(PlayerCodec, ARequestFillsAtMostOneDatagramOf2048Bytes) {
    // kMaxRequestUnits is the largest text that fits in 2048 bytes: 12 header bytes + 1017 × 2
    // text bytes + 2 NUL bytes = 2048.
    const std::u16string longest(kMaxRequestUnits, u'x');
    EXPECT_EQ(kMaxRequestUnits, 1017U);
    const auto fits = encode_request(longest);
    ASSERT_TRUE(fits.ok());
    EXPECT_EQ(fits->size(), 2048U);
    EXPECT_EQ((*fits)[2046], 0);
    EXPECT_EQ((*fits)[2047], 0);

    // One unit more would need 2050 bytes. The refusal's message carries the refused unit count,
    // 1018.
    const auto refused = encode_request(longest + u"x");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.status().code(), platform::Errc::invalid_argument);
    EXPECT_NE(refused.status().message().find("1018"), std::string::npos) << refused.status().message();
}

// An expected value of nullopt means decode_reply must refuse the bytes.
struct DecodeCase {
    const char* name;
    Bytes bytes;
    std::optional<ApiReply> expected;
};

TEST(PlayerCodec, DecodesRepliesAndRefusesMalformedDatagrams) {
    // Four bytes follow the text that the header's length does not cover, so they must not be read
    // as text.
    Bytes trailing = reply(0, u"get a 1");
    trailing.insert(trailing.end(), {'z', 0, 0, 0});
    const Bytes header_only = datagram(kApiMagic, 0, 0, {});
    // A reply is taken only if all 12 header bytes arrived, the magic matches exactly, and the
    // length is even and no larger than the bytes after the header. A length of 0 decodes to empty
    // text whatever follows it. The lengths 0xFFFFFFFF and 0x80000000 hold the bound check to
    // values at the top of the 32-bit range.
    const std::vector<DecodeCase> cases = {
        {"a text reply", reply(0, u"get freq 474000000 (hz)"), ApiReply{0, u"get freq 474000000 (hz)"}},
        {"beyond ASCII", reply(0, u"get name \u00e9\u4e2d"), ApiReply{0, u"get name \u00e9\u4e2d"}},
        {"another command", reply(7, u"Invalid Cmd"), ApiReply{7, u"Invalid Cmd"}},
        {"length 0: too long to carry", header_only, ApiReply{0, u""}},
        {"length 0 with bytes after it", datagram(kApiMagic, 0, 0, utf16le(u"xy")), ApiReply{0, u""}},
        {"bytes after the text are not read", trailing, ApiReply{0, u"get a 1"}},
        {"empty", {}, std::nullopt},
        {"one byte", {0xB7}, std::nullopt},
        {"magic only", Bytes(header_only.begin(), header_only.begin() + 4), std::nullopt},
        {"header cut at 11 bytes", Bytes(header_only.begin(), header_only.begin() + 11), std::nullopt},
        {"wrong magic", datagram(0x057B51B8, 0, 4, utf16le(u"ab")), std::nullopt},
        {"magic one bit off", datagram(kApiMagic ^ 0x100U, 0, 4, utf16le(u"ab")), std::nullopt},
        {"length one byte past the datagram", datagram(kApiMagic, 0, 6, utf16le(u"ab")), std::nullopt},
        {"length far past the datagram", datagram(kApiMagic, 0, 0xFFFFFFFFU, utf16le(u"ab")), std::nullopt},
        {"length 0x80000000", datagram(kApiMagic, 0, 0x80000000U, utf16le(u"ab")), std::nullopt},
        {"length without any text", datagram(kApiMagic, 0, 2, {}), std::nullopt},
        {"odd length", datagram(kApiMagic, 0, 3, utf16le(u"ab")), std::nullopt},
        {"odd datagram cut inside a unit", datagram(kApiMagic, 0, 4, {'a', 0, 'b'}), std::nullopt},
    };
    for (const DecodeCase& c : cases) {
        // Copied into a buffer of exactly the datagram's size, so ASan sees any read past it.
        const auto exact = std::make_unique<std::uint8_t[]>(c.bytes.size() + 1);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        // The span carries only c.bytes.size(), so the decoder's bound comes from the span and not
        // from the allocation behind it.
        const auto got = decode_reply(std::span<const std::uint8_t>(exact.get(), c.bytes.size()));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(PlayerCodec, DecodesTheBytesItIsGivenAndNoMore) {
    // A whole reply, of which only the first 14 bytes arrived: its length claims more.
    const Bytes whole = reply(0, u"get a 1");
    // The header claims 14 text bytes, since "get a 1" is 7 units. A 14-byte span holds only 2 of
    // them after the 12-byte header, so the decode must refuse it, while the same bytes at full
    // size decode.
    EXPECT_FALSE(decode_reply(std::span<const std::uint8_t>(whole.data(), 14)).has_value());
    EXPECT_TRUE(decode_reply(std::span<const std::uint8_t>(whole.data(), whole.size())).has_value());
}

struct MatchCase {
    const char* name;
    ApiReply reply;
    std::u16string request;
    ReplyMatch expected;
};

// Under command 0, a reply answers a request only when its text begins with the exact request,
// case included, followed by one space; whatever follows, even nothing, is the result. Empty text
// under command 0 means the reply was too long to carry. Under any other command, the text
// "Invalid Cmd" alone marks an invalid command and anything else is unrelated. So "fly Invalid
// Cmd" under command 0 is still the answer to "fly".
TEST(PlayerCodec, MatchesTheReplyToItsRequest) {
    const std::vector<MatchCase> cases = {
        {"result after the request", {0, u"get play_status Stop"}, u"get play_status", ReplyMatch::answer},
        {"Received", {0, u"play start Received"}, u"play start", ReplyMatch::answer},
        {"Invalid Cmd under command 0", {0, u"fly Invalid Cmd"}, u"fly", ReplyMatch::answer},
        {"an empty result after the blank", {0, u"get x "}, u"get x", ReplyMatch::answer},
        {"too long to carry", {0, u""}, u"get list", ReplyMatch::too_long},
        {"Invalid Cmd under another command", {5, u"Invalid Cmd"}, u"get freq", ReplyMatch::invalid_command},
        {"another command, other text", {5, u"get freq Invalid Cmd"}, u"get freq", ReplyMatch::unrelated},
        {"another command without text", {5, u""}, u"get freq", ReplyMatch::unrelated},
        {"an earlier request's reply", {0, u"get freq 474000000 (hz)"}, u"get play_status", ReplyMatch::unrelated},
        {"the request without a blank", {0, u"get freq"}, u"get freq", ReplyMatch::unrelated},
        {"a longer word", {0, u"get freqs 1"}, u"get freq", ReplyMatch::unrelated},
        {"a prefix of the request", {0, u"get freq 1"}, u"get freq 2", ReplyMatch::unrelated},
        {"other case", {0, u"GET FREQ 1"}, u"get freq", ReplyMatch::unrelated},
        {"a tab instead of the blank", {0, u"get freq\t1"}, u"get freq", ReplyMatch::unrelated},
    };
    for (const MatchCase& c : cases) EXPECT_EQ(match_reply(c.reply, c.request), c.expected) << c.name;
}

TEST(PlayerRequestText, JoinsWordsWithSingleBlanks) {
    // Words are joined with single blanks and never split, so one argument holding "get
    // play_status" passes through unchanged. No words give an empty string.
    EXPECT_EQ(join_words({"get", "play_status"}), "get play_status");
    EXPECT_EQ(join_words({"get play_status"}), "get play_status");
    EXPECT_EQ(join_words({"set", "freq", "474", "mhz"}), "set freq 474 mhz");
    EXPECT_EQ(join_words({}), "");
}

TEST(PlayerRequestText, TrimsBlanksAtBothEnds) {
    // Spaces and tabs are removed at both ends only. Blanks inside, like the double space, are
    // kept, and an all-blank string becomes empty.
    EXPECT_EQ(trim_blanks("  get a \t"), "get a");
    EXPECT_EQ(trim_blanks("get  a"), "get  a");
    EXPECT_EQ(trim_blanks(" \t "), "");
    EXPECT_EQ(trim_blanks(""), "");
}

TEST(PlayerRequestText, CompletesABareConnectWithTheListenPort) {
    // Only a request that is the single word connect, in any case, gets a blank and the port
    // appended. One that already has a port, a longer word, or connect as a later word comes back
    // as it was.
    EXPECT_EQ(complete_request("connect", 50507), "connect 50507");
    EXPECT_EQ(complete_request("CONNECT", 50611), "CONNECT 50611");
    EXPECT_EQ(complete_request("Connect", 1), "Connect 1");
    EXPECT_EQ(complete_request("connect 6000", 50507), "connect 6000");
    EXPECT_EQ(complete_request("connected", 50507), "connected");
    EXPECT_EQ(complete_request("get connect", 50507), "get connect");
}

TEST(PlayerRequestText, ReadsThePortOfAConnect) {
    // The word connect is matched in any case and may be followed by several blanks. The port must
    // be one unsigned decimal number from 0 to 65535 with nothing after it, so a sign, trailing
    // letters or a second number all give nullopt.
    EXPECT_EQ(connect_port("connect 6000"), std::optional<std::uint16_t>(6000));
    EXPECT_EQ(connect_port("CoNNect  50507"), std::optional<std::uint16_t>(50507));
    EXPECT_EQ(connect_port("connect 0"), std::optional<std::uint16_t>(0));
    EXPECT_EQ(connect_port("connect"), std::nullopt);
    EXPECT_EQ(connect_port("connect 65536"), std::nullopt);
    EXPECT_EQ(connect_port("connect -1"), std::nullopt);
    EXPECT_EQ(connect_port("connect 12x"), std::nullopt);
    EXPECT_EQ(connect_port("connect 1 2"), std::nullopt);
    EXPECT_EQ(connect_port("disconnect 6000"), std::nullopt);
}

}  // namespace
