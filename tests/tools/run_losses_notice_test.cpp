// The run-losses notice between the session and tamrel-remote: the bytes the session encodes are
// the ones the client decodes, field for field, and the client prints them as one line; a notice
// cut short is said to be so rather than read past its end.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "comlib/stream/run_ledger.hpp"
#include "tools/remote/describe.hpp"
#include "tools/remote/packet_codec.hpp"

namespace {

using namespace tamrel::remote;
using Bytes = std::vector<std::uint8_t>;

// A datagram as the session sends it: the header, then `payload`.
Bytes datagram(std::uint32_t cmd, std::uint32_t kind, const Bytes& payload, std::size_t arrived = SIZE_MAX) {
    Bytes b;
    const std::uint32_t length = static_cast<std::uint32_t>(payload.size());
    // The header is five little-endian 32-bit words: magic, command, kind, payload length and
    // zero. The length always states the whole payload, so a cut datagram declares more bytes than
    // it carries.
    for (const std::uint32_t v : {TM_PACKET_MAGIC, cmd, kind, length, 0U}) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    b.insert(b.end(), payload.begin(), payload.end());
    // With the default `arrived`, nothing is cut. Otherwise only the header and the first
    // `arrived` payload bytes remain.
    if (arrived < payload.size()) b.resize(TM_PACKET_HEADER_SIZE + arrived);
    return b;
}

Bytes encoded(const comlib::RunFigures& figures) {
    const auto payload = comlib::encode_run_losses(figures);
    return Bytes(payload.begin(), payload.end());
}

TEST(RunLossesNotice, WhatTheSessionEncodesTheClientDecodesFieldForField) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // Maximum values check that all 64 bits are carried, and the byte patterns in the last case
    // would show any byte-order swap. The second member (false) is not part of the expected
    // notice, so it is not compared.
    const comlib::RunFigures cases[] = {
        {TM_RUN_RECORD, false, 1, 0, 0, 0, 0},
        {TM_RUN_RECORD_PREVIEW, false, 2, 7, 3, 0, 1234},
        {TM_RUN_FULL_BAND_PREVIEW, false, 0xFFFFFFFFU, kMax, kMax - 1, 0, kMax - 2},
        {TM_RUN_PLAY, false, 0x80000001U, 0, 5, 0x0102030405060708ULL, 0x1122334455667788ULL},
    };
    for (const comlib::RunFigures& figures : cases) {
        const Bytes bytes = datagram(TM_CMD_RUN_LOSSES, TM_RW_NOTIFY, encoded(figures));
        const auto packet = decode_packet(bytes);
        ASSERT_TRUE(packet.has_value());
        ASSERT_TRUE(is_run_losses(*packet));
        const auto notice = read_run_losses(*packet);
        ASSERT_TRUE(notice.has_value()) << figures.number;
        const RunLossesNotice expected{figures.kind,           figures.number,         figures.fifo_overflows,
                                       figures.queue_full_blocks, figures.play_underruns, figures.blocks};
        EXPECT_EQ(*notice, expected) << figures.number;
    }
}

TEST(RunLossesNotice, IsPrintedAsOneLine) {
    struct Case {
        comlib::RunFigures figures;
        const char* line;
    };
    // The `[132/4]` prefix is command and kind in decimal. A kind with no name, such as 9, is
    // printed as "of kind 9" rather than refused.
    const Case cases[] = {
        {{TM_RUN_RECORD, false, 3, 2, 1, 0, 1234},
         "[132/4] run 3 record ended: FIFO overflows 2, queue full 1, play underruns 0, blocks 1234"},
        {{TM_RUN_RECORD_PREVIEW, false, 1, 0, 0, 0, 9},
         "[132/4] run 1 record preview ended: FIFO overflows 0, queue full 0, play underruns 0, blocks 9"},
        {{TM_RUN_FULL_BAND_PREVIEW, false, 4, 0, 0, 0, 0},
         "[132/4] run 4 full-band preview ended: FIFO overflows 0, queue full 0, play underruns 0, blocks 0"},
        {{TM_RUN_PLAY, false, 5, 0, 0, 17, 300},
         "[132/4] run 5 play ended: FIFO overflows 0, queue full 0, play underruns 17, blocks 300"},
        {{static_cast<TmRunKind_e>(9), false, 6, 0, 0, 0, 1},
         "[132/4] run 6 of kind 9 ended: FIFO overflows 0, queue full 0, play underruns 0, blocks 1"},
    };
    for (const Case& c : cases) {
        const Bytes bytes = datagram(TM_CMD_RUN_LOSSES, TM_RW_NOTIFY, encoded(c.figures));
        const auto packet = decode_packet(bytes);
        ASSERT_TRUE(packet.has_value());
        EXPECT_EQ(describe_packet(*packet), c.line);
    }
}

TEST(RunLossesNotice, ANoticeCutShortOrOfAnotherKindIsNotRead) {
    const Bytes payload = encoded({TM_RUN_PLAY, false, 1, 0, 0, 2, 3});
    // Cutting one byte short still leaves a whole header, so the packet decodes, but the notice is
    // not read. It is described with the arrived and declared byte counts, 39 of 40.
    const Bytes cut = datagram(TM_CMD_RUN_LOSSES, TM_RW_NOTIFY, payload, TM_RUN_LOSSES_SIZE - 1);
    const auto short_packet = decode_packet(cut);
    ASSERT_TRUE(short_packet.has_value());
    EXPECT_FALSE(read_run_losses(*short_packet).has_value());
    EXPECT_EQ(describe_packet(*short_packet), "[132/4] run losses (truncated) (39 of 40 bytes)");

    // The same payload under the run-losses command with another kind, or under another command,
    // is not taken as a notice.
    for (const auto& [cmd, kind] : {std::pair{TM_CMD_RUN_LOSSES, TM_RW_VALUE}, std::pair{TM_CMD_INFO, TM_RW_NOTIFY}}) {
        const Bytes other = datagram(cmd, kind, payload);
        const auto packet = decode_packet(other);
        ASSERT_TRUE(packet.has_value());
        EXPECT_FALSE(is_run_losses(*packet));
        EXPECT_FALSE(read_run_losses(*packet).has_value());
    }
}

TEST(PacketCodec, ReadsA64BitFieldOnlyWhenAllOfItArrived) {
    const Bytes bytes = datagram(TM_CMD_INFO, TM_RW_VALUE, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    const auto packet = decode_packet(bytes);
    ASSERT_TRUE(packet.has_value());
    // Bytes are read little-endian from the byte offset. With nine bytes, offsets 0 and 1 fit
    // eight bytes and offset 2 does not. SIZE_MAX - 2 is an offset where adding eight would wrap
    // around past zero, and it is refused too.
    EXPECT_EQ(read_u64(*packet, 0), 0x0807060504030201ULL);
    EXPECT_EQ(read_u64(*packet, 1), 0x0908070605040302ULL);
    EXPECT_FALSE(read_u64(*packet, 2).has_value());
    EXPECT_FALSE(read_u64(*packet, SIZE_MAX - 2).has_value());
}

}  // namespace
