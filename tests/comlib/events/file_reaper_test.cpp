// The reaper deletes what it is handed on its own thread: every file gone once it is idle, a
// file already gone no failure, the queue finished when it is destroyed.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "comlib/events/file_reaper.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/text/utf.hpp"
#include "tests/platform/fs/fs_test_support.hpp"

namespace {

using namespace std::chrono_literals;

class FileReaperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.ok());
        std::filesystem::create_directories(root_ / "D/Ring");
        drives_.set_root(root_.path());
    }

    // Makes D:\Ring\NAME with `bytes` bytes; its Windows path.
    std::u16string make(const std::string& name, std::size_t bytes = 4096) {
        std::ofstream(root_ / ("D/Ring/" + name)) << std::string(bytes, 'x');
        return u"D:\\Ring\\" + platform::from_utf8(name);
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(root_ / ("D/Ring/" + name)); }

    fs_test::TempDir root_;
    platform::DriveTable drives_;
};

TEST_F(FileReaperTest, DeletesEveryFileItIsHandedAndIsIdleAfterwards) {
    comlib::FileReaper reaper(drives_);
    EXPECT_TRUE(reaper.wait_idle(0ms)) << "nothing handed over yet";
    for (int i = 0; i < 20; ++i) reaper.delete_later(make("r" + std::to_string(i) + ".iqw", 1 << 20));
    reaper.delete_later(u"D:\\Ring\\never-there.iqw");
    ASSERT_TRUE(reaper.wait_idle(30s));
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(exists("r" + std::to_string(i) + ".iqw")) << i;
    // Later files are taken as well, by the same thread.
    reaper.delete_later(make("later.wpj"));
    ASSERT_TRUE(reaper.wait_idle(30s));
    EXPECT_FALSE(exists("later.wpj"));
}

TEST_F(FileReaperTest, FinishesItsQueueWhenDestroyed) {
    {
        comlib::FileReaper reaper(drives_);
        for (int i = 0; i < 10; ++i) reaper.delete_later(make("q" + std::to_string(i) + ".iqw", 1 << 20));
    }
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(exists("q" + std::to_string(i) + ".iqw")) << i;
}

TEST_F(FileReaperTest, LeavesEverythingButWhatItIsHanded) {
    comlib::FileReaper reaper(drives_);
    make("keep.iqw");
    reaper.delete_later(make("drop.iqw"));
    ASSERT_TRUE(reaper.wait_idle(30s));
    EXPECT_TRUE(exists("keep.iqw"));
    EXPECT_FALSE(exists("drop.iqw"));
}

}  // namespace
