// The host's "sim" commands: answered in process against the simulator (what each prints for
// each kind of board, the trigger they raise, the list for a bare or unknown "sim"), and typed at
// tamrel-host run as a process, where "help" lists them too.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/output_queue.hpp"
#include "host/sim_command.hpp"
#include "tamrelapi/sim/control.hpp"
#include "tamrelapi/tamrel_api.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/port_offset.hpp"

namespace {

namespace control = tamrel::sim::control;
using tamrel::api::DeviceKind;
using Lines = std::vector<std::string>;

// The trigger command appends "; nothing raised" to this same text when no board is fitted.
const std::string kNoBoard = "sim: device none: no simulated board is fitted";
// Inside a list each help line is indented by two spaces. "help sim" prints the same texts without
// the indent.
const std::string kList[] = {std::string("  ") + kSimTriggerHelp, std::string("  ") + kSimStatusHelp};

// What run_sim_command printed for `line`, or a note that it did not take the line.
Lines answer(const std::string& line) {
    // A fresh queue per call means only the lines printed for this one call are returned. take_all
    // drains them in order.
    OutputQueue out;
    // A false return, meaning the line was not taken, becomes a sentinel line so that the case
    // tables can compare it like any other answer.
    if (!run_sim_command(line, out)) return {"(not a sim command)"};
    Lines lines;
    for (std::string& text : out.take_all()) lines.push_back(std::move(text));
    return lines;
}

class SimCommand : public ::testing::Test {
protected:
    // control::reset is global, not tied to a test object, so every test starts from a freshly
    // reset second-generation board, with its trigger latch and capture counts cleared.
    void SetUp() override { control::reset(DeviceKind::second_generation); }
};

TEST_F(SimCommand, StatusTellsTheBoardItsTriggerInputAndItsCapture) {
    struct Case {
        DeviceKind kind;
        bool open;
        Lines lines;
    };
    const Lines idle_capture = {
        "sim: capture stopped; signal content, pacing 1x real time",
        "sim: capture run: produced 0 bytes, delivered 0, lost 0, waiting 0, discarded 0; FIFO overflows 0"};
    // The second generation's board also shows what it was told, the power-on values here.
    const Lines told = {
        "sim: record: system mode 0, centre 474000000 Hz, rate 60000000 samples/s, range -300 x 0.1 dBm, AGC off "
        "(100 ms), playback off; reference internal, trigger off, trigger output low",
        "sim: play: centre not set, rate not set, user gain not set, spectral inversion off, noise injection off "
        "(signal 0, noise 0)"};
    // Builds one case's expected answer: the device line, the two idle capture lines, and the two
    // "told" lines only when the device line names sim2.
    const auto with_capture = [&](std::string first) {
        Lines lines = {first};
        lines.insert(lines.end(), idle_capture.begin(), idle_capture.end());
        if (first.find("sim2") != std::string::npos) lines.insert(lines.end(), told.begin(), told.end());
        return lines;
    };
    const Case cases[] = {
        {DeviceKind::none, false, {kNoBoard}},
        {DeviceKind::first_generation, false, with_capture("sim: device sim1, closed; trigger input 0")},
        {DeviceKind::first_generation, true, with_capture("sim: device sim1, open; trigger input 0")},
        {DeviceKind::second_generation, false, with_capture("sim: device sim2, closed; trigger input 0")},
        {DeviceKind::second_generation, true, with_capture("sim: device sim2, open; trigger input 0")},
    };
    // The idle lines expect "pacing 1x real time", so this checks that the default pacing is the
    // one they describe.
    ASSERT_EQ(tamrel::api::device_config().pacing, (tamrel::api::CapturePacing{false, 1.0}));
    for (const Case& c : cases) {
        // Resetting per case makes each case start closed and untriggered.
        control::reset(c.kind);
        if (c.open) {
            // `api` ends with this block, yet the case still expects "open". The open state is
            // therefore kept by the simulator, not by the CTamrelAPI object.
            const CTamrelAPI api;
            // Each generation is opened through its own call, Open for the first and Tm2Open for
            // the second.
            ASSERT_EQ(c.kind == DeviceKind::first_generation ? api.Open(0) : api.Tm2Open(0), 0U);
        }
        EXPECT_EQ(answer("sim status"), c.lines) << tamrel::api::device_kind_name(c.kind) << c.open;
    }
}

// Opens sim2, sets counter content, pacing {true, 1.0}, a rate of 2,000,000 samples/s, then starts
// a capture and reads one 4096-byte block. It then checks that status reports the run, and that
// after a stop it keeps the run's counts while showing the new content and pacing.
TEST_F(SimCommand, StatusFollowsARunningCaptureItsContentAndPacing) {
    const CTamrelAPI api;
    ASSERT_EQ(api.Tm2Open(0), 0U);
    control::set_capture_content(tamrel::sim::CaptureContent::counter);
    ASSERT_TRUE(control::set_capture_pacing({true, 1.0}).ok());
    ASSERT_EQ(api.Tm2RecordSetIQRate(2'000'000), 0U);
    ASSERT_EQ(api.Tm2SetDMAInitCtrl(true, 0), 0U);
    ASSERT_EQ(api.Tm2Start(), 0U);
    std::vector<unsigned char> block(4096);
    unsigned transferred = 0;
    // One read of exactly 4096 bytes is why the run line expects produced 4096 and delivered 4096.
    ASSERT_EQ(api.Tm2Read(block.data(), 4096, transferred), 0U);
    ASSERT_EQ(transferred, 4096U);
    const Lines running = {
        "sim: device sim2, open; trigger input 0",
        "sim: capture running at 2000000 samples/s; counter content, pacing unpaced",
        "sim: capture run: produced 4096 bytes, delivered 4096, lost 0, waiting 0, discarded 0; FIFO overflows 0",
        "sim: record: system mode 0, centre 474000000 Hz, rate 2000000 samples/s, range -300 x 0.1 dBm, AGC off "
        "(100 ms), playback off; reference internal, trigger off, trigger output low",
        "sim: play: centre not set, rate not set, user gain not set, spectral inversion off, noise injection off "
        "(signal 0, noise 0)"};
    EXPECT_EQ(answer("sim status"), running);

    ASSERT_EQ(api.Tm2Stop(), 0U);
    // {false, 2.5} reads back as "2.5x real time", while {true, 1.0} above read back as "unpaced".
    ASSERT_TRUE(control::set_capture_pacing({false, 2.5}).ok());
    control::set_capture_content(tamrel::sim::CaptureContent::constant);
    const Lines lines = answer("sim status");
    // Five lines, because a sim2 board adds its two "told" lines.
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[1], "sim: capture stopped; constant content, pacing 2.5x real time");
    EXPECT_EQ(lines[2], running[2]) << "the stopped run keeps its counts";
}

TEST_F(SimCommand, StatusShowsWhatTheSecondGenerationsBoardWasTold) {
    const CTamrelAPI api;
    ASSERT_EQ(api.Tm2Open(0), 0U);
    // The calls run left to right while the braced list is built, before the loop begins. The loop
    // only checks that each returned 0.
    for (const unsigned status :
         {api.Tm2SetSystemMode(3), api.Tm2RecordSetFreq(1'000'000), api.Tm2RecordSetIQRate(2'500'000),
          api.Tm2RecordSetRange(-450), api.Tm2RecordSetAGCState(1), api.Tm2RecordSetAGCSpeed(250),
          api.Tm2RecordSetPlayBackEnb(1), api.Tm2SystemSetRef10MHz(1), api.Tm2SystemSetTrigger(1),
          api.Tm2SystemSetTriggerOutLevel(1), api.Tm2PlaySetFreq(600'000'000), api.Tm2PlaySetIQRate(20'000'000),
          api.Tm2PlaySetUserGain(-35), api.Tm2PlaySetSpectralInv(1), api.Tm2PlaySetAwgnEnb(1),
          api.Tm2PlaySetAwgnSN(2'000 * 65'536 + 16'384)}) {
        ASSERT_EQ(status, 0U);
    }
    const Lines lines = answer("sim status");
    ASSERT_EQ(lines.size(), 5U);
    // Range -450 and user gain -35 are printed as raw values in tenths. Each 1 passed to the
    // on/off setters shows as on, external or high.
    EXPECT_EQ(lines[3],
              "sim: record: system mode 3, centre 1000000 Hz, rate 2500000 samples/s, range -450 x 0.1 dBm, AGC on "
              "(250 ms), playback on; reference external, trigger on, trigger output high");
    EXPECT_EQ(lines[4],
              "sim: play: centre 600000000 Hz, rate 20000000 samples/s, user gain -35 x 0.1 dB, spectral inversion on, "
              "noise injection on (signal 16384, noise 2000)");
}

TEST_F(SimCommand, TriggerRaisesTheLatchTheSessionReads) {
    // One API object serves both kinds, because control::reset switches the simulated board
    // between iterations.
    const CTamrelAPI api;
    for (const DeviceKind kind : {DeviceKind::first_generation, DeviceKind::second_generation}) {
        control::reset(kind);
        const bool first = kind == DeviceKind::first_generation;
        ASSERT_EQ(first ? api.Open(0) : api.Tm2Open(0), 0U);
        EXPECT_EQ(answer("sim trigger"), Lines{"sim: trigger input raised"});
        unsigned level = 0;
        // Each generation reads the raised latch back through its own getter and sees 1.
        ASSERT_EQ(first ? api.GetTriggerInLevel(level) : api.Tm2GetTriggerInLevel(level), 0U);
        EXPECT_EQ(level, 1U);
        EXPECT_EQ(answer("sim status").front(),
                  std::string("sim: device ") + (first ? "sim1" : "sim2") + ", open; trigger input 1");
        // The session's rearm lowers it; the next "sim trigger" raises it again.
        ASSERT_EQ(api.SetTriggerInLevel(0), 0U);
        EXPECT_EQ(control::readings().trigger_in_level, 0U);
        // Extra spaces around and between the words still parse as "sim trigger".
        EXPECT_EQ(answer("  sim   trigger  "), Lines{"sim: trigger input raised"});
        EXPECT_EQ(control::readings().trigger_in_level, 1U);
    }
}

TEST_F(SimCommand, WithNoBoardTriggerSaysSoAndRaisesNothing) {
    control::reset(DeviceKind::none);
    // kNoBoard plus "; nothing raised", and the latch stays at 0.
    EXPECT_EQ(answer("sim trigger"), Lines{kNoBoard + "; nothing raised"});
    EXPECT_EQ(control::readings().trigger_in_level, 0U);
}

// Only the first word "sim" is taken; "simulate" and "sink" share its start but are left for other
// handlers. Anything after "sim" that is not a known command, even "trigger 1" with an extra word,
// is quoted whole before the list is printed.
TEST_F(SimCommand, ABareOrUnknownSimListsTheCommandsAndOtherWordsAreNotTaken) {
    struct Case {
        const char* line;
        Lines lines;
    };
    const Case cases[] = {
        {"sim", {"Simulator commands:", kList[0], kList[1]}},
        {"  sim  ", {"Simulator commands:", kList[0], kList[1]}},
        {"sim raise", {"Unknown sim command 'raise'; the simulator commands:", kList[0], kList[1]}},
        {"sim trigger 1", {"Unknown sim command 'trigger 1'; the simulator commands:", kList[0], kList[1]}},
        {"simulate", {"(not a sim command)"}},
        {"sink", {"(not a sim command)"}},
        {"t2record 1", {"(not a sim command)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(answer(c.line), c.lines) << c.line;
    // Proves that "sim trigger 1" did not raise the latch as a side effect.
    EXPECT_EQ(control::readings().trigger_in_level, 0U) << "only 'sim trigger' raises it";
}

// tamrel-host as a process: the lines it printed for the lines typed, in order.
class HostSim : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tamrel-sim-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // Runs tamrel-host on `device` with `lines` typed, to the end of input; its output.
    std::string run_host(const char* device, const Lines& lines) {
        // Each run gets a new port offset, so the runs of one test do not meet each other.
        tamrel::test::ChildProcess host(TAMREL_HOST_PATH,
                                        {"--drives", (root_ / "drives").string(), "--port-offset",
                                         std::to_string(pick_port_offset()), "--device", device, "--exit-on-eof"});
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_EQ(host.start_error(), "");
        for (const std::string& line : lines) EXPECT_TRUE(host.write_line(line)) << line;
        host.close_stdin();
        // The process must end by itself at the end of input, with status 0.
        EXPECT_EQ(host.wait_exit(), 0) << host.errors();
        return host.output();
    }
    std::filesystem::path root_;
};

// Whether `lines` appear in `output` as whole lines, in this order.
::testing::AssertionResult has_lines_in_order(const std::string& output, const Lines& lines) {
    std::size_t at = 0;
    // The leading "\n" lets the first output line match the "\n" + line + "\n" pattern. Every
    // matched line, the last one included, must end with a newline.
    const std::string text = "\n" + output;
    for (const std::string& line : lines) {
        const std::size_t found = text.find("\n" + line + "\n", at);
        if (found == std::string::npos) {
            return ::testing::AssertionFailure() << "missing (or out of order): " << line << "\n" << output;
        }
        // Moves `at` onto the newline that ends the match, so that newline can open the next
        // search. For "\nA\nB\n": "A" is found at 0, `at` = 2, and "\nB\n" is found at 2.
        at = found + line.size() + 1;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(HostSim, TriggerTypedAtTheHostShowsInTheStatusOfEachKindOfBoard) {
    struct Case {
        const char* device;
        Lines expected;
    };
    const Case cases[] = {
        {"sim2",
         {"sim: device sim2, open; trigger input 0", "sim: trigger input raised",
          "sim: device sim2, open; trigger input 1", "sim: capture stopped; signal content, pacing 1x real time"}},
        {"sim1",
         {"sim: device sim1, open; trigger input 0", "sim: trigger input raised",
          "sim: device sim1, open; trigger input 1"}},
        {"none", {kNoBoard, kNoBoard + "; nothing raised", kNoBoard}},
    };
    for (const Case& c : cases) {
        const std::string out = run_host(c.device, {"sim status", "sim trigger", "sim status"});
        EXPECT_TRUE(has_lines_in_order(out, c.expected)) << c.device;
        // The console reports an unknown word as "No Command(...)". Its absence shows that every
        // sim line reached the sim commands.
        EXPECT_EQ(out.find("No Command(sim"), std::string::npos) << c.device << "\n" << out;
    }
}

TEST_F(HostSim, HelpListsTheSimCommands) {
    const std::string out = run_host("sim2", {"help", "help sim", "sim"});
    // "help" lists the sim commands indented under the host commands, "help sim" prints them bare,
    // and a bare "sim" prints the indented list again.
    EXPECT_TRUE(has_lines_in_order(out, {"Host commands:", kList[0], kList[1],
                                         // help sim
                                         kSimTriggerHelp, kSimStatusHelp,
                                         // sim
                                         "Simulator commands:", kList[0], kList[1]}));
}

}  // namespace
