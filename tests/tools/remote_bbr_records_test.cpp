// The black-box recorder's and the full-band sweep's records as the remote client reads and
// writes them: the four notices of identifier 63 (malformed lengths included), the event request
// of packet 65 byte for byte, the mask types, where each sweep step is tuned, what one step
// brought, and the options of the bbr and sweep commands.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <optional>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/wire_fields.hpp"
#include "tools/remote/bbr_records.hpp"
#include "tools/remote/describe.hpp"
#include "tools/remote/options.hpp"
#include "tools/remote/packet_codec.hpp"
#include "tools/remote/printer.hpp"
#include "tools/remote/sweep_steps.hpp"

namespace {

using namespace tamrel::remote;
using Bytes = std::vector<std::uint8_t>;

using tamrel::test::Fields;

// A datagram whose header states `length` (the payload's size unless given) and that carries
// `payload` whole.
Bytes datagram(std::uint32_t cmd, std::uint32_t kind, const Bytes& payload, std::optional<std::uint32_t> length = {}) {
    // The header is five 4-byte fields: magic, identifier, kind, length and a zero. So every
    // datagram here starts with 20 header bytes before the payload.
    Fields f;
    for (const std::uint32_t v : {TM_PACKET_MAGIC, cmd, kind, length.value_or(static_cast<std::uint32_t>(payload.size())), 0U}) {
        f.put(v, 4);
    }
    f.bytes.insert(f.bytes.end(), payload.begin(), payload.end());
    return f.bytes;
}

// Builds an event-saved payload: the event number, the keep count, then the kept file indices
// padded with -1, or cut, to kBbrKeepSlots entries. With five slots, the payload is the 28 bytes
// the decoder expects.
Bytes event_saved(std::int32_t event, std::int32_t keep, std::vector<std::int32_t> kept) {
    Fields f;
    f.i32(event).i32(keep);
    kept.resize(kBbrKeepSlots, -1);
    for (const std::int32_t index : kept) f.i32(index);
    return f.bytes;
}

TEST(BbrNotices, DescribesEachNoticeAndCallsAWrongLengthMalformed) {
    // A spectrum notice is 16 bytes: file index, files available, then a 64-bit position. The far
    // case sets the position beyond 32 bits: 0x123456789 is 4886718345.
    const Bytes spectrum = Fields().i32(7).i32(12).i64(1'048'576).bytes;
    const Bytes far_spectrum = Fields().i32(9999).i32(0).i64(0x1'2345'6789LL).bytes;
    const Bytes file = Fields().i32(3).i32(100).i32(12).bytes;
    struct Case {
        Bytes datagram;
        std::string line;
    };
    // A malformed notice names the bytes that arrived and the size its kind requires. When the
    // header's length promises more than arrived, both counts are added in parentheses. An
    // event-saved notice lists only as many kept files as its keep count, which is accepted from 1
    // to 5, and says "file" for one. It names the event's file with the event number zero-padded
    // to four digits. The trigger notice has no payload at all.
    const Case cases[] = {
        {datagram(63, 157, spectrum), "[63/157] bbr spectrum: file 7, position 1048576, 12 files available"},
        {datagram(63, 157, far_spectrum), "[63/157] bbr spectrum: file 9999, position 4886718345, 0 files available"},
        {datagram(63, 157, Bytes(spectrum.begin(), spectrum.end() - 1)),
         "[63/157] bbr spectrum malformed: 15 bytes, 16 expected"},
        {datagram(63, 157, Fields{spectrum}.zeros(1).bytes), "[63/157] bbr spectrum malformed: 17 bytes, 16 expected"},
        // The header promises the 16 bytes, but only 10 arrived.
        {datagram(63, 157, Bytes(spectrum.begin(), spectrum.begin() + 10), 16),
         "[63/157] bbr spectrum malformed: 10 bytes, 16 expected (10 of 16 bytes)"},
        {datagram(63, 157, {}), "[63/157] bbr spectrum malformed: 0 bytes, 16 expected"},
        {datagram(63, 158, file), "[63/158] bbr file 3 opened: 100 ring files, 12 available"},
        {datagram(63, 158, spectrum), "[63/158] bbr file malformed: 16 bytes, 12 expected"},
        {datagram(63, 159, event_saved(0, 3, {4, 5, 6})),
         "[63/159] bbr event 0 saved (bbr_event_0000.bbr), keeps files 4, 5, 6"},
        {datagram(63, 159, event_saved(12, 1, {9})), "[63/159] bbr event 12 saved (bbr_event_0012.bbr), keeps file 9"},
        {datagram(63, 159, event_saved(3, 5, {97, 98, 99, 0, 1})),
         "[63/159] bbr event 3 saved (bbr_event_0003.bbr), keeps files 97, 98, 99, 0, 1"},
        {datagram(63, 159, event_saved(1, 0, {})), "[63/159] bbr event saved malformed: keep count 0"},
        {datagram(63, 159, event_saved(1, 6, {1, 2, 3, 4, 5})), "[63/159] bbr event saved malformed: keep count 6"},
        {datagram(63, 159, Bytes(24, 0)), "[63/159] bbr event saved malformed: 24 bytes, 28 expected"},
        {datagram(63, 160, {}), "[63/160] bbr trigger input seen"},
        {datagram(63, 160, {0, 0, 0, 0}), "[63/160] bbr trigger input malformed: 4 bytes, 0 expected"},
        // The same kinds under another identifier are not the recorder's.
        {datagram(64, 157, spectrum), "[64/157] kind 157, 16 bytes"},
    };
    for (const Case& c : cases) {
        // decode_packet accepts even the cut-short datagram of the 10-of-16 case, leaving the
        // payload's size to be judged by the description.
        const auto packet = decode_packet(c.datagram);
        ASSERT_TRUE(packet) << c.line;
        EXPECT_EQ(describe_packet(*packet), c.line);
    }
}

TEST(BbrNotices, ReadsTheFieldsOnlyOfAWholeNoticeOfItsKind) {
    const Bytes spectrum_datagram = datagram(63, 157, Fields().i32(7).i32(12).i64(-5).bytes);
    const auto spectrum = decode_packet(spectrum_datagram);
    ASSERT_TRUE(spectrum);
    // Each reader returns a value only for its own kind with a payload of exactly that kind's
    // size. The position keeps its sign, so -5 reads back as -5.
    EXPECT_EQ(read_bbr_spectrum_info(*spectrum), (BbrSpectrumInfo{7, 12, -5}));
    EXPECT_FALSE(read_bbr_file_opened(*spectrum));
    EXPECT_FALSE(read_bbr_event_saved(*spectrum));
    EXPECT_FALSE(is_bbr_trigger_in(*spectrum));

    const Bytes file_datagram = datagram(63, 158, Fields().i32(3).i32(100).i32(12).bytes);
    EXPECT_EQ(read_bbr_file_opened(*decode_packet(file_datagram)), (BbrFileOpened{3, 100, 12}));

    const Bytes saved_datagram = datagram(63, 159, event_saved(2, 3, {8, 9, 0}));
    const auto saved = read_bbr_event_saved(*decode_packet(saved_datagram));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->event, 2);
    EXPECT_EQ(saved->keep, 3);
    // All five slots are returned; the two beyond the keep count hold -1.
    EXPECT_EQ(saved->kept, (std::array<std::int32_t, 5>{8, 9, 0, -1, -1}));
    for (const std::int32_t kept : {8, 9, 0}) EXPECT_TRUE(saved->keeps(kept)) << kept;
    // -1 fills the slots beyond the keep count; it is no file of the event.
    for (const std::int32_t other : {-1, 1, 7, 10}) EXPECT_FALSE(saved->keeps(other)) << other;

    const Bytes trigger_datagram = datagram(63, 160, {});
    EXPECT_TRUE(is_bbr_trigger_in(*decode_packet(trigger_datagram)));
    // A notice cut short is not read, whatever its header says.
    const Bytes cut = datagram(63, 158, Fields().i32(3).i32(100).bytes, 12);
    EXPECT_FALSE(read_bbr_file_opened(*decode_packet(cut)));
}

// The 56-byte record holds the mask type at offset 0, the file index at 8, the position at 16, and
// the three values as little-endian doubles at 24, 32 and 40. Zeros fill offsets 4, 12 and 48 to
// the end, and the header's kind is 0.
TEST(BbrEventRequest, EncodesThe56ByteRecordOfPacket65ByteForByte) {
    BbrEventRequest request;
    request.mask_type = kMaskDvbT;
    request.file_index = 7;
    request.position = 0x1'2345'6789LL;
    request.values = {1.5, -2.0, 1e300};
    PacketBuffer buffer;
    // encode_bbr_event fills a PacketBuffer and returns how many of its bytes form the datagram,
    // so only that prefix is compared.
    const std::size_t size = encode_bbr_event(request, buffer);
    const Bytes expected = datagram(65, 0,
                                    Fields()
                                        .i32(2)
                                        .zeros(4)
                                        .i32(7)
                                        .zeros(4)
                                        .i64(0x1'2345'6789LL)
                                        .f64(1.5)
                                        .f64(-2.0)
                                        .f64(1e300)
                                        .zeros(8)
                                        .bytes);
    // 20 header bytes plus the 56-byte record.
    ASSERT_EQ(expected.size(), 20U + 56U);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(size)), expected);
    // The doubles' bytes spelt out: 1.5 is 0x3FF8000000000000, -2.0 is 0xC000000000000000.
    EXPECT_EQ(Bytes(expected.begin() + 20 + 24, expected.begin() + 20 + 40),
              (Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}));

    // The defaults: a trigger event without values.
    const auto record = encode_bbr_event_record(BbrEventRequest{});
    // A default request has mask type 6, which parse_mask_type below gives for "trigger", and
    // every other field zero.
    EXPECT_EQ(Bytes(record.begin(), record.end()), Fields().i32(6).zeros(52).bytes);
}

TEST(BbrEventRequest, TakesMaskTypesByNameInAnyCaseOrByNumber) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> type;
    };
    // Names match in any case but otherwise exactly, so "DVBT", a trailing blank or "dvb-t2" are
    // refused. Numbers are taken from 0 to 7 only.
    const Case cases[] = {
        {"UNKNOWN", 0}, {"atsc", 1},    {"DVB-T", 2},       {"dvb-c", 3},    {"IsDbT", 4},  {"DTMB", 5},
        {"trigger", 6}, {"BWPOWER", 7}, {"0", 0},           {"7", 7},        {"8", {}},     {"-1", {}},
        {"", {}},       {"DVBT", {}},   {"TRIGGER ", {}},   {"6x", {}},      {"dvb-t2", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_mask_type(c.text), c.type) << '"' << c.text << '"';
    EXPECT_EQ(mask_type_name(2), "DVB-T");
    EXPECT_EQ(mask_type_name(7), "BWPOWER");
    // Any number outside 0 to 7 is named UNKNOWN, the same name as type 0.
    EXPECT_EQ(mask_type_name(8), "UNKNOWN");
    EXPECT_EQ(mask_type_name(-3), "UNKNOWN");
}

// A spectrum's ring position that comes between the spectrum's chunks leaves the transfer summed
// up in one line.
TEST(BbrNotices, TheSpectrumPositionDoesNotSplitTheSpectrumsSummary) {
    // Chunks under identifier 3 with kinds 5, 6 and 7 are summed into one line of 3 × 1024 = 3072
    // bytes. The position notice is printed at once without ending that run, and the file-opened
    // notice ends it, so the summary comes out before the file-opened line.
    const Bytes chunk(1024, 1);
    const std::vector<Bytes> received = {
        datagram(3, 5, chunk), datagram(63, 157, Fields().i32(7).i32(12).i64(4096).bytes),
        datagram(3, 6, chunk), datagram(3, 7, chunk),
        datagram(63, 158, Fields().i32(8).i32(100).i32(12).bytes),  // ends it
    };
    std::ostringstream out;
    {
        PacketPrinter printer(out);
        for (const Bytes& d : received) printer.print(*decode_packet(d));
    }
    EXPECT_EQ(out.str(),
              "[63/157] bbr spectrum: file 7, position 4096, 12 files available\n"
              "[3/raw] raw data, 3 chunks, 3072 bytes\n"
              "[63/158] bbr file 8 opened: 100 ring files, 12 available\n");
}

TEST(SweepPlan, PlacesEachStepByGenerationBandwidthAndHardwareVariant) {
    _TmSettingBlock_t block{};
    RemoteOptions options;
    struct Case {
        const char* what;
        bool second_generation;
        std::uint32_t capture_bw;
        std::uint32_t pump_fpga_version;
        RemoteOptions options;
        std::uint32_t step;
        std::uint64_t centre;
    };
    RemoteOptions bw8;
    bw8.bandwidth_mhz = 8;
    RemoteOptions bw24;
    bw24.bandwidth_mhz = 24;
    // In the second generation, step n is centred at start + offset + n × step. The given 100, 10
    // and 20 MHz put step 3 at 100 + 10 + 60 = 170 MHz. Variant 1's defaults put step 0 at 72 MHz
    // and step 18 at 936 MHz, a 48 MHz step.
    RemoteOptions given;
    given.sweep_start_hz = 100'000'000;
    given.sweep_offset_hz = 10'000'000;
    given.sweep_step_hz = 20'000'000;
    // With only the start given as 200 MHz, variant 1's step 1 lands at 272 MHz, so the default
    // offset of 24 MHz and step of 48 MHz still apply.
    RemoteOptions start_only;
    start_only.sweep_start_hz = 200'000'000;
    // In the first generation, step n is a base plus n times the bandwidth. At 8 MHz this is 34 +
    // 8n MHz, so step 119 is 986 MHz; at 24 MHz it is 42 + 24n MHz, so step 39 is 978 MHz. --bw
    // overrides the settings' CaptureBW.
    const Case cases[] = {
        {"8 MHz, first", false, TM_BW_8MHZ, 0, options, 0, 34'000'000},
        {"8 MHz, next", false, TM_BW_8MHZ, 0, options, 1, 42'000'000},
        {"8 MHz, last before the wrap", false, TM_BW_8MHZ, 0, options, 119, 986'000'000},
        {"24 MHz from the settings", false, TM_BW_24MHZ, 0, options, 0, 42'000'000},
        {"24 MHz, last before the wrap", false, TM_BW_24MHZ, 0, options, 39, 978'000'000},
        {"--bw 8 over the settings' 24", false, TM_BW_24MHZ, 0, bw8, 2, 50'000'000},
        {"--bw 24 over the settings' 8", false, TM_BW_8MHZ, 0, bw24, 2, 90'000'000},
        {"second, variant 1", true, 0, 0x0201'0000, options, 0, 72'000'000},
        {"second, variant 1, step 18", true, 0, 0x0201'0000, options, 18, 936'000'000},
        {"second, variant 2", true, 0, 0x0202'0000, options, 1, 132'000'000},
        {"second, variant 3", true, 0, 0x0203'0000, options, 0, 76'000'000},
        {"second, all given", true, 0, 0x0203'0000, given, 3, 170'000'000},
        {"second, start given", true, 0, 0x0201'0000, start_only, 1, 272'000'000},
        // The second generation's plan does not depend on the capture bandwidth selector.
        {"second, bw ignored", true, TM_BW_24MHZ, 0x0201'0000, bw24, 1, 120'000'000},
    };
    for (const Case& c : cases) {
        // The variant comes from PumpFpgaVer; the cases differ only in the byte above its low 16
        // bits.
        block.CaptureBW = c.capture_bw;
        block.PumpFpgaVer = c.pump_fpga_version;
        EXPECT_EQ(plan_sweep(c.options, block, c.second_generation).centre(c.step), c.centre) << c.what;
    }
}

TEST(SweepStep, CountsTheStepsBytesAndSaysWhichChunksWereLost) {
    const SweepPlan plan = first_generation_sweep(8);
    const Bytes chunk(1024, 3);
    auto take = [](SweepStep& step, const Bytes& d) { step.take(*decode_packet(d)); };

    // A step starts unanswered. Chunks, identifier 69 with kind 5 + n for chunk n, are ignored
    // until the row notice of its own request arrives and gives the step number. That notice is
    // 68/163 for TM_CMD_FULLBANDREQUEST and 105/163 for TM_CMD_T2FULLBANDREQUEST.
    SweepStep whole(TM_CMD_FULLBANDREQUEST);
    take(whole, datagram(69, 5, chunk));  // a late chunk of an earlier step
    EXPECT_FALSE(whole.answered());
    EXPECT_FALSE(whole.has_chunks());
    take(whole, datagram(68, 163, Fields().i32(2).bytes));
    // The gain is a little-endian 16-bit count of tenths of a dB: 0x007D is 125, printed as 12.5
    // dB.
    take(whole, datagram(13, 147, {0x7D, 0}));
    for (std::uint32_t n = 0; n < 120; ++n) {
        EXPECT_FALSE(whole.complete()) << n;
        take(whole, datagram(69, 5 + n, chunk));
    }
    // The step is complete once all 120 chunks of 1024 bytes, 122880 bytes in all, have come. A
    // later row notice does not change the step number.
    EXPECT_TRUE(whole.complete());
    take(whole, datagram(68, 163, Fields().i32(3).bytes));  // the next step's: not this one's
    EXPECT_EQ(whole.line(plan), "step 2: centre 50000000 Hz, gain 12.5 dB, 122880 bytes");

    SweepStep lossy(TM_CMD_T2FULLBANDREQUEST);
    take(lossy, datagram(68, 163, Fields().i32(9).bytes));  // the first generation's row: not this step
    EXPECT_FALSE(lossy.answered());
    take(lossy, datagram(105, 163, Fields().i32(1).bytes));
    // 0xFFE2 read as signed is -30, so the sign survives into -3.0 dB.
    take(lossy, datagram(13, 147, {0xE2, 0xFF}));  // -3.0 dB
    for (std::uint32_t n = 0; n < 119; ++n) {
        if (n != 4 && n != 50) take(lossy, datagram(69, 5 + n, chunk));
    }
    EXPECT_FALSE(lossy.complete()) << "the last chunk is still to come";
    // 4 and 50 are missing below the last chunk that came; whether 119 was lost cannot be told.
    EXPECT_EQ(lossy.line(second_generation_sweep(48'000'000, 24'000'000, 48'000'000)),
              "step 1: centre 120000000 Hz, gain -3.0 dB, 119808 bytes, 117 of 120 chunks, 2 lost");

    // The instrument's raw-data limit let two chunks through: nothing is missing.
    SweepStep cut(TM_CMD_FULLBANDREQUEST);
    take(cut, datagram(68, 163, Fields().i32(5).bytes));
    take(cut, datagram(69, 5, chunk));
    take(cut, datagram(69, 6, chunk));
    EXPECT_FALSE(cut.complete());
    // Two chunks and no gaps: the line gives the count but nothing lost, and says when no gain
    // notice came.
    EXPECT_EQ(cut.line(plan), "step 5: centre 74000000 Hz, gain not reported, 2048 bytes, 2 of 120 chunks");

    SweepStep short_chunk(TM_CMD_FULLBANDREQUEST);
    take(short_chunk, datagram(68, 163, Fields().i32(0).bytes));
    // Chunk 7 carries 1000 bytes, so the total is 122880 − 24 = 122856 and the line names the
    // shortfall.
    for (std::uint32_t n = 0; n < 120; ++n) take(short_chunk, datagram(69, 5 + n, n == 7 ? Bytes(1000, 3) : chunk));
    EXPECT_TRUE(short_chunk.complete());
    EXPECT_EQ(short_chunk.line(plan), "step 0: centre 34000000 Hz, gain not reported, 122856 bytes, 24 bytes short");
}

TEST(RemoteOptions, ParsesTheBbrAndSweepCommandsAndTheirOptions) {
    // Options and the command's arguments may be mixed. --wait takes no value, so the numbers
    // after it stay arguments, and --values takes three comma-separated numbers.
    const auto event = parse_remote_options({"bbr", "event", "DVB-T", "--values", "1.5,-2,3e2", "--wait", "3", "4096"});
    ASSERT_TRUE(event) << event.status().message();
    EXPECT_EQ(event->command, "bbr");
    EXPECT_EQ(event->args, (std::vector<std::string>{"event", "DVB-T", "3", "4096"}));
    EXPECT_TRUE(event->wait);
    EXPECT_EQ(event->values, (std::array<double, 3>{1.5, -2.0, 300.0}));

    const auto sweep = parse_remote_options(
        {"--gen", "2", "--sweep-start", "100000000", "--offset", "1", "--step", "4294967295", "sweep", "40"});
    ASSERT_TRUE(sweep) << sweep.status().message();
    EXPECT_EQ(sweep->args, (std::vector<std::string>{"40"}));
    EXPECT_EQ(sweep->sweep_start_hz, 100'000'000U);
    EXPECT_EQ(sweep->sweep_offset_hz, 1U);
    EXPECT_EQ(sweep->sweep_step_hz, 4'294'967'295U);
    EXPECT_FALSE(sweep->bandwidth_mhz);
    const auto bw = parse_remote_options({"--bw", "24", "sweep"});
    ASSERT_TRUE(bw);
    EXPECT_EQ(bw->bandwidth_mhz, 24);
    EXPECT_FALSE(bw->wait);
    // Without --values, all three values are zero.
    EXPECT_EQ(bw->values, (std::array<double, 3>{}));

    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    // Each refusal's message names the option or command at fault. bbr is refused alone and with
    // five words, sweep with two arguments, and --bw with 12 or a non-number. --values is refused
    // unless it holds exactly three finite numbers, and the frequency options are refused with a
    // sign, a value past 32 bits or no value.
    const Case bad[] = {
        {{"bbr"}, "bbr"},
        {{"bbr", "event", "a", "b", "c", "d"}, "bbr"},
        {{"sweep", "1", "2"}, "sweep"},
        {{"--bw", "12", "sweep"}, "--bw"},
        {{"--bw", "x", "sweep"}, "--bw"},
        {{"--values", "1,2", "bbr", "event"}, "--values"},
        {{"--values", "1,2,3,4", "bbr", "event"}, "--values"},
        {{"--values", "1,,3", "bbr", "event"}, "--values"},
        {{"--values", "1,2,nan", "bbr", "event"}, "--values"},
        {{"--values", "1,2,inf", "bbr", "event"}, "--values"},
        {{"--sweep-start", "-1", "sweep"}, "--sweep-start"},
        {{"--offset", "4294967296", "sweep"}, "--offset"},
        {{"--step"}, "--step"},
    };
    for (const Case& c : bad) {
        const auto parsed = parse_remote_options(c.args);
        ASSERT_FALSE(parsed) << c.named;
        EXPECT_NE(parsed.status().message().find(c.named), std::string::npos) << parsed.status().message();
    }
}

}  // namespace
