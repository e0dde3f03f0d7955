// The staged file writer on its own: pieces of any size and alignment, through both stages and
// the writer thread, end up in the file exactly, in order; a second file after the first.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "comlib/stream/staged_file_writer.hpp"
#include "platform/fs/aligned_buffer.hpp"

namespace {

using comlib::StagedFileWriter;

class StagedFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tamrel-stagedwriter-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        auto source = platform::AlignedBuffer::allocate(kSourceBytes);
        ASSERT_TRUE(source.ok());
        source_ = std::move(*source);
        auto* bytes = reinterpret_cast<std::uint8_t*>(source_.data());
        for (std::size_t i = 0; i < kSourceBytes; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 4096);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const std::uint8_t* source() const { return reinterpret_cast<const std::uint8_t*>(source_.data()); }
    static std::vector<std::uint8_t> read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static constexpr std::size_t kSourceBytes = 11 * StagedFileWriter::kStageBytes / 2;  // 5.5 stages
    std::filesystem::path root_;
    platform::AlignedBuffer source_;
};

TEST_F(StagedFileWriterTest, PiecesOfAnySizeLandInOrderAndTheFileEndsAtTheLastByte) {
    StagedFileWriter writer;
    ASSERT_TRUE(writer.reserve("tm-test-write"));
    // Aligned whole blocks first (written directly), then a cut at a sample, then pieces that
    // need the stages: odd sizes, whole blocks at an odd file offset, one larger than a stage.
    const std::vector<std::size_t> pieces = {1 << 20, 1 << 20, 123'456, (1 << 20) - 123'456, 1 << 20, 4, 4092,
                                             StagedFileWriter::kStageBytes + 12, 777, 3 << 20};
    std::size_t offset = 0;
    ASSERT_TRUE(writer.open((root_ / "a.iqw").string()));
    for (std::size_t piece : pieces) {
        ASSERT_LE(offset + piece, kSourceBytes);
        ASSERT_TRUE(writer.write(source() + offset, piece));
        offset += piece;
    }
    ASSERT_TRUE(writer.close(platform::CloseSync::no_sync));
    const std::vector<std::uint8_t> written = read(root_ / "a.iqw");
    ASSERT_EQ(written.size(), offset);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), source())) << "the file differs from what was written";

    // The next file starts empty and takes the rest.
    ASSERT_TRUE(writer.open((root_ / "b.iqw").string()));
    ASSERT_TRUE(writer.write(source() + offset, kSourceBytes - offset));
    ASSERT_TRUE(writer.close(platform::CloseSync::sync));
    const std::vector<std::uint8_t> rest = read(root_ / "b.iqw");
    ASSERT_EQ(rest.size(), kSourceBytes - offset);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), source() + offset));
}

TEST_F(StagedFileWriterTest, AFileThatCannotBeMadeIsAnErrorAndTheWriterStaysUsable) {
    StagedFileWriter writer;
    ASSERT_TRUE(writer.reserve("tm-test-write"));
    std::filesystem::create_directory(root_ / "dir.iqw");
    EXPECT_FALSE(writer.open((root_ / "dir.iqw").string()));
    ASSERT_TRUE(writer.open((root_ / "c.iqw").string()));
    ASSERT_TRUE(writer.write(source() + 3, 1000));
    ASSERT_TRUE(writer.close(platform::CloseSync::no_sync));
    EXPECT_EQ(read(root_ / "c.iqw"), std::vector<std::uint8_t>(source() + 3, source() + 1003));
}

}  // namespace
