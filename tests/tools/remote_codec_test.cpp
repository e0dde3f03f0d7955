// The remote client's packets byte for byte, and how it reads what the instrument sends,
// including datagrams cut short.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/remote/describe.hpp"
#include "tools/remote/options.hpp"
#include "tools/remote/packet_codec.hpp"
#include "tools/remote/records.hpp"

namespace {

using namespace tamrel::remote;
using Bytes = std::vector<std::uint8_t>;

// Builds the 20-byte header the codec expects: five 32-bit words, each written low byte first,
// holding the magic, the command, the kind, the payload length and a zero. A length of 524 becomes
// the bytes 0x0C, 0x02, 0, 0.
Bytes header(std::uint32_t cmd, std::uint32_t kind, std::uint32_t length) {
    Bytes b;
    for (const std::uint32_t v : {TM_PACKET_MAGIC, cmd, kind, length, 0U}) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return b;
}

// Takes the first vector by value, so the caller's bytes stay as they were, and returns it with
// the second appended.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Writes each UTF-16 unit low byte first and adds no terminator, so u"ab" gives 'a', 0, 'b', 0.
// Expected payloads add the NUL themselves where the codec sends one.
Bytes utf16(const std::u16string& text) {
    Bytes b;
    for (const char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c & 0xFF));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return b;
}

// Only the first size bytes hold the packet the encoder just wrote. A size of 0 gives an empty
// vector.
Bytes sent(const PacketBuffer& buffer, std::size_t size) { return Bytes(buffer.begin(), buffer.begin() + static_cast<long>(size)); }

TEST(RemoteCodec, EncodesEveryPacketKindTheClientSendsByteForByte) {
    PacketBuffer buffer;
    // A bare packet is the header alone, with a length of 0 and nothing after it.
    std::size_t size = encode_bare(TM_CMD_SEARCH, 0, buffer);
    EXPECT_EQ(sent(buffer, size), header(0, 0, 0)) << "search";
    size = encode_bare(TM_CMD_KEEP_ALIVE, 0, buffer);
    EXPECT_EQ(sent(buffer, size), header(23, 0, 0)) << "keep-alive";
    // The 16-bit value goes low byte first: 0xC3A5 becomes A5 C3, and the header's length is 2.
    size = encode_u16(TM_CMD_CONNECT, 0, 0xC3A5, buffer);
    EXPECT_EQ(sent(buffer, size), concat(header(1, 0, 2), {0xA5, 0xC3})) << "connect";
    // A negative value is sent as two's complement: -2 becomes FE FF FF FF.
    size = encode_i32(TM_CMD_CAPTURETIME, 0, -2, buffer);
    EXPECT_EQ(sent(buffer, size), concat(header(53, 0, 4), {0xFE, 0xFF, 0xFF, 0xFF})) << "value";
    // Text carries a NUL unit: three units plus the terminator make 8 bytes, and é becomes E9 00.
    size = encode_text(TM_CMD_CONSOLE_LINE, 0, u"ab\u00e9", buffer);
    EXPECT_EQ(sent(buffer, size), concat(header(114, 0, 8), {'a', 0, 'b', 0, 0xE9, 0, 0, 0})) << "line";
    // A folder request has a fixed 524-byte payload: a 32-bit value (0 here) in bytes 0 to 3, the
    // path from byte 4 on, and zeros after it.
    size = encode_folder_request(TM_CMD_FILELIST, 0, u"D:\\x", buffer);
    Bytes request(524, 0);
    const Bytes path = utf16(u"D:\\x");
    std::copy(path.begin(), path.end(), request.begin() + 4);
    EXPECT_EQ(sent(buffer, size), concat(header(42, 0, 524), request)) << "filelist";
    // -65536 is 0xFFFF0000, which is 00 00 FF FF low byte first, so only bytes 2 and 3 of the
    // zeroed payload become 0xFF.
    size = encode_folder_request(TM_CMD_FOLDERLIST, -65536, u"", buffer);
    Bytes drives(524, 0);
    drives[2] = 0xFF;
    drives[3] = 0xFF;
    EXPECT_EQ(sent(buffer, size), concat(header(41, 0, 524), drives)) << "folderlist of the drives";
    // The drive list as the drives command asks for it: the path is not read but may not be empty.
    size = encode_folder_request(TM_CMD_FOLDERLIST, -65536, u"X", buffer);
    // The single unit 'X' lands at byte 4 with a zero high byte. Every other byte matches the
    // request with the empty path.
    drives[4] = 'X';
    EXPECT_EQ(sent(buffer, size), concat(header(41, 0, 524), drives)) << "drives";
    // The destination drive goes as a 32-bit index. The copy tests send 4 for E: and 24 for Y:, so
    // A: counts as 0.
    size = encode_i32(TM_CMD_COPYDSTDRIVE, 0, 4, buffer);
    EXPECT_EQ(sent(buffer, size), concat(header(18, 0, 4), {4, 0, 0, 0})) << "copy destination E:";
    // Eight units plus the NUL make the 18-byte length.
    size = encode_text(TM_CMD_COPYSRCFILE, 0, u"D:\\a.wpj", buffer);
    EXPECT_EQ(sent(buffer, size), concat(header(19, 0, 18), concat(utf16(u"D:\\a.wpj"), {0, 0}))) << "copy source";
    size = encode_bare(TM_CMD_COPYCANCLE, 0, buffer);
    EXPECT_EQ(sent(buffer, size), header(20, 0, 0)) << "copy cancel";
    // Four units plus the NUL make the 10-byte length.
    size = encode_text(TM_CMD_DELETEFILE, 0, u"D:\\a", buffer);
    EXPECT_EQ(sent(buffer, size), concat(header(17, 0, 10), concat(utf16(u"D:\\a"), {0, 0}))) << "delete";
}

TEST(RemoteCodec, RefusesPayloadsThatDoNotFitOnePacket) {
    PacketBuffer buffer;
    // 511 units plus the NUL need 1,024 bytes and are refused with a size of 0. 510 units plus the
    // NUL (1,022 bytes) still fit, so the limit lies between the two.
    EXPECT_EQ(encode_text(TM_CMD_CONSOLE_LINE, 0, std::u16string(511, u'x'), buffer), 0U);  // 1,024 bytes
    EXPECT_EQ(encode_text(TM_CMD_CONSOLE_LINE, 0, std::u16string(510, u'x'), buffer), 20U + 1022U);
    // 260 units fill all 520 path bytes after the 4-byte value, leaving no room for a NUL, so they
    // are refused. 259 units fit in the fixed 524-byte payload.
    EXPECT_EQ(encode_folder_request(TM_CMD_FILELIST, 0, std::u16string(260, u'x'), buffer), 0U);
    EXPECT_EQ(encode_folder_request(TM_CMD_FILELIST, 0, std::u16string(259, u'x'), buffer), 20U + 524U);
}

TEST(RemoteCodec, DecodesOnlyWholeHeadersWithTheMagic) {
    // Its header promises 4 bytes, and exactly the 4 bytes of "$G" follow, with no terminator.
    const Bytes good = concat(header(13, 138, 4), utf16(u"$G"));
    struct Case {
        const char* what;
        Bytes datagram;
        bool decoded;
    };
    // Flipping the lowest bit of the first byte spoils the magic while leaving the length and
    // everything else as they were.
    Bytes bad_magic = good;
    bad_magic[0] ^= 1;
    // Refused: an empty datagram, one that stops a byte short of the 20-byte header, and a wrong
    // magic. A header with a zero length decodes as a packet without payload.
    const Case cases[] = {
        {"empty", {}, false},
        {"header cut", Bytes(good.begin(), good.begin() + 19), false},
        {"wrong magic", bad_magic, false},
        {"bare header", header(6, 2, 0), true},
        {"whole", good, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_packet(c.datagram).has_value(), c.decoded) << c.what;
    }
    const auto packet = decode_packet(good);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->cmd, 13U);
    EXPECT_EQ(packet->kind, 138U);
    // The payload is as long as the header says, and read_text reads to its end because it holds
    // no NUL.
    EXPECT_EQ(packet->payload.size(), 4U);
    EXPECT_EQ(read_text(*packet), u"$G");
}

TEST(RemoteCodec, AFieldIsReadOnlyWhenAllItsBytesArrived) {
    // The header promises 12 bytes (three drive sizes) but only 9 arrived.
    const Bytes datagram = concat(header(43, 4, 12), {1, 0, 0, 0, 2, 0, 0, 0, 3});
    // Fewer bytes than promised still decode; the packet only marks itself as truncated.
    const auto packet = decode_packet(datagram);
    ASSERT_TRUE(packet);
    EXPECT_TRUE(packet->truncated());
    EXPECT_EQ(read_i32(*packet, 0), 1);
    EXPECT_EQ(read_i32(*packet, 4), 2);
    // A 32-bit field at offset 8 needs bytes 8 to 11, but only byte 8 arrived, so the read gives
    // no value. Offset 100 lies wholly past the data.
    EXPECT_FALSE(read_i32(*packet, 8));
    EXPECT_FALSE(read_i32(*packet, 100));
    // Even a 16-bit field at offset 8 needs byte 9, which never arrived.
    EXPECT_FALSE(read_i16(*packet, 8));
    EXPECT_EQ(describe_packet(*packet), "[43/4] drive sizes (truncated) (9 of 12 bytes)");
    // Bytes beyond the header's length are not part of the payload.
    const Bytes longer_datagram = concat(header(45, 1, 4), {0x0C, 0x1B, 0, 0, 9, 9});
    // The two 9s past the promised 4 bytes are dropped. 0x1B0C read low byte first is 6924.
    const auto longer = decode_packet(longer_datagram);
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->payload.size(), 4U);
    EXPECT_EQ(describe_packet(*longer), "[45/1] error 6924");
}

TEST(RemoteCodec, TextEndsAtItsNulOrAtTheEndOfWhatArrived) {
    struct Case {
        const char* what;
        Bytes payload;
        std::u16string text;
    };
    const Case cases[] = {
        {"terminated", concat(utf16(u"ab"), {0, 0, 'c', 0}), u"ab"},
        {"unterminated", utf16(u"abc"), u"abc"},
        {"odd last byte", concat(utf16(u"ab"), {'c'}), u"ab"},
        {"empty", {}, u""},
    };
    for (const Case& c : cases) {
        const Bytes datagram = concat(header(16, 149, static_cast<std::uint32_t>(c.payload.size())), c.payload);
        const auto packet = decode_packet(datagram);
        ASSERT_TRUE(packet) << c.what;
        EXPECT_EQ(read_text(*packet), c.text) << c.what;
    }
}

TEST(RemoteCodec, DescribesTheInstrumentsReports) {
    struct Case {
        Bytes datagram;
        std::string line;
    };
    // Three 32-bit sizes, 100, 60 and 40, which the description prints as total, free and used, in
    // that order.
    Bytes drive = header(43, 4, 12);
    drive = concat(drive, {100, 0, 0, 0, 60, 0, 0, 0, 40, 0, 0, 0});
    // Worked values: F6 FF is -10 as a signed 16-bit value, shown as -1.0 dB. 0x3039 is 12345.
    // 0x1B00 is 6912. The same 19/2 packet is read as progress only when all 4 bytes arrived; with
    // 2 it is shown as an ack with the byte count. A 664-byte file record with no payload is
    // described as truncated.
    const Case cases[] = {
        {concat(header(13, 138, 16), utf16(u"$GAIN,1\r\n")), "[13/138] gain $GAIN,1"},
        {concat(header(14, 142, 4), utf16(u"$G")), "[14/142] gps $G (not decoded: not an RMC sentence)"},
        {concat(header(13, 145, 2), utf16(u"7")), "[13/145] elapsed 7"},
        {concat(header(16, 149, 6), utf16(u"Cap")), "[16/149] recording Cap"},
        {drive, "[43/4] drive total 100 GB free 60 GB used 40 GB"},
        {header(94, 2, 0), "[94/2] ack"},
        {header(56, 3, 0), "[56/3] refused"},
        {header(48, 4, 0), "[48/4] watchdog expired"},
        {concat(header(13, 147, 2), {0xF6, 0xFF}), "[13/147] gain -1.0 dB"},
        {concat(header(3, 7, 4), {1, 2, 3, 4}), "[3/7] raw data chunk 2, 4 bytes"},
        {header(42, 134, 664), "[42/134] file record (truncated) (0 of 664 bytes)"},
        {concat(header(18, 2, 4), {0x39, 0x30, 0, 0}), "[18/2] ack, 12345 MiB free"},
        {header(18, 3, 0), "[18/3] refused"},
        {concat(header(19, 2, 4), {45, 0, 0, 0}), "[19/2] copy progress 45%"},
        {concat(header(19, 2, 4), {45, 0}), "[19/2] ack, 2 bytes (2 of 4 bytes)"},
        {concat(header(45, 1, 4), {0x00, 0x1B, 0, 0}), "[45/1] error 6912"},
    };
    for (const Case& c : cases) {
        const auto packet = decode_packet(c.datagram);
        ASSERT_TRUE(packet) << c.line;
        EXPECT_EQ(describe_packet(*packet), c.line);
    }
}

TEST(RemoteCodec, ReadsTheSettingsBlockAndTheFileRecordOnlyWhenWhole) {
    // Zero-initialised, so every field the test does not set reads as 0.
    _TmSettingBlock_t block{};
    // All ten characters are filled and no terminator follows, so the formatter must stop at the
    // array's end.
    std::memcpy(block.SerialNum, "TM12345678", 10);  // all ten used: no terminator
    block.Generation = 2;
    block.Connected = 1;
    // Index 3 is printed as drive D, counting A: as 0.
    block.DriveIndex = 3;
    // Printed most significant byte first, as 1.2.3.4.
    block.FpgaVer = 0x01020304;
    Bytes payload(sizeof block);
    std::memcpy(payload.data(), &block, sizeof block);
    const Bytes whole = concat(header(0, 2, 216), payload);
    const auto packet = decode_packet(whole);
    ASSERT_TRUE(packet);
    const auto read = read_settings_block(*packet);
    ASSERT_TRUE(read);
    const std::string text = format_settings_block(*read);
    for (const char* line : {"serial: TM12345678\n", "generation: 2\n", "connected: 1\n", "drive: D\n",
                             "fpga version: 1.2.3.4\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }
    // One byte short, the packet still decodes but is truncated, and the settings block is refused
    // as a whole rather than read in part.
    const Bytes cut_datagram(whole.begin(), whole.end() - 1);
    const auto cut = decode_packet(cut_datagram);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(read_settings_block(*cut));

    _TmFileInfo_t record{};
    const std::u16string name = u"Cap_1.wpj";
    std::copy(name.begin(), name.end(), record.ProjectName);
    // With no NUL anywhere in the name, the description is expected to show exactly 100 'x'
    // characters and then go on to the next field.
    std::fill(std::begin(record.SampleName), std::end(record.SampleName), u'x');  // no NUL at all
    // A size above the 32-bit range, to check that it is printed whole.
    record.SampleSize = 5'000'000'000ULL;
    record.IQRate = 2'000'000;
    record.Duration = 2;
    Bytes file(sizeof record);
    std::memcpy(file.data(), &record, sizeof record);
    const Bytes listed_datagram = concat(header(42, 134, 664), file);
    const auto listed = decode_packet(listed_datagram);
    ASSERT_TRUE(listed);
    EXPECT_EQ(describe_packet(*listed), "[42/134] file Cap_1.wpj sample " + std::string(100, 'x') +
                                            " size 5000000000 rate 2000000 freq 0 duration 2s kind 0");
}

TEST(RemoteOptions, ParsesOptionsAndRefusesBadOnesByName) {
    // Options come before the command. Every word after the command is an argument, so "-5" is not
    // taken for an option.
    const auto good = parse_remote_options({"--device", "10.0.0.2", "--port-offset", "8", "--timeout", "3",
                                            "--listen-port", "6000", "send", "26", "-5"});
    ASSERT_TRUE(good);
    EXPECT_EQ(good->device, "10.0.0.2");
    EXPECT_EQ(good->port_offset, 8);
    EXPECT_EQ(good->timeout_s, 3);
    EXPECT_EQ(good->listen_port, 6000);
    EXPECT_EQ(good->command, "send");
    EXPECT_EQ(good->args, (std::vector<std::string>{"26", "-5"}));
    // copy takes one or two arguments, delete exactly one, and cancel and drives none.
    const std::vector<std::string> good_commands[] = {
        {"copy", "D:\\a.wpj"}, {"copy", "D:\\a.wpj", "E:"}, {"cancel"}, {"delete", "D:\\a.iqw"}, {"drives"},
    };
    for (const auto& command : good_commands) {
        const auto parsed = parse_remote_options(command);
        ASSERT_TRUE(parsed) << command[0] << ": " << parsed.status().message();
        EXPECT_EQ(parsed->command, command[0]);
        EXPECT_EQ(parsed->args, std::vector<std::string>(command.begin() + 1, command.end()));
    }
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    // Each refusal must name its cause in the message: the command with the wrong argument count,
    // the option with a bad or missing value, the unknown word, or "no command" when there is
    // nothing at all.
    const Case bad[] = {
        {{"copy"}, "copy"},
        {{"copy", "a", "E", "x"}, "copy"},
        {{"cancel", "x"}, "cancel"},
        {{"delete"}, "delete"},
        {{"delete", "a", "b"}, "delete"},
        {{"drives", "x"}, "drives"},
        {{"--timeout", "x", "search"}, "--timeout"},
        {{"--port-offset"}, "--port-offset"},
        {{"--bogus", "search"}, "--bogus"},
        {{"fly"}, "fly"},
        {{"record"}, "record"},
        {{"search", "extra"}, "search"},
        {{}, "no command"},
    };
    for (const Case& c : bad) {
        const auto parsed = parse_remote_options(c.args);
        ASSERT_FALSE(parsed) << c.named;
        EXPECT_NE(parsed.status().message().find(c.named), std::string::npos) << parsed.status().message();
    }
}

}  // namespace
