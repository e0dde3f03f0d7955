/*
 * Tests a piece-by-piece file copy and a write-behind helper on real temporary files. run_copy
 * opens a source for reading and creates a new target, then hands both to copy_in_pieces with a
 * callback that records the running copied count after each piece and asks to stop once that count
 * reaches a threshold; a failed open becomes the result. The copy tests compare the target with
 * the source byte for byte and check the recorded counts, a caller's stop, an empty source and
 * writes refused by a size limit. The write-behind test writes in 64 KiB blocks and advances the
 * helper after each block.
 */
#include "platform/fs/piece_copy.hpp"
#include "platform/fs/write_behind.hpp"

#include "fs_test_support.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace {

using platform::File;
using platform::FileMode;
using platform::PieceVerdict;

// Each byte mixes its index with its 4096-byte block number, so a piece written at the wrong
// offset or written twice changes the comparison; for example i = 4097 gives (536707 + 1) & 0xFF =
// 132.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    return bytes;
}

struct Copy {
    std::vector<std::uint64_t> counts;  // the copied count after each piece
    // Overwritten on every path through run_copy, either by an open failure or by the copy's own
    // result.
    platform::Result<platform::PieceCopyResult> result{platform::PieceCopyResult{}};
};

// The default stop_at is the largest 64-bit value, so the callback never asks to stop unless a
// threshold is given.
Copy run_copy(const std::string& from, const std::string& to, std::size_t piece, std::uint64_t stop_at = ~0ULL) {
    Copy c;
    auto source = File::open(from, FileMode::read);
    auto target = File::open(to, FileMode::create_new);
    if (!source || !target) {
        // Only one status can be reported: the source's when the source failed, otherwise the
        // target's.
        c.result = source ? target.status() : source.status();
        return c;
    }
    c.result = platform::copy_in_pieces(*source, *target, piece, [&](std::uint64_t copied, std::size_t) {
        c.counts.push_back(copied);
        // The verdict tests the running total, so with 1024-byte pieces and stop_at 3072 the third
        // call (copied 3072) returns stop.
        return copied >= stop_at ? PieceVerdict::stop : PieceVerdict::go_on;
    });
    return c;
}

// The same on one file system and across two (where the kernel refuses the direct copy and the
// bytes go through the buffer).
TEST(PieceCopy, CopiesEveryByteInPiecesAndReportsTheEndAsAnEmptyPiece) {
    fs_test::TempDir disk;
    // /dev/shm gives a second file system; when it cannot be made, only the same-disk target is
    // tried.
    fs_test::TempDir memory("/dev/shm");
    ASSERT_TRUE(disk.ok());
    // 41083 bytes: ten whole 4096-byte pieces and a 123-byte tail.
    const std::string bytes = pattern(10 * 4096 + 123);
    fs_test::write_bytes(disk / "src", bytes);
    std::vector<std::string> targets = {disk / "same"};
    if (memory.ok()) targets.push_back(memory / "other");
    for (const std::string& target : targets) {
        const Copy c = run_copy(disk / "src", target, 4096);
        ASSERT_TRUE(c.result) << target << ": " << c.result.status().describe();
        EXPECT_EQ(c.result->copied, bytes.size()) << target;
        EXPECT_FALSE(c.result->stopped) << target;
        EXPECT_EQ(fs_test::read_bytes(target), bytes) << target;
        // The empty read repeats the final total, which is why counts[10] and counts[11] are
        // equal.
        ASSERT_EQ(c.counts.size(), 12U) << target;  // 10 whole pieces, the tail, the empty read
        EXPECT_EQ(c.counts[0], 4096U) << target;
        EXPECT_EQ(c.counts[10], bytes.size()) << target;
        EXPECT_EQ(c.counts[11], bytes.size()) << target;
    }
}

TEST(PieceCopy, StopsAfterThePieceTheCallerRefuses) {
    fs_test::TempDir disk;
    fs_test::write_bytes(disk / "src", pattern(8 * 1024));
    const Copy c = run_copy(disk / "src", disk / "dst", 1024, 3 * 1024);
    ASSERT_TRUE(c.result) << c.result.status().describe();
    EXPECT_TRUE(c.result->stopped);
    EXPECT_EQ(c.result->copied, 3U * 1024U);
    // The target holds only the pieces copied up to and including the refused one.
    EXPECT_EQ(fs_test::read_bytes(disk / "dst").size(), 3U * 1024U);
}

TEST(PieceCopy, AnEmptyFileIsOneEmptyPiece) {
    fs_test::TempDir disk;
    fs_test::write_bytes(disk / "src", "");
    const Copy c = run_copy(disk / "src", disk / "dst", 4096);
    ASSERT_TRUE(c.result);
    // Even with no bytes, the callback is called exactly once, with a count of 0.
    EXPECT_EQ(c.counts, std::vector<std::uint64_t>{0});
}

// A file-size limit makes the disk refuse writes part way, as a full disk would.
TEST(PieceCopy, AWriteTheDiskRefusesIsAnError) {
    fs_test::TempDir disk;
    fs_test::write_bytes(disk / "src", pattern(64 * 1024));
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored so that writing past the limit fails with an error instead of ending the
    // test process.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // 16 KiB lets the first four 4096-byte pieces through and refuses the rest of the 64 KiB
    // source.
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Copy c = run_copy(disk / "src", disk / "dst", 4096);
    // The old limit and handler are restored before the result is checked, because a failing
    // ASSERT returns at once and would leave them in place.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, previous);
    ASSERT_FALSE(c.result);
    // The error's description has to name the target path.
    EXPECT_NE(c.result.status().describe().find("dst"), std::string::npos) << c.result.status().describe();
}

}  // namespace

namespace {

// Writing behind changes nothing of what the file holds, whatever the window, and refuses
// nothing a regular file accepts.
TEST(WriteBehind, LeavesTheFileAsWrittenForAnyWindow) {
    fs_test::TempDir disk;
    const std::string bytes = pattern(3 * 65536 + 77);
    // Windows of zero, one page and 1 MiB.
    for (const std::uint64_t window : {std::uint64_t{0}, std::uint64_t{4096}, std::uint64_t{1} << 20}) {
        const std::string path = disk / ("w" + std::to_string(window));
        auto file = File::open(path, FileMode::create_new);
        ASSERT_TRUE(file) << file.status().describe();
        platform::WriteBehind behind(window);
        for (std::size_t at = 0; at < bytes.size(); at += 65536) {
            // The last block is the 77-byte remainder.
            const std::size_t n = std::min<std::size_t>(65536, bytes.size() - at);
            ASSERT_TRUE(file->write_all(bytes.data() + at, n));
            // advance is given the end offset of everything written so far.
            const platform::Status advanced = behind.advance(*file, at + n);
            ASSERT_TRUE(advanced) << advanced.describe();
        }
        ASSERT_TRUE(file->close());
        EXPECT_EQ(fs_test::read_bytes(path), bytes) << window;
    }
}

}  // namespace
