// The file copy worker: recordings copied from D's recording folder into E's, with the progress
// packets (19/2) the host follows, the "copy-" names that avoid existing files, the project
// file's line 1 naming the copied sample file, and what a cancel, a full disk or a failing disk
// leave behind (nothing).

#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "play_files_fixture.hpp"

namespace {

using tamrel::api::DeviceKind;
using namespace std::chrono_literals;

constexpr std::uint32_t kProgress = TM_CMD_COPYSRCFILE;

class CopyTest : public PlayFilesTest {
protected:
    void SetUp() override {
        PlayFilesTest::SetUp();
        open_connected(DeviceKind::second_generation);
    }

    comlib::CopyWorker& copier() { return comlib::parts_of(*session_).copier; }

    std::filesystem::path e_folder() const { return root_ / "E" / "TamrelData" / "Record"; }

    // The percentages of the progress packets from index `from` on.
    std::vector<std::uint32_t> progress_from(std::size_t from) {
        std::vector<std::uint32_t> percents;
        const auto& all = packets();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (all[i].cmd == kProgress && all[i].rw == TM_RW_ACK) percents.push_back(value_at<std::uint32_t>(all[i].payload, 0));
        }
        return percents;
    }

    // Runs `line` and waits until the worker is idle again; the packets sent meanwhile.
    std::vector<ReceivedPacket> copy_and_wait(const std::u16string& line) {
        const std::size_t from = packets().size();
        run(line);
        EXPECT_TRUE(eventually([&] { return !copier().running(); }));
        const std::size_t to = settle();
        const auto& all = packets();
        if (to == npos) return {};
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(to)};
    }

    static std::vector<std::uint32_t> percents(const std::vector<ReceivedPacket>& sent) {
        std::vector<std::uint32_t> values;
        for (const ReceivedPacket& p : only(sent, kProgress, TM_RW_ACK)) values.push_back(value_at<std::uint32_t>(p.payload, 0));
        return values;
    }

    std::vector<std::string> e_files() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(e_folder(), ignored)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::u16string write_small_recording(const std::u16string& title, std::uint64_t sample_bytes) {
        RecordingPlan plan;
        plan.title = title;
        plan.seconds = seconds_of(3, [](unsigned s) { return RecordedSecond{static_cast<float>(s), -50.0, {}}; }, true);
        plan.sample_bytes = sample_bytes;
        return write_recording(plan);
    }

    // Whether two files hold the same bytes, read a mebibyte at a time (large files too).
    static bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
        std::ifstream x(a, std::ios::binary);
        std::ifstream y(b, std::ios::binary);
        std::vector<char> p(1 << 20);
        std::vector<char> q(1 << 20);
        while (x.good() && y.good()) {
            x.read(p.data(), static_cast<std::streamsize>(p.size()));
            y.read(q.data(), static_cast<std::streamsize>(q.size()));
            if (x.gcount() != y.gcount() || std::memcmp(p.data(), q.data(), static_cast<std::size_t>(x.gcount())) != 0) {
                return false;
            }
        }
        return x.eof() && y.eof();
    }

    bool has_line_starting(std::u16string_view prefix) {
        for (const std::u16string& line : window_.texts_of()) {
            if (line.starts_with(prefix)) return true;
        }
        return false;
    }
};

TEST_F(CopyTest, AProjectCopyIsByteExactAndItsLineOneNamesTheCopiedSampleFile) {
    const std::u16string project = write_small_recording(u"Cap_x", 3 * 1'048'576 + 17);
    const auto sent = copy_and_wait(u"copysrcfile " + project);

    std::vector<std::uint32_t> expected;
    for (std::uint32_t p = 0; p <= 99; ++p) expected.push_back(p);
    expected.push_back(100);
    EXPECT_EQ(percents(sent), expected);
    EXPECT_TRUE(error_reports(sent).empty());
    EXPECT_TRUE(same_file(e_folder() / "Cap_x.iqw", record_file(u"Cap_x.iqw")));
    // Every line but the first is the source's, byte for byte; line 1 differs only by the name,
    // which here is the same name.
    EXPECT_EQ(read_bytes((e_folder() / "Cap_x.wpj").string()), read_bytes(record_file(u"Cap_x.wpj")));
    EXPECT_TRUE(has_line_starting(u"Copy:Ok(E:\\TamrelData\\Record\\Cap_x.wpj"));
    EXPECT_EQ(copier().waiting(), 0U);
}

TEST_F(CopyTest, TakenNamesGetCopyPrefixesAndLineOneNamesThePrefixedSample) {
    const std::u16string project = write_small_recording(u"Cap_x", 300'000);
    const std::vector<std::u16string> source_lines = read_lines(record_file(u"Cap_x.wpj"));
    struct Case {
        const char* sample;
        const char* project;
    };
    // A first copy takes the names; each further copy puts one more "copy-" in front of both.
    const Case cases[] = {{"Cap_x.iqw", "Cap_x.wpj"},
                          {"copy-Cap_x.iqw", "copy-Cap_x.wpj"},
                          {"copy-copy-Cap_x.iqw", "copy-copy-Cap_x.wpj"}};
    for (const Case& c : cases) {
        copy_and_wait(u"copysrcfile " + project);
        const auto lines = read_lines((e_folder() / c.project).string());
        ASSERT_EQ(lines.size(), source_lines.size()) << c.project;
        EXPECT_EQ(lines[0], platform::format(u"$Ver,1,IQ FileName,%s,IQ Rate,%u,Center,%u,Tracking,1,AGC,%d",
                                             platform::from_utf8(c.sample), 10'000'000U, 50'000'000U, 0))
            << c.project;
        EXPECT_TRUE(std::equal(lines.begin() + 1, lines.end(), source_lines.begin() + 1)) << c.project;
        EXPECT_TRUE(same_file(e_folder() / c.sample, record_file(u"Cap_x.iqw"))) << c.sample;
    }
    // Only the sample name taken: both names move on together.
    std::filesystem::remove(e_folder() / "copy-copy-copy-Cap_x.wpj");
    { std::ofstream(e_folder() / "copy-copy-copy-Cap_x.iqw") << "someone else's"; }
    copy_and_wait(u"copysrcfile " + project);
    EXPECT_TRUE(std::filesystem::exists(e_folder() / "copy-copy-copy-copy-Cap_x.wpj"));
    EXPECT_FALSE(std::filesystem::exists(e_folder() / "copy-copy-copy-Cap_x.wpj"));
}

TEST_F(CopyTest, BlackBoxAndEventFilesAreCopiedAloneWhateverTheCaseOfTheExtension) {
    for (const char16_t* name : {u"a.WEV", u"b.bbr", u"c.BbR"}) {
        write_text(name, u"$Ver,1,Total,0\r\n");
        const auto sent = copy_and_wait(u"copysrcfile " + record_path(name));
        EXPECT_EQ(percents(sent), (std::vector<std::uint32_t>{50, 100})) << platform::to_utf8(name);
        EXPECT_EQ(read_bytes((e_folder() / platform::to_utf8(name)).string()), read_bytes(record_file(name)));
    }
    // A second copy of one gets the prefix.
    copy_and_wait(u"copysrcfile " + record_path(u"a.WEV"));
    EXPECT_TRUE(std::filesystem::exists(e_folder() / "copy-a.WEV"));
}

TEST_F(CopyTest, ATinySampleFileReportsZeroOneTwoAndHundred) {
    const std::u16string project = write_small_recording(u"tiny", 50);
    const auto sent = copy_and_wait(u"copysrcfile " + project);
    EXPECT_EQ(percents(sent), (std::vector<std::uint32_t>{0, 1, 2, 100}));
    EXPECT_EQ(std::filesystem::file_size(e_folder() / "tiny.iqw"), 50U);
}

TEST_F(CopyTest, ACancelInTheMiddleRemovesBothFilesAndEmptiesTheList) {
    const std::u16string first = write_small_recording(u"big", 64 * 1'048'576);
    const std::u16string second = write_small_recording(u"next", 1'000);
    // Held at the middle of the sample file: the cancel lands while the copy is under way.
    std::atomic<bool> cancelled{false};
    copier().set_piece_observer([&](std::uint64_t copied, std::uint64_t total) {
        if (!cancelled.load() && copied >= total / 2) {
            cancelled.store(true);
            copier().request_cancel();
        }
    });
    copier().add({first, TM_DRIVE_E});
    copier().add({second, TM_DRIVE_E});  // waits behind the first, and is discarded
    const std::size_t from = packets().size();
    copier().begin();
    ASSERT_TRUE(eventually([&] { return !copier().running(); }));
    const std::size_t to = settle();
    ASSERT_NE(to, npos);
    const std::vector<ReceivedPacket> sent(packets().begin() + static_cast<std::ptrdiff_t>(from),
                                           packets().begin() + static_cast<std::ptrdiff_t>(to));
    EXPECT_TRUE(cancelled.load());
    EXPECT_EQ(e_files(), std::vector<std::string>{});
    EXPECT_EQ(copier().waiting(), 0U);
    const auto p = percents(sent);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), 100U);  // the host's progress ends
    EXPECT_LT(p.size(), 60U);   // ... well before the copy could have
    EXPECT_TRUE(has_line_starting(u"Copy:Cancel"));
    EXPECT_TRUE(error_reports(sent).empty());

    // A request after the cancel is copied.
    copier().set_piece_observer({});
    copy_and_wait(u"copysrcfile " + second);
    EXPECT_EQ(e_files(), (std::vector<std::string>{"next.iqw", "next.wpj"}));
}

// A completed copy is never removed by a cancel that comes after it.
TEST_F(CopyTest, ACancelAfterTheCopyCompletedKeepsIt) {
    const std::u16string project = write_small_recording(u"done", 2'000'000);
    copy_and_wait(u"copysrcfile " + project);
    run(u"copycancle");
    EXPECT_EQ(e_files(), (std::vector<std::string>{"done.iqw", "done.wpj"}));
    EXPECT_TRUE(has_line_starting(u"copycancle:Ok"));
}

TEST_F(CopyTest, TooLittleRoomCopiesNothingAndSaysSo) {
    const std::u16string project = write_small_recording(u"wide", 3 * 1'048'576);
    { std::ofstream(root_ / "E" / ".capacity") << "100000000000 2097152\n"; }  // 2 MiB free
    const auto sent = copy_and_wait(u"copysrcfile " + project);
    EXPECT_EQ(e_files(), std::vector<std::string>{});
    EXPECT_EQ(error_reports(sent), std::vector<std::uint32_t>{comlib::status::kIqwFile});
    EXPECT_TRUE(percents(sent).empty());  // never 100 as if done
    EXPECT_TRUE(has_line_starting(u"Copy:Fail(not enough space on E:"));
}

// A file-size limit makes the disk refuse writes part way, as a failing or full disk would.
TEST_F(CopyTest, ADiskThatFailsMidCopyLeavesNothingAndIsReported) {
    const std::u16string project = write_small_recording(u"fails", 8 * 1'048'576);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 3 * 1'048'576;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto sent = copy_and_wait(u"copysrcfile " + project);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(e_files(), std::vector<std::string>{});
    EXPECT_EQ(error_reports(sent), std::vector<std::uint32_t>{comlib::status::kIqwFile});
    const auto p = percents(sent);
    EXPECT_TRUE(p.empty() || p.back() < 100U);
    EXPECT_TRUE(has_line_starting(u"Copy:Fail("));
}

TEST_F(CopyTest, WhatIsNotARecordingIsRefusedWithAReport) {
    write_text(u"notes.txt", u"hello\r\n");
    write_text(u"escape.wpj", u"$Ver,1,IQ FileName,..\\..\\secret.iqw,IQ Rate,1000000,Center,1000000,Tracking,1,AGC,0\r\n");
    for (const char16_t* name : {u"notes.txt", u"escape.wpj", u"missing.wpj", u"nodot"}) {
        const auto sent = copy_and_wait(u"copysrcfile " + record_path(name));
        EXPECT_EQ(error_reports(sent), std::vector<std::uint32_t>{comlib::status::kPlayFile}) << platform::to_utf8(name);
        EXPECT_TRUE(percents(sent).empty()) << platform::to_utf8(name);
    }
    EXPECT_EQ(e_files(), std::vector<std::string>{});
}

// While a recording runs the copy writes behind (its dirty pages kept small); it copies all the
// same. Only the recording's own files are refused.
TEST_F(CopyTest, TheRecordingBeingWrittenIsNotCopied) {
    const std::u16string other = write_small_recording(u"other", 150 * 1'048'576 + 3);
    run(u"t2recordiqrate 2000000");
    run(u"capturefile live");
    run(u"t2record 1");
    ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD);
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(record_folder() / "live.wpj"); }));
    const auto sent = copy_and_wait(u"copysrcfile " + record_path(u"live.wpj"));
    const auto beside = copy_and_wait(u"copysrcfile " + other);
    run(u"t2record 0");
    EXPECT_EQ(error_reports(sent), std::vector<std::uint32_t>{comlib::status::kNotAllowed});
    // The recording may report a full block queue of its own (6922) on a slow machine; the copy
    // reports nothing.
    for (const std::uint32_t status : error_reports(beside)) EXPECT_EQ(status, comlib::status::kBlockQueueFull);
    EXPECT_EQ(percents(beside).back(), 100U);
    EXPECT_TRUE(same_file(e_folder() / "other.iqw", record_file(u"other.iqw")));
    std::filesystem::remove(e_folder() / "other.iqw");
    std::filesystem::remove(e_folder() / "other.wpj");
    EXPECT_EQ(e_files(), std::vector<std::string>{});
    // Once it is closed it copies.
    copy_and_wait(u"copysrcfile " + record_path(u"live.wpj"));
    EXPECT_EQ(e_files(), (std::vector<std::string>{"live.iqw", "live.wpj"}));
}

// Requests queue behind one copy thread; a disconnect cancels what is left.
TEST_F(CopyTest, OneThreadTakesTheRequestsInOrderAndADisconnectCancels) {
    const std::u16string a = write_small_recording(u"a", 5'000);
    const std::u16string b = write_small_recording(u"b", 5'000);
    copier().add({a, TM_DRIVE_E});
    copier().add({b, TM_DRIVE_E});
    copier().begin();
    copier().begin();  // a second start while one runs starts nothing
    ASSERT_TRUE(eventually([&] { return !copier().running(); }));
    EXPECT_EQ(e_files(), (std::vector<std::string>{"a.iqw", "a.wpj", "b.iqw", "b.wpj"}));

    const std::u16string big = write_small_recording(u"c", 64 * 1'048'576);
    std::atomic<bool> disconnected{false};
    copier().set_piece_observer([&](std::uint64_t copied, std::uint64_t total) {
        if (copied >= total / 4 && !disconnected.exchange(true)) copier().request_cancel();
    });
    run(u"copysrcfile " + big);
    run(u"disconnect");
    EXPECT_TRUE(eventually([&] { return !copier().running(); }));
    EXPECT_FALSE(std::filesystem::exists(e_folder() / "c.iqw"));
    EXPECT_FALSE(std::filesystem::exists(e_folder() / "c.wpj"));
}

TEST_F(CopyTest, ADestinationDriveThatIsNotPresentIsSaidSo) {
    const std::u16string project = write_small_recording(u"nowhere", 4'000);
    run(u"copydstdrive 6");  // G: has no folder
    const auto sent = copy_and_wait(u"copysrcfile " + project);
    EXPECT_EQ(error_reports(sent), std::vector<std::uint32_t>{comlib::status::kIqwFile});
    EXPECT_TRUE(percents(sent).empty());
    EXPECT_TRUE(has_line_starting(u"Copy:Fail(drive G: is not present)"));
}

// Once the session is stopping no copy starts, and one under way ends and is removed.
TEST_F(CopyTest, TheSessionsStopEndsTheCopyAndStartsNoOther) {
    const std::u16string big = write_small_recording(u"big", 64 * 1'048'576);
    std::atomic<bool> stopped{false};
    copier().set_piece_observer([&](std::uint64_t copied, std::uint64_t total) {
        if (copied >= total / 2 && !stopped.exchange(true)) comlib::parts_of(*session_).stop.request();
    });
    copier().add({big, TM_DRIVE_E});
    copier().begin();
    ASSERT_TRUE(eventually([&] { return !copier().running(); }));
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(e_files(), std::vector<std::string>{});
    copier().add({big, TM_DRIVE_E});
    copier().begin();
    EXPECT_FALSE(copier().running());
    EXPECT_EQ(e_files(), std::vector<std::string>{});
}

TEST_F(CopyTest, CopiesGoToTheDriveOfTheRequest) {
    std::filesystem::create_directory(root_ / "F");
    const std::u16string project = write_small_recording(u"there", 4'000);
    run(u"copydstdrive 5");
    copy_and_wait(u"copysrcfile " + project);
    EXPECT_TRUE(std::filesystem::exists(root_ / "F" / "TamrelData" / "Record" / "there.iqw"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "F" / "TamrelData" / "Record" / "there.wpj"));
    EXPECT_FALSE(std::filesystem::exists(e_folder()));
}

}  // namespace
