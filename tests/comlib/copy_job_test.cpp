// One copy request on its own, with a context the test controls: how a copy gives way to a
// recording that falls behind, and that a cancel still ends it while it waits.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "comlib/storage/copy_job.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/fs/text_file_writer.hpp"
#include "platform/text/utf.hpp"
#include "tests/platform/fs/fs_test_support.hpp"

namespace {

namespace fs = std::filesystem;

// A recording is running; its queue is as full as `backlog` says after each question.
class ScriptedContext final : public comlib::CopyContext {
public:
    std::function<double(int asked)> backlog = [](int) { return 0.0; };
    int pauses = 0;
    int cancel_after_pauses = -1;  // -1: never
    std::vector<std::uint32_t> percents;

    bool cancelled() const override { return cancel_after_pauses >= 0 && pauses >= cancel_after_pauses; }
    void progress(std::uint32_t percent) override { percents.push_back(percent); }
    bool being_recorded(const std::u16string&) const override { return false; }
    std::optional<double> recording_backlog() const override { return backlog(asked_++); }
    void pause(unsigned) override { ++pauses; }

private:
    mutable int asked_ = 0;
};

class CopyJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        for (const char* drive : {"D", "E"}) fs::create_directories(fs::path(dir_.path()) / drive);
        drives_.set_root(dir_.path());
        const fs::path folder = fs::path(dir_.path()) / "D" / "TamrelData" / "Record";
        fs::create_directories(folder);
        std::ofstream(folder / "r.iqw", std::ios::binary) << std::string(3 * 1'048'576, 'x');
        auto project = platform::TextFileWriter::open((folder / "r.wpj").string());
        ASSERT_TRUE(project.ok());
        ASSERT_TRUE(project->write(u"$Ver,1,IQ FileName,r.iqw,IQ Rate,1000000,Center,1000000,Tracking,1,AGC,0\r\n"));
        ASSERT_TRUE(project->close());
    }

    comlib::CopyOutcome copy(ScriptedContext& context) {
        return comlib::run_copy_job(drives_, {u"D:\\TamrelData\\Record\\r.wpj", TM_DRIVE_E}, context, 1'048'576);
    }

    fs::path e_folder() const { return fs::path(dir_.path()) / "E" / "TamrelData" / "Record"; }

    fs_test::TempDir dir_;
    platform::DriveTable drives_;
};

TEST_F(CopyJobTest, ACopyWaitsWhileTheRecordingsQueueIsBackingUp) {
    ScriptedContext context;
    // Each piece asks twice (write-behind, then the wait): the queue is backed up for the first
    // few questions.
    context.backlog = [](int asked) { return asked < 6 ? 0.9 : 0.1; };
    const comlib::CopyOutcome outcome = copy(context);
    EXPECT_EQ(outcome.kind, comlib::CopyOutcome::Kind::done) << platform::to_utf8(outcome.text);
    EXPECT_GE(context.pauses, 4);
    EXPECT_EQ(fs::file_size(e_folder() / "r.iqw"), 3U * 1'048'576U);
    EXPECT_TRUE(fs::exists(e_folder() / "r.wpj"));
}

TEST_F(CopyJobTest, ACopyThatDoesNotFallBehindNeverWaits) {
    ScriptedContext context;
    context.backlog = [](int) { return 0.25; };  // at the limit, not above it
    EXPECT_EQ(copy(context).kind, comlib::CopyOutcome::Kind::done);
    EXPECT_EQ(context.pauses, 0);
}

TEST_F(CopyJobTest, ACancelEndsACopyThatIsWaitingForTheRecording) {
    ScriptedContext context;
    context.backlog = [](int) { return 1.0; };  // the recording never catches up
    context.cancel_after_pauses = 3;
    EXPECT_EQ(copy(context).kind, comlib::CopyOutcome::Kind::cancelled);
    EXPECT_EQ(context.pauses, 3);
    EXPECT_FALSE(fs::exists(e_folder() / "r.iqw"));
    EXPECT_FALSE(fs::exists(e_folder() / "r.wpj"));
}

}  // namespace
