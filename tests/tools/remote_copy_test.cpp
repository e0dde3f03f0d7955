// tamrel-remote's copy, cancel, delete and drives run as a process: first against a scripted
// instrument that answers as the protocol describes (progress reports, error reports, refusals,
// silence, the end of a cancelled copy), then against tamrel-host over loopback.

#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/utf.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/port_offset.hpp"
#include "tests/tools/remote_process.hpp"
#include "tests/tools/scripted_instrument.hpp"

namespace {

namespace fs = std::filesystem;
using Process = tamrel::test::ChildProcess;
using tamrel::test::Bytes;
using tamrel::test::Received;
using tamrel::test::ScriptedInstrument;
using tamrel::test::u32_bytes;

// UTF-16LE with the terminating NUL unit, as the client sends file names.
Bytes text_payload(const std::string& text) {
    Bytes b;
    // from_utf8 turns the text into UTF-16 units, each then written low byte first.
    for (const char16_t unit : platform::from_utf8(text)) {
        b.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        b.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    // The NUL unit closes the name, so "D:\a" gives 10 bytes.
    b.push_back(0);
    b.push_back(0);
    return b;
}

// Each test gets a temporary folder of its own and a port offset, which the client, the scripted
// instrument and the host all use.
class RemoteCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
        // literal.
        char pattern[] = "/tmp/tamrel-remote-copy-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        offset_ = pick_port_offset();
    }
    // The error_code overload keeps a failed removal from throwing during teardown.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // The arguments for a tamrel-remote process started by hand, with this test's port offset
    // already filled in.
    std::vector<std::string> remote_args(int timeout_s, const std::vector<std::string>& command) const {
        return tamrel::test::remote_args(offset_, timeout_s, command);
    }
    // Runs the client to its end with this test's port offset and returns its exit code, with its
    // output in out and err.
    int run_remote(int timeout_s, const std::vector<std::string>& command, std::string& out, std::string& err) {
        return tamrel::test::run_remote(offset_, timeout_s, command, out, err);
    }

    // A simulated second-generation instrument over the drives folder root_/drives, which it
    // creates with the drives C, D and E.
    std::unique_ptr<Process> start_host() {
        // The host gets the same port offset as the client, so the two find each other over
        // loopback.
        auto host = std::make_unique<Process>(
            TAMREL_HOST_PATH, std::vector<std::string>{"--drives", drives().string(), "--port-offset",
                                                       std::to_string(offset_), "--device", "sim2", "--sim-speed",
                                                       "4"});
        // A rate the simulated disk keeps up with; the next line's answer shows it was taken.
        host->write_line("t2recordiqrate 2000000");
        host->write_line("hello");
        // "hello" is not a command, and waiting for its answer keeps the test from starting the
        // client before the host has read its input.
        EXPECT_TRUE(host->wait_for_line("No Command(hello)")) << host->output();
        return host;
    }
    fs::path drives() const { return root_ / "drives"; }

    fs::path root_;
    int offset_ = 0;
};

// --- Against a scripted instrument ---------------------------------------------------------

TEST_F(RemoteCopyTest, TheProgressIsDrawnUntil100AndEachReportRestartsTheWait) {
    // The copy goes on for four keep-alives (a second apart) after its start, longer than the
    // timeout of 2 s: only a wait that restarts with every report lasts until the 100.
    const std::uint32_t steps[] = {30, 60, 90, 100};
    // The index of the next progress value; each value is sent once.
    std::size_t next = 0;
    // Set once the source is accepted, so keep-alives that come before the copy start get no
    // progress.
    bool copying = false;
    ScriptedInstrument instrument(offset_, [&](ScriptedInstrument& in, const Received& r) {
        // The 777 comes back in the output as the free MiB of the destination.
        if (r.cmd == TM_CMD_COPYDSTDRIVE) in.send_u32(TM_CMD_COPYDSTDRIVE, TM_RW_ACK, 777);
        if (r.cmd == TM_CMD_COPYSRCFILE) {
            copying = true;
            in.send_u32(TM_CMD_COPYSRCFILE, TM_RW_ACK, 0);
            // Three sizes, 1, 2 and 3, sent as a notification in the middle of the copy. The
            // expected output prints it between two bars, and the copy goes on.
            Bytes sizes = u32_bytes(1);
            for (const std::uint32_t gb : {2U, 3U}) {
                const Bytes more = u32_bytes(gb);
                sizes.insert(sizes.end(), more.begin(), more.end());
            }
            in.send(TM_CMD_DRIVE_SIZE, TM_RW_NOTIFY, sizes);
        }
        // One progress value per keep-alive, so the copy takes about four seconds, longer than the
        // 2 s timeout.
        if (r.cmd == TM_CMD_KEEP_ALIVE && copying && next < std::size(steps)) {
            in.send_u32(TM_CMD_COPYSRCFILE, TM_RW_ACK, steps[next++]);
        }
    });
    const std::string source = "D:\\TamrelData\\Record\\Cap_1.wpj";
    std::string out;
    std::string err;
    ASSERT_EQ(run_remote(2, {"copy", source, "E:"}, out, err), 0) << out << err;
    // The bar has 20 cells: 30% fills 6 of them, and 90% fills 18.
    EXPECT_EQ(out,
              "[1/2] ack\n"
              "connected\n"
              "[18/2] ack, 777 MiB free\n"
              "destination E: 777 MiB free\n"
              "copy [....................]   0%\n"
              "[43/4] drive total 1 GB free 2 GB used 3 GB\n"
              "copy [######..............]  30%\n"
              "copy [############........]  60%\n"
              "copy [##################..]  90%\n"
              "copy [####################] 100%\n"
              "copied\n"
              "[2/2] ack\n"
              "disconnected\n");
    EXPECT_EQ(err, "");
    // The expected list has no keep-alives, though the callback answered them.
    EXPECT_EQ(instrument.commands(),
              (std::vector<std::uint32_t>{TM_CMD_CONNECT, TM_CMD_COPYDSTDRIVE, TM_CMD_COPYSRCFILE, TM_CMD_DISCONNECT}));
    // E: is sent as drive index 4.
    EXPECT_EQ(instrument.payload_of(TM_CMD_COPYDSTDRIVE), u32_bytes(4));
    EXPECT_EQ(instrument.payload_of(TM_CMD_COPYSRCFILE), text_payload(source));
}

TEST_F(RemoteCopyTest, AnErrorReportEndsTheCopyAsFailed) {
    for (const std::uint32_t status : {6912U, 6916U, 6917U}) {
        SCOPED_TRACE(status);
        ScriptedInstrument instrument(offset_, [&](ScriptedInstrument& in, const Received& r) {
            if (r.cmd != TM_CMD_COPYSRCFILE) return;
            // Progress 50 comes first, so the failure is seen after a bar has been drawn.
            in.send_u32(TM_CMD_COPYSRCFILE, TM_RW_ACK, 50);
            in.send_u32(TM_CMD_ERROR_REPORT, TM_RW_VALUE, status);
        });
        std::string out;
        std::string err;
        ASSERT_EQ(run_remote(5, {"copy", "D:\\a.wpj"}, out, err), 1) << out << err;
        EXPECT_NE(err.find("copy failed: status " + std::to_string(status) + "\n"), std::string::npos) << err;
        // The error report follows the 50% bar directly, and the client still disconnects in
        // order.
        EXPECT_NE(out.find("copy [##########..........]  50%\n[45/1] error " + std::to_string(status) +
                           "\n[2/2] ack\ndisconnected\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("copied"), std::string::npos) << out;
        // Without a drive the destination is left as it is.
        EXPECT_EQ(instrument.commands(),
                  (std::vector<std::uint32_t>{TM_CMD_CONNECT, TM_CMD_COPYSRCFILE, TM_CMD_DISCONNECT}));
    }
}

TEST_F(RemoteCopyTest, AnInterruptCancelsTheCopyAndAwaitsItsEndBeforeDisconnecting) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        // The copy stays at 1% until it is cancelled; the worker then reports its end with 100.
        ScriptedInstrument instrument(offset_, [](ScriptedInstrument& in, const Received& r) {
            if (r.cmd == TM_CMD_COPYDSTDRIVE) in.send_u32(TM_CMD_COPYDSTDRIVE, TM_RW_ACK, 5);
            if (r.cmd == TM_CMD_COPYSRCFILE) {
                in.send_u32(TM_CMD_COPYSRCFILE, TM_RW_ACK, 0);
                in.send_u32(TM_CMD_COPYSRCFILE, TM_RW_ACK, 1);
            }
            if (r.cmd == TM_CMD_COPYCANCLE) in.send_u32(TM_CMD_COPYSRCFILE, TM_RW_ACK, 100);
        });
        // The drive is given as the index 4 rather than a letter.
        Process remote(TAMREL_REMOTE_PATH, remote_args(5, {"copy", "D:\\a.wpj", "4"}));
        // Waiting for the first bar makes sure the copy has started before the signal arrives.
        ASSERT_TRUE(remote.wait_for_text("copy [")) << remote.output();
        remote.signal(sig);
        EXPECT_EQ(remote.wait_exit(), 1) << remote.errors();
        const std::string& out = remote.output();
        // The client prints "cancelled" and disconnects only after the worker's report of the end.
        // That report of 100 is not drawn as a bar, and the copy is not counted as copied.
        EXPECT_NE(out.find("\ncancelled\n[2/2] ack\ndisconnected\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("100%"), std::string::npos) << out;
        EXPECT_EQ(out.find("copied"), std::string::npos) << out;
        // The cancel goes out before the disconnect, since disconnecting first could leave the
        // copy running.
        EXPECT_EQ(instrument.commands(), (std::vector<std::uint32_t>{TM_CMD_CONNECT, TM_CMD_COPYDSTDRIVE,
                                                                     TM_CMD_COPYSRCFILE, TM_CMD_COPYCANCLE,
                                                                     TM_CMD_DISCONNECT}));
    }
}

// A silent timeout is followed by a syncdata: an instrument that does not answer that either
// has gone, and the copy fails.
TEST_F(RemoteCopyTest, WithoutProgressOrAnAnswerTheCopyFails) {
    // The callback never answers, yet the expected output still holds a "[2/2] ack" for the
    // disconnect.
    ScriptedInstrument instrument(offset_, [](ScriptedInstrument&, const Received&) {});
    std::string out;
    std::string err;
    // A timeout of 1 s: one silent second, then one unanswered syncdata, end the copy.
    ASSERT_EQ(run_remote(1, {"copy", "D:\\a.wpj"}, out, err), 1) << out << err;
    EXPECT_NE(err.find("copy: no progress, and the instrument does not answer"), std::string::npos) << err;
    EXPECT_NE(out.find("[2/2] ack\ndisconnected\n"), std::string::npos) << out;
    EXPECT_EQ(instrument.commands(), (std::vector<std::uint32_t>{TM_CMD_CONNECT, TM_CMD_COPYSRCFILE, TM_CMD_SYNCDATA,
                                                                 TM_CMD_DISCONNECT}));
}

// A copy silent for longer than the timeout (a black-box file between 50 and 100) goes on while
// the instrument answers: the client neither fails nor disconnects, which would cancel it.
TEST_F(RemoteCopyTest, ASilentCopyIsFollowedWhileTheInstrumentAnswers) {
    int asked = 0;
    // asked counts the syncdata requests the client sends while the copy is silent.
    ScriptedInstrument instrument(offset_, [&asked](ScriptedInstrument& in, const Received& r) {
        if (r.cmd == TM_CMD_COPYSRCFILE) in.send_u32(TM_CMD_COPYSRCFILE, TM_RW_ACK, 50);
        if (r.cmd == TM_CMD_SYNCDATA) {
            // Answering the syncdata shows that the instrument is still there, so the client waits
            // again.
            in.send(TM_CMD_SYNCDATA, TM_RW_ACK);
            // Progress resumes only after the second syncdata, so the copy is silent through two
            // timeouts.
            if (++asked == 2) in.send_u32(TM_CMD_COPYSRCFILE, TM_RW_ACK, 100);
        }
    });
    std::string out;
    std::string err;
    ASSERT_EQ(run_remote(1, {"copy", "D:\\a.bbr"}, out, err), 0) << out << err;
    EXPECT_NE(out.find("copied"), std::string::npos) << out;
    EXPECT_EQ(instrument.commands(), (std::vector<std::uint32_t>{TM_CMD_CONNECT, TM_CMD_COPYSRCFILE, TM_CMD_SYNCDATA,
                                                                 TM_CMD_SYNCDATA, TM_CMD_DISCONNECT}));
}

TEST_F(RemoteCopyTest, ARefusedDestinationEndsTheCopyBeforeItStarts) {
    ScriptedInstrument instrument(offset_, [](ScriptedInstrument& in, const Received& r) {
        // A bare NAK with no free space after it.
        if (r.cmd == TM_CMD_COPYDSTDRIVE) in.send(TM_CMD_COPYDSTDRIVE, TM_RW_NAK);
    });
    std::string out;
    std::string err;
    // A lower-case letter is accepted, printed as Y: and sent as index 24.
    ASSERT_EQ(run_remote(5, {"copy", "D:\\a.wpj", "y"}, out, err), 1) << out << err;
    EXPECT_NE(err.find("destination Y: refused"), std::string::npos) << err;
    EXPECT_EQ(instrument.commands(),
              (std::vector<std::uint32_t>{TM_CMD_CONNECT, TM_CMD_COPYDSTDRIVE, TM_CMD_DISCONNECT}));
    EXPECT_EQ(instrument.payload_of(TM_CMD_COPYDSTDRIVE), u32_bytes(24));
}

TEST_F(RemoteCopyTest, ABadDriveIsAUsageErrorFoundBeforeConnecting) {
    ScriptedInstrument instrument(offset_, [](ScriptedInstrument&, const Received&) {});
    // Each is either outside A: to Z:, not a plain letter or index, or C:, and the empty word is
    // refused too. Exit code 2 marks a usage error.
    for (const char* drive : {"2", "25", "C", "C:", "Z", "E::", "4x", ""}) {
        std::string out;
        std::string err;
        EXPECT_EQ(run_remote(5, {"copy", "D:\\a.wpj", drive}, out, err), 2) << drive << "\n" << out << err;
        EXPECT_NE(err.find(std::string("copy: bad drive ") + drive), std::string::npos) << err;
    }
    // No packet at all reached the instrument, so every drive was refused before connecting.
    EXPECT_TRUE(instrument.commands().empty());
}

TEST_F(RemoteCopyTest, DeletePrintsTheInstrumentsAnswer) {
    struct Case {
        std::uint32_t kind;
        int exit_code;
        const char* line;
    };
    // An ack prints "deleted" and exits with 0. A NAK prints "not deleted" and exits with 1.
    const Case cases[] = {{TM_RW_ACK, 0, "\n[17/2] ack\ndeleted\n"}, {TM_RW_NAK, 1, "\n[17/3] refused\nnot deleted\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptedInstrument instrument(offset_, [&](ScriptedInstrument& in, const Received& r) {
            if (r.cmd == TM_CMD_DELETEFILE) in.send(TM_CMD_DELETEFILE, c.kind);
        });
        const std::string path = "D:\\TamrelData\\Record\\Cap_1.wpj";
        std::string out;
        std::string err;
        ASSERT_EQ(run_remote(5, {"delete", path}, out, err), c.exit_code) << out << err;
        EXPECT_NE(out.find(std::string(c.line) + "[2/2] ack\ndisconnected\n"), std::string::npos) << out;
        EXPECT_EQ(instrument.commands(),
                  (std::vector<std::uint32_t>{TM_CMD_CONNECT, TM_CMD_DELETEFILE, TM_CMD_DISCONNECT}));
        // The path goes as UTF-16 with its NUL unit.
        EXPECT_EQ(instrument.payload_of(TM_CMD_DELETEFILE), text_payload(path));
    }
}

TEST_F(RemoteCopyTest, CancelSendsTheCancelWithinAConnectionOfItsOwn) {
    ScriptedInstrument instrument(offset_, [](ScriptedInstrument&, const Received&) {});
    std::string out;
    std::string err;
    // Without any answer to the cancel, the client still exits with 0.
    ASSERT_EQ(run_remote(5, {"cancel"}, out, err), 0) << out << err;
    EXPECT_EQ(out, "[1/2] ack\nconnected\ncancelled\n[2/2] ack\ndisconnected\n");
    EXPECT_EQ(instrument.commands(),
              (std::vector<std::uint32_t>{TM_CMD_CONNECT, TM_CMD_COPYCANCLE, TM_CMD_DISCONNECT}));
    // The cancel carries no payload.
    EXPECT_EQ(instrument.payload_of(TM_CMD_COPYCANCLE), Bytes{});
}

// --- Against tamrel-host ------------------------------------------------------------------

TEST_F(RemoteCopyTest, DrivesListsTheHostsDrivesFromDOn) {
    auto host = start_host();
    std::string out;
    std::string err;
    ASSERT_EQ(run_remote(15, {"drives"}, out, err), 0) << out << err << host->output();
    // The positions of the four lines, so the order checks below can compare them.
    const auto begin = out.find("[41/133] list begin\n");
    const auto d = out.find("\ndrive D:\\\n");
    const auto e = out.find("\ndrive E:\\\n");
    const auto end = out.find("\n[41/136] list end\n");
    ASSERT_NE(begin, std::string::npos) << out;
    ASSERT_NE(d, std::string::npos) << out;
    ASSERT_NE(e, std::string::npos) << out;
    ASSERT_NE(end, std::string::npos) << out;
    EXPECT_LT(begin, d);
    EXPECT_LT(d, e);
    EXPECT_LT(e, end);
    // The host's C drive is not listed, only the drives from D on.
    EXPECT_EQ(out.find("drive C:"), std::string::npos) << out;
    // Searching from the list's end shows that the client disconnects only after the whole list
    // has arrived.
    EXPECT_NE(out.find("disconnected\n", end), std::string::npos) << out;
}

TEST_F(RemoteCopyTest, CancelWithoutACopyOnTheHostIsHarmless) {
    auto host = start_host();
    std::string out;
    std::string err;
    ASSERT_EQ(run_remote(15, {"cancel"}, out, err), 0) << out << err << host->output();
    EXPECT_NE(out.find("\ncancelled\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\ndisconnected\n"), std::string::npos) << out;
}

TEST_F(RemoteCopyTest, CopiesARecordingOfTheHostToAnotherDrive) {
    auto host = start_host();
    std::string out;
    std::string err;
    // A one-second recording first creates the project and its sample file on D.
    ASSERT_EQ(run_remote(15, {"record", "1"}, out, err), 0) << out << err << host->output();
    std::vector<fs::path> recorded;
    std::error_code ignored;
    // With the error_code overload, a missing folder yields no entries instead of throwing, and
    // the size check below then fails.
    for (const auto& entry : fs::directory_iterator(drives() / "D" / "TamrelData" / "Record", ignored)) {
        if (entry.path().extension() == ".wpj" || entry.path().extension() == ".iqw") recorded.push_back(entry.path());
    }
    ASSERT_EQ(recorded.size(), 2U) << out;  // the project and its sample file
    // The directory order is not fixed, so the project is picked by its extension.
    const fs::path project = recorded[0].extension() == ".wpj" ? recorded[0] : recorded[1];

    // The drive is given as "E", without the colon.
    const int code = run_remote(15, {"copy", "D:\\TamrelData\\Record\\" + project.filename().string(), "E"}, out, err);
    ASSERT_EQ(code, 0) << out << err << host->output();
    EXPECT_NE(out.find("\ndestination E: "), std::string::npos) << out;
    EXPECT_NE(out.find(" MiB free\n"), std::string::npos) << out;
    const auto copied = out.find("\ncopy [####################] 100%\ncopied\n");
    ASSERT_NE(copied, std::string::npos) << out;
    EXPECT_NE(out.find("disconnected\n", copied), std::string::npos) << out;
    // Both files arrived on E whole, wherever the copy put them there.
    for (const fs::path& source : recorded) {
        std::optional<fs::path> copy;
        // Searched recursively, because only the drive of the copies is known.
        for (const auto& entry : fs::recursive_directory_iterator(drives() / "E", ignored)) {
            if (entry.path().filename() == source.filename()) copy = entry.path();
        }
        ASSERT_TRUE(copy) << source.filename() << " not on E";
        // A matching size shows that the copy is whole.
        EXPECT_EQ(fs::file_size(*copy), fs::file_size(source)) << *copy;
    }
}

TEST_F(RemoteCopyTest, ACopyOfSomethingThatIsNotARecordingFailsWith6912) {
    auto host = start_host();
    // A file with a project's extension but not a project's contents.
    std::ofstream(drives() / "D" / "junk.wpj") << "not a project file\n";
    // A file that is not a project and a file that does not exist fail alike, with the same
    // status.
    for (const char* source : {"D:\\junk.wpj", "D:\\nothing.wpj"}) {
        SCOPED_TRACE(source);
        std::string out;
        std::string err;
        ASSERT_EQ(run_remote(15, {"copy", source, "E:"}, out, err), 1) << out << err << host->output();
        EXPECT_NE(err.find("copy failed: status 6912\n"), std::string::npos) << err;
        EXPECT_NE(out.find("\ndisconnected\n"), std::string::npos) << out;
    }
}

TEST_F(RemoteCopyTest, DeleteRemovesAFileOfTheHostAndSaysWhenItCannot) {
    auto host = start_host();
    const fs::path folder = drives() / "D" / "TamrelData" / "Record";
    // The host may not have made the record folder before any recording, so it is created here.
    fs::create_directories(folder);
    std::ofstream(folder / "old.iqw") << "samples";
    struct Case {
        int exit_code;
        const char* line;
    };
    // The same file twice: deleted, then no longer there.
    const Case cases[] = {{0, "\ndeleted\n"}, {1, "\nnot deleted\n"}};
    for (const Case& c : cases) {
        std::string out;
        std::string err;
        ASSERT_EQ(run_remote(15, {"delete", "D:\\TamrelData\\Record\\old.iqw"}, out, err), c.exit_code)
            << out << err << host->output();
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_NE(out.find("\ndisconnected\n"), std::string::npos) << out;
        // The file is gone after each run, so the second delete finds nothing to remove.
        EXPECT_FALSE(fs::exists(folder / "old.iqw"));
    }
}

}  // namespace
