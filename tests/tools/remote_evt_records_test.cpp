// The event recorder's records as the remote client reads them: the 72-byte ready record of the
// "evtready" answer field by field, its printed form, the notices of identifier 131 (well formed,
// and with wrong sizes, odd UTF-16 byte counts, cut short or with values out of range), and the
// command line of the evt command.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/tools/wire_fields.hpp"
#include "tools/remote/describe.hpp"
#include "tools/remote/evt_records.hpp"
#include "tools/remote/options.hpp"
#include "tools/remote/packet_codec.hpp"

namespace {

using namespace tamrel::remote;
using Bytes = std::vector<std::uint8_t>;

using tamrel::test::Fields;

// One GiB as 2^30 bytes, so 100 * kGiB is the 107374182400 that the printed form shows.
constexpr std::uint64_t kGiB = 1ULL << 30;

// A datagram whose header states `length` (the payload's size unless given) and that carries
// `payload` whole.
Bytes datagram(std::uint32_t cmd, std::uint32_t kind, const Bytes& payload,
               std::optional<std::uint32_t> length = {}) {
    // The header is five 4-byte values: magic, command, kind, stated length and a zero. When
    // `length` is larger than the payload, the datagram is one cut short on the way. For example,
    // a stated length of 72 with only 64 bytes carried.
    Fields f;
    for (const std::uint32_t v :
         {TM_PACKET_MAGIC, cmd, kind, length.value_or(static_cast<std::uint32_t>(payload.size())),
          0U}) {
        f.put(v, 4);
    }
    f.bytes.insert(f.bytes.end(), payload.begin(), payload.end());
    return f.bytes;
}

// UTF-16LE of an ASCII or Latin-1 text, no NUL.
Bytes utf16(const std::u16string& text) {
    // Each UTF-16 code unit becomes two bytes, low byte first. So U+00E9 gives E9 00 and U+4E2D
    // gives 2D 4E.
    Bytes b;
    for (const char16_t unit : text) {
        b.push_back(static_cast<std::uint8_t>(unit));
        b.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return b;
}

// Seven 8-byte fields and four 4-byte ones make 56 + 16 = 72 bytes, the size asserted against
// kEvtReadyInfoSize. The last 4 bytes are padding and belong to no EvtReadyInfo field.
Bytes ready_record(const EvtReadyInfo& i, std::uint32_t padding = 0) {
    return Fields()
        .put(i.drive_total, 8)
        .put(i.drive_free, 8)
        .put(i.drive_used, 8)
        .put(i.ring_bytes, 8)
        .put(i.event_bytes, 8)
        .put(i.ring_budget, 8)
        .put(i.event_budget, 8)
        .put(i.ring_recordings, 4)
        .put(i.saved_events, 4)
        .put(i.member_recordings, 4)
        .put(padding, 4)
        .bytes;
}

// 100 GiB drive, 60 free; the ring holds 12 recordings of 5 GiB in all, two events keep 6.
EvtReadyInfo typical() {
    // The fields in record order are: total, free, used, ring bytes, event bytes, ring budget,
    // event budget, then the three counts. The ring budget 55 * kGiB / 2 is 27.5 GiB, which is
    // 29527900160 bytes. The event budget is left at 0.
    return {100 * kGiB, 60 * kGiB, 40 * kGiB, 5 * kGiB, 3 * kGiB, 55 * kGiB / 2, 0, 12, 2, 6};
}

Bytes cut(const Bytes& bytes, std::size_t size) {
    // Keeps the first `size` bytes, which must be no more than `bytes.size()`. The cast to long
    // serves the iterator arithmetic.
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size));
}

TEST(EvtReadyRecord, ReadsEachFieldAtItsOffsetAndIgnoresThePadding) {
    // Every field distinct and, for the 64-bit ones, beyond 32 bits, so a field read at the wrong
    // offset or width shows.
    const EvtReadyInfo info{0x0102'0304'0506'0708ULL,
                            0x1112'1314'1516'1718ULL,
                            0x2122'2324'2526'2728ULL,
                            0x3132'3334'3536'3738ULL,
                            0x4142'4344'4546'4748ULL,
                            0x5152'5354'5556'5758ULL,
                            0xFFFF'FFFF'FFFF'FFFFULL,
                            0x6162'6364U,
                            0x7172'7374U,
                            0xFFFF'FFFFU};
    // The padding is nonzero, so comparing the result with `info` shows it was not read into any
    // field.
    const Bytes record = ready_record(info, 0xDEAD'BEEF);
    ASSERT_EQ(record.size(), kEvtReadyInfoSize);
    const Bytes d = datagram(TM_CMD_EVTREADY, TM_RW_ACK, record);
    EXPECT_EQ(read_evt_ready_info(*decode_packet(d)), info);

    // Only the acknowledgement of "evtready" carries the record, and only whole.
    struct Case {
        const char* what;
        Bytes datagram;
    };
    // These cases are 71 and 73 bytes, a header claiming 72 while carrying 64, no payload, a NAK
    // instead of an ACK, and the right record under the configuration row.
    const Case refused[] = {
        {"one byte short", datagram(TM_CMD_EVTREADY, TM_RW_ACK, cut(record, 71))},
        {"one byte long", datagram(TM_CMD_EVTREADY, TM_RW_ACK, Fields{record}.zeros(1).bytes)},
        {"cut short on the way", datagram(TM_CMD_EVTREADY, TM_RW_ACK, cut(record, 64), 72)},
        {"empty", datagram(TM_CMD_EVTREADY, TM_RW_ACK, {})},
        {"a refusal", datagram(TM_CMD_EVTREADY, TM_RW_NAK, record)},
        {"another row", datagram(TM_CMD_EVTCONFIG, TM_RW_ACK, record)},
    };
    // `decode_packet` is dereferenced unchecked here. The describe test below asserts that even
    // truncated or wrongly sized datagrams decode, so the refusal must come from the reader.
    for (const Case& c : refused)
        EXPECT_FALSE(read_evt_ready_info(*decode_packet(c.datagram))) << c.what;
}

TEST(EvtReadyRecord, PrintsBytesAndGiBPerLine) {
    // The GiB figure keeps two decimals. So 29527900160 / 2^30 prints as 27.50, and the labels are
    // padded so every value starts in the same column.
    EXPECT_EQ(format_evt_ready_info(typical()),
              "drive total:       107374182400 bytes (100.00 GiB)\n"
              "drive free:        64424509440 bytes (60.00 GiB)\n"
              "drive used:        42949672960 bytes (40.00 GiB)\n"
              "ring bytes:        5368709120 bytes (5.00 GiB)\n"
              "event bytes:       3221225472 bytes (3.00 GiB)\n"
              "ring budget:       29527900160 bytes (27.50 GiB)\n"
              "event budget:      0 bytes (0.00 GiB)\n"
              "ring recordings:   12\n"
              "saved events:      2\n"
              "member recordings: 6\n");
    // The largest values print unsigned and whole.
    EvtReadyInfo most{};
    // UINT64_MAX / 2^30 is just under 17179869184, and at two decimals it rounds up to
    // 17179869184.00.
    most.drive_total = UINT64_MAX;
    most.member_recordings = UINT32_MAX;
    // Only two fields are set, so the text is searched for those two lines rather than compared
    // whole.
    const std::string text = format_evt_ready_info(most);
    EXPECT_NE(text.find("drive total:       18446744073709551615 bytes (17179869184.00 GiB)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("member recordings: 4294967295\n"), std::string::npos) << text;
}

TEST(EvtNotices, DescribesEachPacketAndCallsAMalformedOneSo) {
    const Bytes ready = ready_record(typical());
    // With every count at 1, the summary must use the singular: "recording", "event".
    EvtReadyInfo single = typical();
    single.ring_recordings = 1;
    single.saved_events = 1;
    single.member_recordings = 1;
    // 19 characters, which is 38 bytes. Cutting it to 37 leaves an odd byte count, and cutting it
    // to 20 under a stated 38 is a cut-short name.
    const Bytes event_name = utf16(u"20261213_101500.wev");
    struct Case {
        Bytes datagram;
        std::string line;
    };
    // A fixed-size notice names the received and expected sizes. When the header promised more
    // than arrived, it adds "(n of m bytes)". A name notice instead says "not whole UTF-16 units"
    // or "cut short".
    const Case cases[] = {
        // The ready record.
        {datagram(129, 2, ready),
         "[129/2] evt ready: drive free 60.00 GiB of 100.00 GiB, 12 ring recordings, 2 saved "
         "events (6 recordings)"},
        {datagram(129, 2, ready_record(single)),
         "[129/2] evt ready: drive free 60.00 GiB of 100.00 GiB, 1 ring recording, 1 saved event "
         "(1 recording)"},
        {datagram(129, 2, cut(ready, 71)), "[129/2] evt ready malformed: 71 bytes, 72 expected"},
        {datagram(129, 2, Fields{ready}.zeros(4).bytes),
         "[129/2] evt ready malformed: 76 bytes, 72 expected"},
        {datagram(129, 2, cut(ready, 40), 72),
         "[129/2] evt ready malformed: 40 bytes, 72 expected (40 of 72 bytes)"},
        {datagram(129, 2, {}), "[129/2] evt ready malformed: 0 bytes, 72 expected"},
        {datagram(129, 3, {}), "[129/3] refused"},
        // 177: the trigger input, without payload.
        {datagram(131, 177, {}), "[131/177] evt trigger input seen"},
        {datagram(131, 177, {0, 0}), "[131/177] evt trigger input malformed: 2 bytes, 0 expected"},
        // 178, 179, 180: names in UTF-16LE.
        {datagram(131, 178, event_name), "[131/178] evt event generated: 20261213_101500.wev"},
        {datagram(131, 178, utf16(u"caf\u00e9 \u4e2d.wev")),
         "[131/178] evt event generated: caf\xc3\xa9 \xe4\xb8\xad.wev"},
        {datagram(131, 178, cut(event_name, 37)),
         "[131/178] evt event generated malformed: 37 bytes, not whole UTF-16 units"},
        {datagram(131, 178, {}), "[131/178] evt event generated malformed: no name"},
        {datagram(131, 178, {0, 0, 'A', 0}), "[131/178] evt event generated malformed: no name"},
        {datagram(131, 178, cut(event_name, 20), 38),
         "[131/178] evt event generated malformed: cut short (20 of 38 bytes)"},
        {datagram(131, 179, event_name), "[131/179] evt event saved: 20261213_101500.wev"},
        {datagram(131, 179, {'A'}),
         "[131/179] evt event saved malformed: 1 bytes, not whole UTF-16 units"},
        {datagram(131, 180, utf16(u"20261213_101500.wpj")),
         "[131/180] evt recording 20261213_101500.wpj"},
        {datagram(131, 180, Fields{utf16(u"x.wpj")}.zeros(1).bytes),
         "[131/180] evt recording name malformed: 11 bytes, not whole UTF-16 units"},
        // 182: "%c: Removed", exactly 20 bytes.
        {datagram(131, 182, utf16(u"E: Removed")), "[131/182] evt record drive E: removed"},
        {datagram(131, 182, Fields{utf16(u"E: Removed")}.zeros(2).bytes),
         "[131/182] evt drive removed malformed: 22 bytes, 20 expected"},
        {datagram(131, 182, utf16(u"E:Removed")),
         "[131/182] evt drive removed malformed: 18 bytes, 20 expected"},
        {datagram(131, 182, utf16(u"e: Removed")),
         "[131/182] evt drive removed malformed: \"e: Removed\""},
        {datagram(131, 182, utf16(u"E: Missing")),
         "[131/182] evt drive removed malformed: \"E: Missing\""},
        // 183: the event pending flag, a u32 of 0 or 1.
        {datagram(131, 183, Fields().put(1, 4).bytes), "[131/183] evt event pending"},
        {datagram(131, 183, Fields().put(0, 4).bytes), "[131/183] evt no event pending"},
        {datagram(131, 183, Fields().put(2, 4).bytes),
         "[131/183] evt pending flag malformed: value 2"},
        {datagram(131, 183, {1, 0}), "[131/183] evt pending flag malformed: 2 bytes, 4 expected"},
        {datagram(131, 183, Fields().put(1, 8).bytes),
         "[131/183] evt pending flag malformed: 8 bytes, 4 expected"},
        // Kinds the recorder does not send are still the recorder's; the same kinds under
        // another identifier are not.
        {datagram(131, 181, Fields().put(1, 4).bytes), "[131/181] evt notice of kind 181, 4 bytes"},
        {datagram(131, 2, {}), "[131/2] evt notice of kind 2"},
        {datagram(130, 178, event_name), "[130/178] kind 178, 38 bytes"},
        {datagram(126, 2, {}), "[126/2] ack"},
    };
    // Every datagram in the table, malformed ones included, must decode; malformation is reported
    // only by `describe_packet`.
    for (const Case& c : cases) {
        const auto packet = decode_packet(c.datagram);
        ASSERT_TRUE(packet) << c.line;
        EXPECT_EQ(describe_packet(*packet), c.line);
    }
}

TEST(EvtNotices, EachReaderTakesOnlyAWholeNoticeOfItsOwnKind) {
    // The same event name serves both the generated and the saved notice, so only the kind tells
    // the two apart.
    const Bytes name = utf16(u"20261213_101500.wev");
    const Bytes generated = datagram(131, 178, name);
    const Bytes saved = datagram(131, 179, name);
    const Bytes recording = datagram(131, 180, utf16(u"20261213_101500.wpj"));
    const Bytes removed = datagram(131, 182, utf16(u"Z: Removed"));
    const Bytes pending = datagram(131, 183, Fields().put(1, 4).bytes);
    const Bytes trigger = datagram(131, 177, {});

    EXPECT_EQ(read_evt_generated(*decode_packet(generated)), "20261213_101500.wev");
    EXPECT_EQ(read_evt_saved(*decode_packet(saved)), "20261213_101500.wev");
    EXPECT_EQ(read_evt_recording_name(*decode_packet(recording)), "20261213_101500.wpj");
    // The drive-removed reader yields just the drive letter of the 20-byte "Z: Removed" text.
    EXPECT_EQ(read_evt_drive_removed(*decode_packet(removed)), 'Z');
    EXPECT_EQ(read_evt_pending(*decode_packet(pending)), true);
    EXPECT_EQ(read_evt_pending(*decode_packet(datagram(131, 183, Fields().put(0, 4).bytes))),
              false);
    EXPECT_TRUE(is_evt_trigger_in(*decode_packet(trigger)));

    // No reader takes another kind's notice.
    for (const Bytes* d : {&generated, &saved, &recording, &removed, &pending, &trigger}) {
        const auto p = *decode_packet(*d);
        EXPECT_EQ(read_evt_generated(p).has_value(), d == &generated);
        EXPECT_EQ(read_evt_saved(p).has_value(), d == &saved);
        EXPECT_EQ(read_evt_recording_name(p).has_value(), d == &recording);
        EXPECT_EQ(read_evt_drive_removed(p).has_value(), d == &removed);
        EXPECT_EQ(read_evt_pending(p).has_value(), d == &pending);
        EXPECT_EQ(is_evt_trigger_in(p), d == &trigger);
    }
    // Nor the same kind under another identifier, nor one cut short on the way.
    EXPECT_FALSE(read_evt_generated(*decode_packet(datagram(63, 178, name))));
    EXPECT_FALSE(is_evt_trigger_in(*decode_packet(datagram(63, 177, {}))));
    // The header states 4 bytes but only 2 arrive, so the pending flag is refused even though a 1
    // would be valid.
    EXPECT_FALSE(read_evt_pending(*decode_packet(datagram(131, 183, {1, 0}, 4))));
    EXPECT_FALSE(read_evt_drive_removed(
        *decode_packet(datagram(131, 182, cut(utf16(u"Z: Removed"), 18), 20))));
    EXPECT_FALSE(read_evt_saved(*decode_packet(datagram(131, 179, cut(name, 10), 38))));
}

TEST(RemoteOptions, ParsesTheEvtCommandWithAnyNumberOfWords) {
    // Options before the command are consumed. Every word after "evt" is kept as given, in order,
    // as the arguments.
    const auto gen =
        parse_remote_options({"--timeout", "9", "evt", "gen", "power", "drop", "at", "5"});
    ASSERT_TRUE(gen) << gen.status().message();
    EXPECT_EQ(gen->command, "evt");
    EXPECT_EQ(gen->args, (std::vector<std::string>{"gen", "power", "drop", "at", "5"}));
    EXPECT_EQ(gen->timeout_s, 9);
    const auto config = parse_remote_options({"evt", "config", "60", "3"});
    ASSERT_TRUE(config);
    EXPECT_EQ(config->args, (std::vector<std::string>{"config", "60", "3"}));
    // "evt" without an action is an error whose message names the command.
    const auto none = parse_remote_options({"evt"});
    ASSERT_FALSE(none);
    EXPECT_NE(none.status().message().find("evt"), std::string::npos) << none.status().message();
}

}  // namespace
