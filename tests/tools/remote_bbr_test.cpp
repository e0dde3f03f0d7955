// tamrel-remote's bbr and sweep commands run as a process against a scripted instrument that is
// already connected to the client's port and answers as the protocol describes: the black-box
// recorder's start and stop rows of each generation with their acknowledgements and error
// reports, events marked where a spectrum lies or where the command line says, the wait for the
// event's file, the watch that marks an event at each trigger input, and the full-band sweep's
// steps with the chunks some of them lose.

#include <signal.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "comlib/core/settings_block.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/port_offset.hpp"
#include "tests/tools/remote_process.hpp"
#include "tests/tools/scripted_instrument.hpp"
#include "tests/tools/wire_fields.hpp"

namespace {

using Process = tamrel::test::ChildProcess;
using tamrel::test::Bytes;
using tamrel::test::eventually;
using tamrel::test::Received;
using tamrel::test::ScriptedInstrument;
using tamrel::test::u32_bytes;

using tamrel::test::Fields;

// The 56-byte event request as the instrument reads it.
Bytes event_record(std::int32_t type, std::int32_t index, std::int64_t position, double a = 0, double b = 0,
                   double c = 0) {
    // The 56 bytes lie as type, 4 zero bytes, index, 4 zero bytes, the i64 position at offset 16,
    // the three doubles at 24, 32 and 40, then 8 zero bytes. The tests below expect TRIGGER as
    // type 6, ATSC as 1 and DVB-T as 2.
    return Fields().i32(type).zeros(4).i32(index).zeros(4).i64(position).f64(a).f64(b).f64(c).zeros(8).bytes;
}

// A 16-byte spectrum notice: file index, files available, then the i64 position. spectrum_info(7,
// 12, p) is printed as "file 7, position p, 12 files available".
Bytes spectrum_info(std::int32_t index, std::int32_t available, std::int64_t position) {
    return Fields().i32(index).i32(available).i64(position).bytes;
}

// kept is taken by value, so the padding changes only this copy. The count holds the real number
// of kept files, and the five slots after it are filled with -1 past that number. {0, 1, 2} gives
// 0, 3, 0, 1, 2, -1, -1, which is 28 bytes.
Bytes event_saved(std::int32_t event, std::vector<std::int32_t> kept) {
    Fields f;
    f.i32(event).i32(static_cast<std::int32_t>(kept.size()));
    kept.resize(5, -1);
    for (const std::int32_t index : kept) f.i32(index);
    return f.bytes;
}

// Each character becomes its byte followed by a zero byte, so "$GAIN,1" turns into 14 bytes. This
// is UTF-16 little-endian only for ASCII text.
Bytes utf16(const std::string& text) {
    Bytes b;
    for (const char c : text) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(0);
    }
    return b;
}

// The settings block of the syncdata answer.
Bytes settings(std::uint32_t generation, std::uint32_t capture_bw = TM_BW_8MHZ, std::uint32_t pump_fpga = 0x0201'0000) {
    // The {} initialiser zeroes every field not set below, so the block sent holds no stray bytes.
    _TmSettingBlock_t block{};
    std::memcpy(block.SerialNum, "TM0001", 6);
    block.Generation = generation;
    block.Connected = 1;
    block.CaptureBW = capture_bw;
    block.PumpFpgaVer = pump_fpga;
    // The struct is copied byte for byte, so padding and byte order are those of the host.
    Bytes b(sizeof block);
    std::memcpy(b.data(), &block, sizeof block);
    return b;
}

// The other ids are kept in order, duplicates included. Dropping keep-alives removes a count that
// depends on timing, and dropping sweep rows leaves them to a separate check.
std::vector<std::uint32_t> commands_but(const ScriptedInstrument& in, std::uint32_t left_out) {
    std::vector<std::uint32_t> ids;
    for (const std::uint32_t id : in.commands()) {
        if (id != left_out) ids.push_back(id);
    }
    return ids;
}

// Each test works on its own port offset, shared by the scripted instrument and the client process
// it starts.
class RemoteBbrTest : public ::testing::Test {
protected:
    // The offset is picked before any test body runs, so the instrument and the client args see
    // the same value.
    void SetUp() override { offset_ = pick_port_offset(); }

    // The port the client receives on, to which the instrument's connection sends.
    std::uint16_t client_port() const { return static_cast<std::uint16_t>(comlib::kHostPort + offset_); }

    // The args for a client run in the background as a Process, using this test's offset.
    std::vector<std::string> remote_args(int timeout_s, const std::vector<std::string>& command) const {
        return tamrel::test::remote_args(offset_, timeout_s, command);
    }
    // Runs the client to the end and returns its exit status. The tests expect 0 on success, 1 on
    // a failed command and 2 on bad arguments.
    int run_remote(int timeout_s, const std::vector<std::string>& command, std::string& out, std::string& err) {
        return tamrel::test::run_remote(offset_, timeout_s, command, out, err);
    }

    // Read by the instrument's constructor and by every client launch, so it must not change
    // during a test.
    int offset_ = 0;
};

// --- bbr start and stop ------------------------------------------------------------------

TEST_F(RemoteBbrTest, StartAndStopSendTheRowOfTheGenerationAndAwaitItsAcknowledgement) {
    // One bbr start or stop run: the generation the instrument reports, an optional --gen, and the
    // row and closing line expected.
    struct Case {
        const char* action;
        std::uint32_t generation;  // of the settings block
        const char* gen_option;    // --gen, or nullptr
        std::uint32_t row;
        const char* done;
    };
    // Generation 0 gives the first-generation rows and generations 2 and 3 the T2 rows. In the
    // last two cases --gen overrides the settings in both directions.
    const Case cases[] = {
        {"start", 0, nullptr, TM_CMD_BBRRECORD_START, "black-box recording"},
        {"stop", 0, nullptr, TM_CMD_BBRRECORD_STOP, "black-box recording stopped"},
        {"start", 2, nullptr, TM_CMD_T2BBRRECORD_START, "black-box recording"},
        {"stop", 3, nullptr, TM_CMD_T2BBRRECORD_STOP, "black-box recording stopped"},
        {"start", 2, "1", TM_CMD_BBRRECORD_START, "black-box recording"},
        {"stop", 0, "2", TM_CMD_T2BBRRECORD_STOP, "black-box recording stopped"},
    };
    // Each case builds a fresh instrument, so commands() holds only that run's traffic.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.row));
        // The instrument only answers, and the client port it is given is the one the client
        // listens on.
        ScriptedInstrument instrument(
            offset_,
            [&](ScriptedInstrument& in, const Received& r) {
                if (r.cmd == TM_CMD_SYNCDATA) in.send(TM_CMD_SYNCDATA, TM_RW_ACK, settings(c.generation));
                // Whichever row arrives is acknowledged; the rows sent are checked below.
                const std::set<std::uint32_t> rows = {TM_CMD_BBRRECORD_START, TM_CMD_BBRRECORD_STOP,
                                                      TM_CMD_T2BBRRECORD_START, TM_CMD_T2BBRRECORD_STOP};
                // The gain line goes out before the ack, so the client's output shows it first.
                // The ack is sent under the id of the row that came in.
                if (rows.count(r.cmd) == 1) {
                    in.send(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN_LINE, utf16("$GAIN,1"));
                    in.send(r.cmd, TM_RW_ACK);
                }
            },
            client_port());
        std::vector<std::string> command;
        // --gen is a global option and goes before the "bbr" subcommand.
        if (c.gen_option != nullptr) command = {"--gen", c.gen_option};
        command.insert(command.end(), {"bbr", c.action});
        std::string out;
        std::string err;
        ASSERT_EQ(run_remote(5, command, out, err), 0) << out << err;
        // The ack line's bracket carries the row id, so a wrong row would also show up in the
        // output.
        EXPECT_EQ(out, "[13/138] gain $GAIN,1\n[" + std::to_string(c.row) + "/2] ack\n" + c.done + "\n");
        EXPECT_EQ(err, "");
        // Neither a connect nor a disconnect: either would end the recording's connection.
        EXPECT_EQ(commands_but(instrument, TM_CMD_KEEP_ALIVE), (std::vector<std::uint32_t>{TM_CMD_SYNCDATA, c.row}));
        // Start and stop rows carry no payload.
        EXPECT_EQ(instrument.payload_of(c.row), Bytes{});
    }
}

// A status the instrument reports back and an outright refusal both make the client exit with 1.
TEST_F(RemoteBbrTest, AStartThatFailsOrIsRefusedIsAFailureWithTheInstrumentsAnswer) {
    struct Case {
        std::uint32_t kind;
        Bytes payload;
        const char* printed;
        const char* error;
    };
    // TM_RW_VALUE arrives as an error report carrying status 7168, and TM_RW_NAK as the start row
    // itself with no payload.
    const Case cases[] = {
        {TM_RW_VALUE, u32_bytes(7168), "[45/1] error 7168\n", "bbr start failed: status 7168\n"},
        {TM_RW_NAK, {}, "[61/3] refused\n", "bbr start: refused\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ScriptedInstrument instrument(
            offset_,
            [&](ScriptedInstrument& in, const Received& r) {
                if (r.cmd == TM_CMD_SYNCDATA) in.send(TM_CMD_SYNCDATA, TM_RW_ACK, settings(0));
                if (r.cmd != TM_CMD_BBRRECORD_START) return;
                // Nothing is sent for any other command, so the client gets no ack to end on.
                in.send(c.kind == TM_RW_VALUE ? TM_CMD_ERROR_REPORT : TM_CMD_BBRRECORD_START, c.kind, c.payload);
            },
            client_port());
        std::string out;
        std::string err;
        ASSERT_EQ(run_remote(5, {"bbr", "start"}, out, err), 1) << out << err;
        EXPECT_EQ(out, c.printed);
        // Only a substring is checked, so the error message may go on past it.
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
}

// An instrument that is not connected to this client answers nothing here: the client says what
// to check, and sends no start.
TEST_F(RemoteBbrTest, WithoutAConnectionToThisClientNothingIsStarted) {
    // No client port is given, so this instrument has no connection to the client's port and
    // answers nothing.
    ScriptedInstrument instrument(offset_, [](ScriptedInstrument&, const Received&) {});
    const std::vector<std::string> commands[] = {{"bbr", "start"}, {"sweep"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        std::string out;
        std::string err;
        // A 1 s timeout keeps the failing runs short.
        ASSERT_EQ(run_remote(1, command, out, err), 1) << out << err;
        EXPECT_NE(err.find("connect this client first"), std::string::npos) << err;
        EXPECT_EQ(out, "");
    }
    // Each run sends only its syncdata, which makes two in total. Neither a start row nor a sweep
    // request goes out.
    EXPECT_EQ(instrument.commands(), (std::vector<std::uint32_t>{TM_CMD_SYNCDATA, TM_CMD_SYNCDATA}));
}

// --- bbr event ---------------------------------------------------------------------------

TEST_F(RemoteBbrTest, AnEventWithoutAPositionIsMarkedWhereTheNextSpectrumLies) {
    // The burst goes out once, on the first keep-alive. Later keep-alives get nothing.
    bool sent = false;
    ScriptedInstrument instrument(
        offset_,
        [&sent](ScriptedInstrument& in, const Received& r) {
            if (r.cmd != TM_CMD_KEEP_ALIVE || sent) return;
            sent = true;
            // A spectrum with its position among its chunks; a cut notice before it is no position.
            in.send(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN_LINE, utf16("$GAIN,1"));
            // 15 bytes of 1 is not a 16-byte spectrum notice, so the client must not take a
            // position from it.
            in.send(TM_CMD_BBR_STATUS, TM_RW_BBR_INFO, Bytes(15, 1));
            in.send_chunk(TM_CMD_RAW_CAPTURE, 0, Bytes(1024, 0));
            // 0x1'0010'0000 is 4294967296 + 1048576 = 4296015872, which shows the i64 position is
            // read in full.
            in.send(TM_CMD_BBR_STATUS, TM_RW_BBR_INFO, spectrum_info(7, 12, 0x1'0010'0000LL));
            in.send_chunk(TM_CMD_RAW_CAPTURE, 1, Bytes(1024, 0));
        },
        client_port());
    std::string out;
    std::string err;
    // With no type, file or position given, the event is a TRIGGER at the spectrum's file and
    // position.
    ASSERT_EQ(run_remote(5, {"bbr", "event"}, out, err), 0) << out << err;
    EXPECT_EQ(out,
              "[63/157] bbr spectrum: file 7, position 4296015872, 12 files available\n"
              "bbr event TRIGGER sent at file 7, position 4296015872\n");
    EXPECT_EQ(err, "");
    // The client may exit before the instrument has logged the event, so the check polls.
    ASSERT_TRUE(eventually([&] { return instrument.payload_of(TM_CMD_BBREVENT).has_value(); }));
    // Type 6 is TRIGGER, and the values default to zero.
    EXPECT_EQ(instrument.payload_of(TM_CMD_BBREVENT), event_record(6, 7, 0x1'0010'0000LL));
    // The event client sends no syncdata before its event.
    EXPECT_EQ(instrument.commands(), (std::vector<std::uint32_t>{TM_CMD_BBREVENT}));
}

// Nothing is sent until the event arrives, so every status line below comes after the "sent" line.
TEST_F(RemoteBbrTest, AnEventAtAGivenPlaceCarriesItsTypeAndValuesAndIsWaitedForUntilSaved) {
    ScriptedInstrument instrument(
        offset_,
        [](ScriptedInstrument& in, const Received& r) {
            if (r.cmd != TM_CMD_BBREVENT) return;
            // A ring file opens, a spectrum goes by, an earlier event is saved, then this one.
            in.send(TM_CMD_BBR_STATUS, TM_RW_BBR_FILE, Fields().i32(4).i32(100).i32(9).bytes);
            in.send(TM_CMD_BBR_STATUS, TM_RW_BBR_INFO, spectrum_info(4, 9, 2048));
            in.send(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN_LINE, utf16("$GAIN,2"));
            in.send(TM_CMD_BBR_STATUS, TM_RW_BBR_EVENT_SAVED, event_saved(0, {0, 1, 2}));
            in.send(TM_CMD_BBR_STATUS, TM_RW_BBR_EVENT_SAVED, event_saved(1, {2, 3, 4}));
            in.send(TM_CMD_BBR_STATUS, TM_RW_BBR_FILE, Fields().i32(5).i32(100).i32(9).bytes);
        },
        client_port());
    std::string out;
    std::string err;
    // The type is given in lowercase and printed as DVB-T. --values supplies the three doubles.
    ASSERT_EQ(run_remote(5, {"--values", "1.5,-2,300", "bbr", "event", "dvb-t", "3", "4096", "--wait"}, out, err), 0)
        << out << err;
    // Event 0 keeps files 0 to 2 and event 1 keeps 2 to 4, which include file 3. The wait ends at
    // event 1, and the file-5 notice sent after it is never printed.
    EXPECT_EQ(out,
              "bbr event DVB-T sent at file 3, position 4096\n"
              "[63/158] bbr file 4 opened: 100 ring files, 9 available\n"
              "[63/159] bbr event 0 saved (bbr_event_0000.bbr), keeps files 0, 1, 2\n"
              "[63/159] bbr event 1 saved (bbr_event_0001.bbr), keeps files 2, 3, 4\n"
              "bbr event saved\n");
    EXPECT_EQ(err, "");
    // 1.5, -2 and 300 land in the three f64 slots in the order given.
    EXPECT_EQ(instrument.payload_of(TM_CMD_BBREVENT), event_record(2, 3, 4096, 1.5, -2.0, 300.0));
}

// Only the event is sent, and the client does not wait for it to be saved.
TEST_F(RemoteBbrTest, WithoutWaitTheEventIsSentAndTheClientEndsAtOnce) {
    // Nothing answers the event: a client that waited would not end.
    ScriptedInstrument instrument(offset_, [](ScriptedInstrument&, const Received&) {}, client_port());
    std::string out;
    std::string err;
    // With a 60 s timeout, a client that waited would hold the test for a minute. The type given
    // as "1" is printed as ATSC.
    ASSERT_EQ(run_remote(60, {"bbr", "event", "1", "0", "0"}, out, err), 0) << out << err;
    EXPECT_EQ(out, "bbr event ATSC sent at file 0, position 0\n");
    // The client may end before the instrument logs the event, so the check polls for it.
    ASSERT_TRUE(eventually([&] { return !instrument.commands().empty(); }));
    EXPECT_EQ(instrument.commands(), (std::vector<std::uint32_t>{TM_CMD_BBREVENT}));
    EXPECT_EQ(instrument.payload_of(TM_CMD_BBREVENT), event_record(1, 0, 0));
}

// Each case is one way for the recording to end: either generation's stop ack, a disconnect ack,
// or a watchdog notice.
TEST_F(RemoteBbrTest, TheWaitForTheEventEndsWhenTheRecordingEnds) {
    struct Case {
        std::uint32_t cmd;
        std::uint32_t kind;
        const char* printed;
    };
    const Case cases[] = {
        {TM_CMD_BBRRECORD_STOP, TM_RW_ACK, "[62/2] ack\n"},
        {TM_CMD_T2BBRRECORD_STOP, TM_RW_ACK, "[102/2] ack\n"},
        {TM_CMD_DISCONNECT, TM_RW_ACK, "[2/2] ack\n"},
        {TM_CMD_WATCHDOG_EXPIRED, TM_RW_NOTIFY, "[48/4] watchdog expired\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        ScriptedInstrument instrument(
            offset_,
            [&](ScriptedInstrument& in, const Received& r) {
                if (r.cmd != TM_CMD_BBREVENT) return;
                // The error report is printed, yet the output below shows the wait goes on past
                // it.
                in.send_u32(TM_CMD_ERROR_REPORT, TM_RW_VALUE, 6917);
                // Another event's group completes; this one's never will.
                in.send(TM_CMD_BBR_STATUS, TM_RW_BBR_EVENT_SAVED, event_saved(0, {0, 1, 2}));
                // This is the line that ends the wait and makes the client exit with 1.
                in.send(c.cmd, c.kind);
            },
            client_port());
        std::string out;
        std::string err;
        // The event is marked at file 5, which event 0's kept files 0 to 2 leave out.
        ASSERT_EQ(run_remote(5, {"--wait", "bbr", "event", "TRIGGER", "5", "0"}, out, err), 1) << out << err;
        EXPECT_EQ(out, std::string("bbr event TRIGGER sent at file 5, position 0\n[45/1] error 6917\n"
                                   "[63/159] bbr event 0 saved (bbr_event_0000.bbr), keeps files 0, 1, 2\n") +
                           c.printed);
        EXPECT_NE(err.find("the recording ended before the event was saved"), std::string::npos) << err;
    }
}

TEST_F(RemoteBbrTest, WithoutASpectrumPositionWithinTheTimeoutNoEventIsSent) {
    ScriptedInstrument instrument(
        offset_,
        [](ScriptedInstrument& in, const Received& r) {
            // File notices carry no spectrum position, however often they come.
            if (r.cmd == TM_CMD_KEEP_ALIVE) in.send(TM_CMD_BBR_STATUS, TM_RW_BBR_FILE, Fields().i32(1).i32(9).i32(9).bytes);
        },
        client_port());
    std::string out;
    std::string err;
    // BWPOWER is given with no file or position, so the client must wait for a spectrum. None
    // arrives within 1 s.
    ASSERT_EQ(run_remote(1, {"bbr", "event", "BWPOWER"}, out, err), 1) << out << err;
    EXPECT_NE(err.find("bbr event: no spectrum position from the recorder"), std::string::npos) << err;
    // nullopt means no event row was ever received.
    EXPECT_EQ(instrument.payload_of(TM_CMD_BBREVENT), std::nullopt);
}

// --- bbr watch ---------------------------------------------------------------------------

TEST_F(RemoteBbrTest, WatchMarksAnEventAtEachTriggerWhereTheNewestSpectrumLies) {
    // The burst goes out on the first keep-alive only.
    bool sent = false;
    ScriptedInstrument instrument(
        offset_,
        [&sent](ScriptedInstrument& in, const Received& r) {
            if (r.cmd != TM_CMD_KEEP_ALIVE || sent) return;
            sent = true;
            // This trigger comes before any spectrum, so the client reports it and marks nothing.
            in.send(TM_CMD_BBR_STATUS, TM_RW_BBR_TRIGGER_IN);  // before any position
            in.send(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN_LINE, utf16("$GAIN,1"));
            in.send(TM_CMD_BBR_STATUS, TM_RW_BBR_INFO, spectrum_info(5, 20, 8192));
            in.send_chunk(TM_CMD_RAW_CAPTURE, 0, Bytes(1024, 0));
            // The newest spectrum, file 6 at 16384, is the one the later trigger uses, not file 5.
            in.send(TM_CMD_BBR_STATUS, TM_RW_BBR_INFO, spectrum_info(6, 20, 16384));
            // A trigger notice is expected to carry no payload, so 4 bytes make it malformed and
            // nothing is marked.
            in.send(TM_CMD_BBR_STATUS, TM_RW_BBR_TRIGGER_IN, Bytes(4, 0));  // malformed: no trigger
            in.send(TM_CMD_BBR_STATUS, TM_RW_BBR_TRIGGER_IN);
        },
        client_port());
    // The client is started in the background so it can be interrupted once it has marked the
    // trigger.
    Process remote(TAMREL_REMOTE_PATH, remote_args(5, {"bbr", "watch"}));
    // Waiting for this line first ensures every status line was handled before the interrupt.
    ASSERT_TRUE(remote.wait_for_line("trigger: bbr event TRIGGER sent at file 6, position 16384"))
        << remote.output() << remote.errors();
    // SIGINT is how watch is ended, and it still exits with 0.
    ASSERT_TRUE(remote.signal(SIGINT));
    EXPECT_EQ(remote.wait_exit(), 0) << remote.errors();
    EXPECT_EQ(remote.output(),
              "[63/160] bbr trigger input seen\n"
              "trigger: no spectrum position seen yet, the trigger could not be marked\n"
              "[63/157] bbr spectrum: file 5, position 8192, 20 files available\n"
              "[63/157] bbr spectrum: file 6, position 16384, 20 files available\n"
              "[63/160] bbr trigger input malformed: 4 bytes, 0 expected\n"
              "[63/160] bbr trigger input seen\n"
              "trigger: bbr event TRIGGER sent at file 6, position 16384\n");
    ASSERT_TRUE(eventually([&] { return instrument.payload_of(TM_CMD_BBREVENT).has_value(); }));
    EXPECT_EQ(instrument.commands(), (std::vector<std::uint32_t>{TM_CMD_BBREVENT}));
    // Only the last trigger is marked: the first had no position and the malformed one did not
    // count.
    EXPECT_EQ(instrument.payload_of(TM_CMD_BBREVENT), event_record(6, 6, 16384));
}

// Covered here: an unknown action, extra arguments, an unknown type or type number 8, a file
// without a position, a negative or non-numeric file or position, and step counts of zero, text or
// a negative number.
TEST_F(RemoteBbrTest, BadArgumentsAreRefusedBeforeAnythingIsSent) {
    ScriptedInstrument instrument(offset_, [](ScriptedInstrument&, const Received&) {}, client_port());
    const std::vector<std::string> cases[] = {
        {"bbr", "fly"},
        {"bbr", "start", "now"},
        {"bbr", "watch", "x"},
        {"bbr", "event", "BOGUS"},
        {"bbr", "event", "8"},
        {"bbr", "event", "TRIGGER", "1"},
        {"bbr", "event", "TRIGGER", "-1", "5"},
        {"bbr", "event", "TRIGGER", "1", "x"},
        {"bbr", "event", "TRIGGER", "1", "-5"},
        {"sweep", "0"},
        {"sweep", "x"},
        {"sweep", "-3"},
    };
    for (const auto& command : cases) {
        std::string out;
        std::string err;
        // Exit code 2 marks bad arguments, as distinct from 1 for a failed command.
        EXPECT_EQ(run_remote(5, command, out, err), 2) << command[1] << "\n" << out << err;
        EXPECT_NE(err.find(command[0] == "sweep" ? "sweep: bad number of steps" : "bbr"), std::string::npos) << err;
    }
    // The arguments are checked before any connection, so not even a syncdata reaches the
    // instrument.
    EXPECT_TRUE(instrument.commands().empty());
}

// --- sweep -------------------------------------------------------------------------------

// An instrument whose full-band preview runs: it restarts the sweep on row/0 and answers each
// row/1 with the step index, the capture gain and the spectrum's chunks - as many as its
// raw-data limit lets through, 120 for a whole preview buffer - leaving out the chunks `lost`
// names for each step.
struct SweepInstrumentScript {
    // The full-band row this instrument answers, either the first-generation one or the T2 one.
    std::uint32_t row;
    // The settings block sent back for syncdata, which sets the generation and capture bandwidth
    // the client sees.
    Bytes block;
    // Maps a step index to the chunk indices to leave out. operator[] below adds an empty set for
    // steps not named.
    std::map<std::uint32_t, std::set<std::uint32_t>> lost;
    // One gain per step, in tenths of a dB as printed: 125 is 12.5 dB and -30 is -3.0 dB. at()
    // throws if the client asks for more steps than there are gains.
    std::vector<std::int16_t> gains;
    // How many chunks each step sends, counting from 0. The client still reports out of 120.
    std::uint32_t chunks = 120;
    // The next step index. A restart sets it back to 0.
    std::uint32_t step = 0;

    void operator()(ScriptedInstrument& in, const Received& r) {
        if (r.cmd == TM_CMD_SYNCDATA) in.send(TM_CMD_SYNCDATA, TM_RW_ACK, block);
        // Only 4-byte payloads are handled. 0 means restart, and any other value asks for the next
        // step.
        if (r.cmd != row || r.payload.size() != 4) return;
        if (r.payload == u32_bytes(0)) {
            step = 0;
            in.send_u32(row, TM_RW_FULLBAND_START, 0);
            // Chunk 119 of an older spectrum, sent before step 0. Step 0 still reports a full
            // 122880 bytes, so it is not counted.
            in.send_chunk(TM_CMD_FULLBAND_RAW, 119, Bytes(1024, 0));  // an old spectrum's last chunk
            return;
        }
        // The step notice is followed by a drive-size notice the sweep output does not show.
        in.send_u32(row, TM_RW_FULLBAND_STEP, step);
        in.send(TM_CMD_DRIVE_SIZE, TM_RW_NOTIFY, Fields().i32(1).i32(2).i32(3).bytes);
        const auto gain = static_cast<std::uint16_t>(gains.at(step));
        // Sent low byte first. -30 goes out as the uint16 65506 and is printed back as -3.0 dB.
        in.send(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN, {static_cast<std::uint8_t>(gain), static_cast<std::uint8_t>(gain >> 8)});
        for (std::uint32_t n = 0; n < chunks; ++n) {
            // Each chunk is 1024 bytes, so 120 chunks make the 122880 bytes of a whole step.
            if (lost[step].count(n) == 0) in.send_chunk(TM_CMD_FULLBAND_RAW, n, Bytes(1024, 7));
        }
        ++step;
    }
};

// The expected centres set the spacing per case: 24 MHz in the first, 8 MHz with --bw 8, 56 MHz
// and 48 MHz in the second-generation cases.
TEST_F(RemoteBbrTest, SweepRestartsThenPrintsOneLinePerStepAndTheChunksItLost) {
    struct Case {
        const char* what;
        std::vector<std::string> command;
        SweepInstrumentScript script;
        std::string out;
    };
    // A loss at the end is reported without "lost": step 2 of the first case and step 1 of the cut
    // case show only "N of 120 chunks". A loss in the middle adds "N lost", and the bytes count
    // only the chunks received.
    const Case cases[] = {
        {"first generation, 24 MHz from the settings",
         {"sweep", "3"},
         // Step 1 loses two chunks in the middle, step 2 its last one (which looks like a
         // spectrum cut one chunk short).
         {TM_CMD_FULLBANDREQUEST, settings(0, TM_BW_24MHZ), {{1, {10, 11}}, {2, {119}}}, {125, 125, -30}},
         "sweep restarted at centre 42000000 Hz\n"
         "step 0: centre 42000000 Hz, gain 12.5 dB, 122880 bytes\n"
         "step 1: centre 66000000 Hz, gain 12.5 dB, 120832 bytes, 118 of 120 chunks, 2 lost\n"
         "step 2: centre 90000000 Hz, gain -3.0 dB, 121856 bytes, 119 of 120 chunks\n"},
        {"first generation, --bw 8",
         {"--bw", "8", "sweep", "2"},
         {TM_CMD_FULLBANDREQUEST, settings(0, TM_BW_24MHZ), {}, {0, 5}},
         "sweep restarted at centre 34000000 Hz\n"
         "step 0: centre 34000000 Hz, gain 0.0 dB, 122880 bytes\n"
         "step 1: centre 42000000 Hz, gain 0.5 dB, 122880 bytes\n"},
        {"second generation, hardware variant 2",
         {"sweep", "2"},
         {TM_CMD_T2FULLBANDREQUEST, settings(2, TM_BW_8MHZ, 0x0202'0000), {{0, {0}}}, {301, 302}},
         "sweep restarted at centre 76000000 Hz\n"
         "step 0: centre 76000000 Hz, gain 30.1 dB, 121856 bytes, 119 of 120 chunks, 1 lost\n"
         "step 1: centre 132000000 Hz, gain 30.2 dB, 122880 bytes\n"},
        {"second generation, spectra cut by the raw-data limit",
         {"sweep", "2"},
         {TM_CMD_T2FULLBANDREQUEST, settings(2), {{1, {1}}}, {0, 0}, 2},
         "sweep restarted at centre 72000000 Hz\n"
         "step 0: centre 72000000 Hz, gain 0.0 dB, 2048 bytes, 2 of 120 chunks\n"
         "step 1: centre 120000000 Hz, gain 0.0 dB, 1024 bytes, 1 of 120 chunks\n"},
        {"second generation by --gen, the sweep given",
         {"--gen", "2", "--sweep-start", "100000000", "--offset", "10000000", "--step", "20000000", "sweep", "1"},
         {TM_CMD_T2FULLBANDREQUEST, settings(0), {}, {7}},
         "sweep restarted at centre 110000000 Hz\n"
         "step 0: centre 110000000 Hz, gain 0.7 dB, 122880 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The script is copied because the case is const, and operator() changes step and lost.
        SweepInstrumentScript script = c.script;
        ScriptedInstrument instrument(
            offset_, [&script](ScriptedInstrument& in, const Received& r) { script(in, r); }, client_port());
        std::string out;
        std::string err;
        ASSERT_EQ(run_remote(5, c.command, out, err), 0) << out << err;
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, "");
        // The restart, then one request per step, each value an i32.
        std::vector<Bytes> requests;
        for (const Received& r : instrument.received()) {
            if (r.cmd == c.script.row) requests.push_back(r.payload);
        }
        // A restart with value 0, then a 1 for each step. The steps are counted from the gains.
        std::vector<Bytes> expected(c.script.gains.size() + 1, u32_bytes(1));
        expected[0] = u32_bytes(0);
        EXPECT_EQ(requests, expected);
        // The only other command is the syncdata, which the client uses to learn the generation
        // and bandwidth.
        EXPECT_EQ(commands_but(instrument, c.script.row), (std::vector<std::uint32_t>{TM_CMD_SYNCDATA}));
    }
}

// One case never answers the restart. The other answers it but never a step.
TEST_F(RemoteBbrTest, ASweepThatIsNotAnsweredFails) {
    struct Case {
        bool answers_restart;
        const char* error;
    };
    const Case cases[] = {
        {false, "sweep: the restart was not answered"},
        {true, "sweep: the step was not answered within the time limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ScriptedInstrument instrument(
            offset_,
            [&](ScriptedInstrument& in, const Received& r) {
                if (r.cmd == TM_CMD_SYNCDATA) in.send(TM_CMD_SYNCDATA, TM_RW_ACK, settings(0));
                // Only the restart with value 0 is answered, so every step request goes
                // unanswered.
                if (r.cmd == TM_CMD_FULLBANDREQUEST && r.payload == u32_bytes(0) && c.answers_restart) {
                    in.send_u32(TM_CMD_FULLBANDREQUEST, TM_RW_FULLBAND_START, 0);
                }
            },
            client_port());
        std::string out;
        std::string err;
        // A 1 s timeout keeps each failing case short.
        ASSERT_EQ(run_remote(1, {"sweep", "3"}, out, err), 1) << out << err;
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
        // No step line is printed when the sweep fails.
        EXPECT_EQ(out.find("step"), std::string::npos) << out;
    }
}

}  // namespace
