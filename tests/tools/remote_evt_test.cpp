// tamrel-remote's evt command run as a process against a scripted instrument that is already
// connected to the client's port and answers as the protocol describes: the event recorder's
// start and stop rows with their acknowledgements, refusals and error reports; the configuration
// and the generated event's text as they travel; the ready record printed; an event generated
// seen by its notice or missed within the timeout; the watch of the recorder's notices; and the
// command lines refused before anything is sent.

#include <signal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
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
using tamrel::test::Fields;
using tamrel::test::Received;
using tamrel::test::ScriptedInstrument;
using tamrel::test::u32_bytes;

// One GiB as 2^30 bytes, so 5 * kGiB is the 5368709120 printed for the ring.
constexpr std::uint64_t kGiB = 1ULL << 30;

Bytes utf16(const std::string& text) {
    Bytes b;
    // Each byte becomes a unit with a zero high byte. That is UTF-16LE only for ASCII text such as
    // the names and lines used here.
    for (const char c : text) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(0);
    }
    return b;
}

// The text as the client sends it: UTF-16LE with a NUL unit.
Bytes utf16_with_nul(const std::string& text) {
    // The trailing NUL unit adds two zero bytes, so "late" becomes 10 bytes and an empty text
    // becomes 2.
    return Fields{utf16(text)}.zeros(2).bytes;
}

// The settings block of the syncdata answer.
Bytes settings(std::uint32_t generation) {
    // The block starts zeroed. Only the serial, the generation the client checks for the event
    // recorder, and the connected flag are set.
    _TmSettingBlock_t block{};
    std::memcpy(block.SerialNum, "TM0002", 6);
    block.Generation = generation;
    block.Connected = 1;
    Bytes b(sizeof block);
    // The struct's in-memory bytes are the payload as they are, padding included.
    std::memcpy(b.data(), &block, sizeof block);
    return b;
}

// 100 GiB drive with 60 free; the ring's 12 recordings take 5 GiB, two events keep 6 in 3 GiB.
Bytes ready_record() {
    // Unlike the records test, the event budget here equals the ring budget, 27.5 GiB. The
    // trailing four zero bytes bring the record to 72.
    return Fields()
        .put(100 * kGiB, 8)
        .put(60 * kGiB, 8)
        .put(40 * kGiB, 8)
        .put(5 * kGiB, 8)
        .put(3 * kGiB, 8)
        .put(55 * kGiB / 2, 8)
        .put(55 * kGiB / 2, 8)
        .put(12, 4)
        .put(2, 4)
        .put(6, 4)
        .zeros(4)
        .bytes;
}

std::vector<std::uint32_t> commands_but_keep_alives(const ScriptedInstrument& in) {
    std::vector<std::uint32_t> ids;
    // Keep-alives are left out because how many arrive depends on timing. The remaining ids are
    // deterministic.
    for (const std::uint32_t id : in.commands()) {
        if (id != TM_CMD_KEEP_ALIVE) ids.push_back(id);
    }
    return ids;
}

class RemoteEvtTest : public ::testing::Test {
protected:
    // Each test gets its own offset. Both the client's port and the instrument's link are derived
    // from it.
    void SetUp() override { offset_ = pick_port_offset(); }

    // The port the client receives on, to which the instrument's connection sends.
    std::uint16_t client_port() const {
        return static_cast<std::uint16_t>(comlib::kHostPort + offset_);
    }

    int run_remote(int timeout_s, const std::vector<std::string>& command, std::string& out,
                   std::string& err) {
        return tamrel::test::run_remote(offset_, timeout_s, command, out, err);
    }

    // A second-generation instrument connected to this client: answers the settings request and
    // hands every other packet to `then`.
    ScriptedInstrument instrument(const ScriptedInstrument::Script& then,
                                  std::uint32_t generation = 2) {
        // The settings request is answered here and never reaches `then`, so the scripts below
        // only see the rows under test.
        return ScriptedInstrument(
            offset_,
            [then, generation](ScriptedInstrument& in, const Received& r) {
                if (r.cmd == TM_CMD_SYNCDATA) {
                    in.send(TM_CMD_SYNCDATA, TM_RW_ACK, settings(generation));
                    return;
                }
                then(in, r);
            },
            client_port());
    }

    int offset_ = 0;
};

// --- evt start and stop ------------------------------------------------------------------

TEST_F(RemoteEvtTest, StartAndStopSendTheirRowAndAwaitItsAcknowledgement) {
    struct Case {
        std::vector<std::string> command;
        std::uint32_t generation;
        std::uint32_t row;
        const char* done;
    };
    // The third case's settings say generation 0. The start is still sent, which shows that --gen
    // takes precedence over the block.
    const Case cases[] = {
        {{"evt", "start"}, 2, TM_CMD_EVTRECORD_START, "event recording"},
        {{"evt", "stop"}, 3, TM_CMD_EVTRECORD_STOP, "event recording stopped"},
        // --gen 2 over a settings block that says otherwise.
        {{"--gen", "2", "evt", "start"}, 0, TM_CMD_EVTRECORD_START, "event recording"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done);
        ScriptedInstrument in = instrument(
            [&](ScriptedInstrument& i, const Received& r) {
                // Whichever row arrives is acknowledged; the rows sent are checked below. The other
                // row's acknowledgement comes first: it is not the answer.
                if (r.cmd != TM_CMD_EVTRECORD_START && r.cmd != TM_CMD_EVTRECORD_STOP) return;
                // The other row is acknowledged first, then a recording notice is sent, then this
                // row. The expected output shows the client prints all three and finishes only on
                // its own row's acknowledgement.
                const std::uint32_t other = r.cmd == TM_CMD_EVTRECORD_START
                                                ? TM_CMD_EVTRECORD_STOP
                                                : TM_CMD_EVTRECORD_START;
                i.send(other, TM_RW_ACK);
                i.send(TM_CMD_EVT_NOTICE, TM_RW_EVT_FILE_NAME, utf16("20261213_101500.wpj"));
                i.send(r.cmd, TM_RW_ACK);
            },
            c.generation);
        std::string out;
        std::string err;
        ASSERT_EQ(run_remote(5, c.command, out, err), 0) << out << err;
        // The other row's number as printed: 127 when the row is start, 126 when it is stop.
        const std::string other = std::to_string(c.row == TM_CMD_EVTRECORD_START ? 127 : 126);
        EXPECT_EQ(out, "[" + other + "/2] ack\n[131/180] evt recording 20261213_101500.wpj\n[" +
                           std::to_string(c.row) + "/2] ack\n" + c.done + "\n");
        EXPECT_EQ(err, "");
        // Neither a connect nor a disconnect: either would end the recording's connection.
        EXPECT_EQ(commands_but_keep_alives(in),
                  (std::vector<std::uint32_t>{TM_CMD_SYNCDATA, c.row}));
        // Start and stop carry no payload.
        EXPECT_EQ(in.payload_of(c.row), Bytes{});
    }
}

TEST_F(RemoteEvtTest, AStartOrStopThatFailsIsRefusedOrGoesUnansweredIsAFailure) {
    struct Case {
        const char* action;
        std::optional<std::uint32_t> error;  // an error report with this status, else a refusal
        bool answered;
        const char* printed;
        const char* message;
    };
    const Case cases[] = {
        {"start", 6917, true, "[45/1] error 6917\n", "evt start failed: status 6917\n"},
        {"stop", std::nullopt, true, "[127/3] refused\n", "evt stop: refused\n"},
        {"start", std::nullopt, false, "", "evt start: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedInstrument in = instrument([&](ScriptedInstrument& i, const Received& r) {
            if ((r.cmd != TM_CMD_EVTRECORD_START && r.cmd != TM_CMD_EVTRECORD_STOP) || !c.answered)
                return;
            if (c.error) {
                i.send_u32(TM_CMD_ERROR_REPORT, TM_RW_VALUE, *c.error);
            } else {
                i.send(r.cmd, TM_RW_NAK);
            }
        });
        std::string out;
        std::string err;
        // All three outcomes, an error report, a refusal or silence, end with exit status 1.
        ASSERT_EQ(run_remote(1, {"evt", c.action}, out, err), 1) << out << err;
        EXPECT_EQ(out, c.printed);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// The recorder's rows exist on the second generation only; neither a first-generation instrument
// nor one that does not answer this client is sent anything but the settings request.
TEST_F(RemoteEvtTest, NothingIsSentToAFirstGenerationOrUnconnectedInstrument) {
    struct Case {
        std::vector<std::string> command;
        std::optional<std::uint32_t> generation;  // none: the instrument does not answer
        const char* message;
    };
    const Case cases[] = {
        {{"evt", "start"}, 0, "evt start: the event recorder is second generation only"},
        {{"--gen", "1", "evt", "gen", "x"},
         2,
         "evt gen: the event recorder is second generation only"},
        {{"evt", "ready"}, std::nullopt, "connect this client first"},
        {{"evt", "config", "60", "3"}, std::nullopt, "connect this client first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedInstrument in(
            offset_,
            [&](ScriptedInstrument& i, const Received& r) {
                // Without a generation, the settings request goes unanswered, and the client
                // reports that it must be connected first.
                if (r.cmd == TM_CMD_SYNCDATA && c.generation)
                    i.send(TM_CMD_SYNCDATA, TM_RW_ACK, settings(*c.generation));
            },
            client_port());
        std::string out;
        std::string err;
        ASSERT_EQ(run_remote(1, c.command, out, err), 1) << out << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(out, "");
        // This list is not filtered. Besides the settings request, not even a keep-alive reaches
        // the instrument in these cases.
        EXPECT_EQ(in.commands(), (std::vector<std::uint32_t>{TM_CMD_SYNCDATA}));
    }
}

// --- evt config --------------------------------------------------------------------------

TEST_F(RemoteEvtTest, ConfigSendsItsTwoNumbersOrTheReadFormAsAConsoleLine) {
    struct Case {
        std::vector<std::string> command;
        std::uint32_t row;
        Bytes payload;
        const char* out;
    };
    // The two numbers travel as 32-bit values. 2147483647 is the largest accepted record time; the
    // usage test refuses 2147483648.
    const Case cases[] = {
        {{"evt", "config", "120", "5"},
         TM_CMD_EVTCONFIG,
         Fields().i32(120).i32(5).bytes,
         "evtconfig 120 5 sent: recordings of 120 s, 5 kept per event (the instrument confirms it "
         "at its console "
         "only)\n"},
        {{"evt", "config", "2147483647", "1"},
         TM_CMD_EVTCONFIG,
         Fields().i32(2147483647).i32(1).bytes,
         "evtconfig 2147483647 1 sent: recordings of 2147483647 s, 1 kept per event (the "
         "instrument confirms it "
         "at its console only)\n"},
        // Row 128 always carries two numbers (zeros would be set): the read form is a line.
        {{"evt", "config"},
         TM_CMD_CONSOLE_LINE,
         utf16_with_nul("evtconfig"),
         "evtconfig sent: the instrument shows its record time and save count at its console "
         "only\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        // The instrument never answers: the client reports the line sent and exits 0 without
        // waiting for a reply.
        ScriptedInstrument in = instrument([](ScriptedInstrument&, const Received&) {});
        std::string out;
        std::string err;
        ASSERT_EQ(run_remote(5, c.command, out, err), 0) << out << err;
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, "");
        // The client may exit before the instrument has stored the packet, so the test waits for
        // it before comparing.
        ASSERT_TRUE(eventually([&] { return in.payload_of(c.row).has_value(); }));
        EXPECT_EQ(in.payload_of(c.row), c.payload);
        EXPECT_EQ(commands_but_keep_alives(in),
                  (std::vector<std::uint32_t>{TM_CMD_SYNCDATA, c.row}));
    }
}

// --- evt ready ---------------------------------------------------------------------------

TEST_F(RemoteEvtTest, ReadyPrintsTheRecordersFigures) {
    ScriptedInstrument in = instrument([](ScriptedInstrument& i, const Received& r) {
        if (r.cmd == TM_CMD_EVTREADY) i.send(TM_CMD_EVTREADY, TM_RW_ACK, ready_record());
    });
    std::string out;
    std::string err;
    ASSERT_EQ(run_remote(5, {"evt", "ready"}, out, err), 0) << out << err;
    // The notice line comes first as the packet is described, then the full record in its printed
    // form.
    EXPECT_EQ(out,
              "[129/2] evt ready: drive free 60.00 GiB of 100.00 GiB, 12 ring recordings, 2 saved "
              "events (6 "
              "recordings)\n"
              "drive total:       107374182400 bytes (100.00 GiB)\n"
              "drive free:        64424509440 bytes (60.00 GiB)\n"
              "drive used:        42949672960 bytes (40.00 GiB)\n"
              "ring bytes:        5368709120 bytes (5.00 GiB)\n"
              "event bytes:       3221225472 bytes (3.00 GiB)\n"
              "ring budget:       29527900160 bytes (27.50 GiB)\n"
              "event budget:      29527900160 bytes (27.50 GiB)\n"
              "ring recordings:   12\n"
              "saved events:      2\n"
              "member recordings: 6\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(commands_but_keep_alives(in),
              (std::vector<std::uint32_t>{TM_CMD_SYNCDATA, TM_CMD_EVTREADY}));
    // The ready request carries no payload.
    EXPECT_EQ(in.payload_of(TM_CMD_EVTREADY), Bytes{});
}

TEST_F(RemoteEvtTest, AReadyRecordThatIsMalformedOrMissingIsAFailure) {
    struct Case {
        std::optional<Bytes> record;  // none: an error report instead
        const char* printed;
        const char* message;
    };
    const Bytes record = ready_record();
    const Case cases[] = {
        {Bytes(record.begin(), record.end() - 2),
         "[129/2] evt ready malformed: 70 bytes, 72 expected\n",
         "evt ready: the ready record is malformed"},
        {std::nullopt, "[45/1] error 6917\n", "evt ready failed: status 6917"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedInstrument in = instrument([&](ScriptedInstrument& i, const Received& r) {
            if (r.cmd != TM_CMD_EVTREADY) return;
            if (c.record) {
                i.send(TM_CMD_EVTREADY, TM_RW_ACK, *c.record);
            } else {
                i.send_u32(TM_CMD_ERROR_REPORT, TM_RW_VALUE, 6917);
            }
        });
        std::string out;
        std::string err;
        ASSERT_EQ(run_remote(5, {"evt", "ready"}, out, err), 1) << out << err;
        EXPECT_EQ(out, c.printed);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// --- evt gen -----------------------------------------------------------------------------

TEST_F(RemoteEvtTest, GenSendsTheTextAndSucceedsOnTheEventGeneratedNotice) {
    ScriptedInstrument in = instrument([](ScriptedInstrument& i, const Received& r) {
        if (r.cmd != TM_CMD_EVTGEN) return;
        // The recording's own reports go by before the notice.
        i.send(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN_LINE, utf16("$GAIN,1"));
        // The file-index notice with a 0 value is printed as the "no event pending" line of kind
        // 183.
        i.send(TM_CMD_EVT_NOTICE, TM_RW_EVT_FILE_INDEX, u32_bytes(0));
        i.send(TM_CMD_EVT_NOTICE, TM_RW_EVT_GENERATED, utf16("20261213_101502.wev"));
    });
    std::string out;
    std::string err;
    // The words are the text, joined by blanks; a quoted one keeps its own blanks.
    ASSERT_EQ(run_remote(5, {"evt", "gen", "power", "drop  at", "5"}, out, err), 0) << out << err;
    EXPECT_EQ(out,
              "[13/138] gain $GAIN,1\n"
              "[131/183] evt no event pending\n"
              "[131/178] evt event generated: 20261213_101502.wev\n"
              "event generated: 20261213_101502.wev\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(in.payload_of(TM_CMD_EVTGEN), utf16_with_nul("power drop  at 5"));
    EXPECT_EQ(commands_but_keep_alives(in),
              (std::vector<std::uint32_t>{TM_CMD_SYNCDATA, TM_CMD_EVTGEN}));
}

// An event may have no text: the packet carries an empty one ("evtgen" alone at the console).
TEST_F(RemoteEvtTest, GenWithoutTextSendsAnEmptyText) {
    ScriptedInstrument in = instrument([](ScriptedInstrument& i, const Received& r) {
        if (r.cmd == TM_CMD_EVTGEN) i.send(TM_CMD_EVT_NOTICE, TM_RW_EVT_GENERATED, utf16("20261213_101502.wev"));
    });
    std::string out;
    std::string err;
    ASSERT_EQ(run_remote(5, {"evt", "gen"}, out, err), 0) << out << err;
    // An empty text is sent as the NUL unit alone.
    EXPECT_EQ(in.payload_of(TM_CMD_EVTGEN), utf16_with_nul(""));
}

// A refused event (outside event recording, or while one is pending) is answered at the
// instrument's console only: no notice within the timeout is the failure.
TEST_F(RemoteEvtTest, GenWithoutTheNoticeWithinTheTimeoutFails) {
    ScriptedInstrument in = instrument([](ScriptedInstrument& i, const Received& r) {
        // Another notice of the recorder is no answer.
        if (r.cmd == TM_CMD_EVTGEN)
            i.send(TM_CMD_EVT_NOTICE, TM_RW_EVT_SAVED, utf16("20261213_101000.wev"));
    });
    std::string out;
    std::string err;
    // Only a generated notice ends the wait, so after the 1-second limit the saved notice has been
    // printed and the exit is 1.
    ASSERT_EQ(run_remote(1, {"evt", "gen", "late"}, out, err), 1) << out << err;
    EXPECT_EQ(out, "[131/179] evt event saved: 20261213_101000.wev\n");
    EXPECT_NE(err.find("evt gen: no event was generated within the time limit"), std::string::npos)
        << err;
    // The message also quotes "evtevent Fail(late)", built from the text that was sent.
    EXPECT_NE(err.find("\"evtevent Fail(late)\""), std::string::npos) << err;
    EXPECT_EQ(in.payload_of(TM_CMD_EVTGEN), utf16_with_nul("late"));
}

// --- evt watch ---------------------------------------------------------------------------

TEST_F(RemoteEvtTest, WatchPrintsTheRecordersNoticesAndErrorReportsOnly) {
    // The notices are sent once, on the first keep-alive. The watch sends no settings request, so
    // that keep-alive is the only packet to answer.
    bool sent = false;
    ScriptedInstrument in(
        offset_,
        [&sent](ScriptedInstrument& i, const Received& r) {
            if (r.cmd != TM_CMD_KEEP_ALIVE || sent) return;
            sent = true;
            i.send(TM_CMD_EVT_NOTICE, TM_RW_EVT_FILE_NAME, utf16("20261213_101500.wpj"));
            i.send(TM_CMD_EVT_NOTICE, TM_RW_EVT_FILE_INDEX, u32_bytes(0));
            i.send(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN_LINE, utf16("$GAIN,1"));
            // The gain line and the raw capture chunk are sent but are absent from the output: the
            // watch prints only the recorder's notices and error reports.
            i.send_chunk(TM_CMD_RAW_CAPTURE, 0, Bytes(1024, 0));
            i.send(TM_CMD_EVT_NOTICE, TM_RW_EVT_TRIGGER_IN);
            i.send(TM_CMD_EVT_NOTICE, TM_RW_EVT_GENERATED,
                   Bytes(5, 'x'));  // malformed, printed as such
            i.send_u32(TM_CMD_ERROR_REPORT, TM_RW_VALUE, 6917);
            i.send(TM_CMD_EVT_NOTICE, TM_RW_EVT_SAVED, utf16("20261213_101502.wev"));
            i.send(TM_CMD_EVT_NOTICE, TM_RW_EVT_DRIVE_REMOVED, utf16("D: Removed"));
        },
        client_port());
    // The watch runs until it is signalled, so it is started as a process rather than through
    // `run_remote`.
    Process remote(TAMREL_REMOTE_PATH, tamrel::test::remote_args(offset_, 5, {"evt", "watch"}));
    // The drive-removed line is the last one sent. Once it appears, every earlier packet has been
    // handled.
    ASSERT_TRUE(remote.wait_for_line("[131/182] evt record drive D: removed"))
        << remote.output() << remote.errors();
    // SIGINT ends the watch, and exit status 0 is expected.
    ASSERT_TRUE(remote.signal(SIGINT));
    EXPECT_EQ(remote.wait_exit(), 0) << remote.errors();
    EXPECT_EQ(remote.output(),
              "[131/180] evt recording 20261213_101500.wpj\n"
              "[131/183] evt no event pending\n"
              "[131/177] evt trigger input seen\n"
              "[131/178] evt event generated malformed: 5 bytes, not whole UTF-16 units\n"
              "[45/1] error 6917\n"
              "[131/179] evt event saved: 20261213_101502.wev\n"
              "[131/182] evt record drive D: removed\n");
    // Only keep-alives: the watch sends nothing else.
    EXPECT_EQ(commands_but_keep_alives(in), std::vector<std::uint32_t>{});
}

// --- usage errors ------------------------------------------------------------------------

TEST_F(RemoteEvtTest, BadArgumentsAreRefusedBeforeAnythingIsSent) {
    ScriptedInstrument in = instrument([](ScriptedInstrument&, const Received&) {});
    struct Case {
        std::vector<std::string> command;
        const char* message;
    };
    // The record time and the save count must both be positive whole numbers. 2147483648 is
    // refused, 3.5 is refused, and an empty count prints no value.
    const Case cases[] = {
        {{"evt", "fly"}, "evt: unknown action fly"},
        {{"evt", "start", "now"}, "evt start: wrong number of arguments"},
        {{"evt", "stop", "0"}, "evt stop: wrong number of arguments"},
        {{"evt", "ready", "x"}, "evt ready: wrong number of arguments"},
        {{"evt", "watch", "x"}, "evt watch: wrong number of arguments"},
        {{"evt", "config", "60"}, "evt config: give RECORD_TIME SAVE_COUNT"},
        {{"evt", "config", "60", "3", "1"}, "evt config: give RECORD_TIME SAVE_COUNT"},
        {{"evt", "config", "0", "3"}, "evt config: bad record time 0"},
        {{"evt", "config", "-60", "3"}, "evt config: bad record time -60"},
        {{"evt", "config", "x", "3"}, "evt config: bad record time x"},
        {{"evt", "config", "2147483648", "3"}, "evt config: bad record time 2147483648"},
        {{"evt", "config", "60", "0"}, "evt config: bad save count 0"},
        {{"evt", "config", "60", "3.5"}, "evt config: bad save count 3.5"},
        {{"evt", "config", "60", ""}, "evt config: bad save count"},
        {{"evt", "gen", std::string(600, 'e')}, "evt gen: the text is too long for one packet"},
    };
    for (const Case& c : cases) {
        std::string out;
        std::string err;
        // Usage errors exit with status 2 and print nothing on standard output.
        EXPECT_EQ(run_remote(5, c.command, out, err), 2) << c.message << "\n" << out << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(out, "");
    }
    // Across all cases the instrument receives nothing, not even the settings request.
    EXPECT_TRUE(in.commands().empty());
}

}  // namespace
