/*
 * Opens the sample files of the recording that plays and feeds the push thread from them.
 * open_project() and open_set() first close whatever was open, then hold one reader, or one reader
 * per set member with a descriptor giving its size. reposition() and position_in_set() choose
 * current_ and index_ and seek inside that file. fill_block() reads from current_ until a block is
 * full, moving on through the set's members or back to the repeat start through wrap_to_start().
 * The byte position shared with the player lives in PlayPosition: push advances as bytes are read,
 * and repeat_start_byte and repeat_end_byte bound every read.
 */
#include "comlib/play/play_files.hpp"

#include <algorithm>

#include "comlib/core/log_status.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/text/format.hpp"

namespace comlib {
namespace {
// Each path of fill_block() that drops a block waits this long first, so the push thread does not
// retry at once.
constexpr unsigned kDeviceErrorPauseMs = 10;

// The path is resolved through the drive table first; a failed resolve returns its status without
// trying to open anything.
platform::Result<platform::SampleReader> open_sample(const platform::DriveTable& drives, const std::u16string& path) {
    auto posix = drives.resolve(path);
    if (!posix) return posix.status();
    return platform::SampleReader::open(*posix);
}
}  // namespace

// Because close() runs first, a failed open leaves no file open and current_ null; the result is
// whatever log_status() returns for the kPlayFile code.
unsigned PlayFiles::open_project(const std::u16string& sample_path) {
    close();
    auto file = open_sample(*env_.drives, sample_path);
    if (!file) {
        lines_.status(u"File Open Error");
        return log_status("play file", file.status(), status::kPlayFile);
    }
    project_ = std::move(*file);
    return 0;
}

// Both vectors grow together, so set_info_[i] always describes set_files_[i].
unsigned PlayFiles::open_set(const std::vector<TmPlayListEntry>& files) {
    close();
    set_files_.reserve(files.size());
    set_info_.reserve(files.size());
    for (const TmPlayListEntry& entry : files) {
        auto file = open_sample(*env_.drives, entry.sample_path);
        if (!file) {
            // A set plays whole or not at all: the files opened so far are closed again.
            close();
            return log_status("set member", file.status(), status::kPlayFile);
        }
        // The size on disk now, not the one listed at opening: the positions must match what
        // the reads will find.
        auto size = file->size();
        // A size that cannot be read is recorded as 0, so position_in_set() gives that member no
        // bytes.
        set_info_.push_back({file->native_handle(), size ? *size : 0});
        set_files_.push_back(std::move(*file));
    }
    return 0;
}

// current_ is cleared first because it can point into set_files_, which clear() destroys.
void PlayFiles::close() {
    current_ = nullptr;
    index_ = 0;
    if (project_.is_open()) (void)project_.close();
    for (platform::SampleReader& file : set_files_) {
        if (file.is_open()) (void)file.close();
    }
    set_files_.clear();
    set_info_.clear();
}

void PlayFiles::reposition(std::uint64_t position) {
    if (kind_ == TM_FILE_KIND_PROJECT) {
        current_ = project_.is_open() ? &project_ : nullptr;
        index_ = 0;
        if (current_ != nullptr) (void)current_->seek(static_cast<std::int64_t>(position));
        return;
    }
    position_in_set(position);
}

// Example with sizes 100 and 200: for position 150, the first end (100) is not past it, so before
// becomes 100; the second end (300) is, giving index 1 and offset 50. A position at or past the
// total leaves index 0 and offset 0.
unsigned PlayFiles::position_in_set(std::uint64_t position) {
    std::size_t index = 0;
    std::uint64_t offset = 0;
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < set_info_.size(); ++i) {
        const std::uint64_t end = before + set_info_[i].SampleSize;
        if (end > position) {
            index = i;
            offset = position - before;
            break;
        }
        before = end;
    }
    // The file in which the repeat range ends, and how far its end lies beyond the range's end.
    const std::uint64_t repeat_end = position_.repeat_end_byte.load();
    std::size_t end_index = set_info_.empty() ? 0 : set_info_.size() - 1;
    std::uint64_t cumulative = 0;
    std::uint64_t end_of_end_file = 0;
    // Example with the same sizes and repeat_end 250: cumulative 100 < 250, then 300 >= 250,
    // giving end_index 1, end_of_end_file 300 and beyond 50. A repeat_end past the total keeps the
    // last file and gives beyond 0.
    for (std::size_t i = 0; i < set_info_.size(); ++i) {
        cumulative += set_info_[i].SampleSize;
        end_of_end_file = cumulative;
        if (cumulative >= repeat_end) {
            end_index = i;
            break;
        }
    }
    const std::uint64_t beyond = end_of_end_file >= repeat_end ? end_of_end_file - repeat_end : 0;
    lines_.status(platform::format(u"u4_CurrPlayIdx:%u", static_cast<unsigned>(index)));
    lines_.status(platform::format(u"s8_PlayidxFileStartPoSition:%I64d", static_cast<long long>(offset)));
    lines_.status(platform::format(u"u4_EndPlayIdx:%u", static_cast<unsigned>(end_index)));
    lines_.status(platform::format(u"s8_PlayIdxFileEndPoSition:%I64d",
                                   static_cast<long long>(beyond != 0 ? beyond : end_of_end_file)));
    index_ = index;
    // An empty set or an unopened member leaves current_ null; fill_block() then reads 0 bytes
    // from it.
    current_ = index < set_files_.size() && set_files_[index].is_open() ? &set_files_[index] : nullptr;
    if (current_ != nullptr) (void)current_->seek(static_cast<std::int64_t>(offset));
    return 0;
}

// A null destination or an index past the set returns kRefused and writes nothing.
unsigned PlayFiles::info(_TmMultiplePlayFileInfo_t* destination, unsigned index) const {
    if (destination == nullptr || index >= set_info_.size()) return status::kRefused;
    *destination = set_info_[index];
    return 0;
}

// push is stored before the reposition, so the counter and the file's read position agree again.
void PlayFiles::wrap_to_start() {
    const std::uint64_t start = position_.repeat_start_byte.load();
    position_.push.store(start);
    reposition(start);
}

bool PlayFiles::fill_block(std::uint8_t* block) {
    constexpr std::size_t kBlockBytes = Engine::kBlockBytes;
    const bool set = kind_ == TM_FILE_KIND_BLACK_BOX || kind_ == TM_FILE_KIND_EVENT;
    std::size_t filled = 0;
    // A block never holds more than kBlockBytes, so this start value cannot equal any filled
    // count, and the first wrap always goes ahead.
    std::size_t filled_at_last_wrap = kBlockBytes + 1;
    // Back to the start of the repeat range; false when the range gave nothing since the last
    // wrap (an empty or unreadable recording), so the thread cannot spin on it.
    auto wrap = [&]() {
        // Trailing bytes beyond a multiple of 4 are dropped, and the range's start overwrites them
        // (1030 becomes 1028).
        filled &= ~std::size_t{3};
        if (filled == filled_at_last_wrap) return false;
        filled_at_last_wrap = filled;
        wrap_to_start();
        lines_.status(u"File repeat");
        return true;
    };
    while (filled < kBlockBytes) {
        // A stopped engine drops the partly filled block.
        if (!engine_.running()) return false;
        const std::uint64_t end = position_.repeat_end_byte.load();
        std::uint64_t push = position_.push.load();
        if (push >= end) {
            if (!wrap()) {
                engine_.wait(kDeviceErrorPauseMs);
                return false;
            }
            continue;
        }
        // Example: 4096 bytes of room with end - push = 1000 asks for 1000, so the read stops
        // exactly at the repeat end.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes - filled, end - push));
        std::size_t got = 0;
        if (current_ != nullptr) {
            // A read error counts as the end of the file.
            if (auto n = current_->read(block + filled, want)) got = *n;
        }
        push += got;
        filled += got;
        position_.push.store(push);
        // A short read means the current file ended before the repeat end.
        if (got == want) continue;
        // The file ended before the recording says it should.
        if (set) {
            // The next member is read from its start, because set members follow one another in
            // the recording.
            if (index_ + 1 < set_files_.size()) {
                ++index_;
                current_ = &set_files_[index_];
                (void)current_->seek(0);
                lines_.status(u"Next BBR");
                continue;
            }
            lines_.status(u"Error BBR Curr Play Idx");
            // The last member ended too early: push goes back to the range's start and this block
            // is dropped.
            wrap_to_start();
            engine_.wait(kDeviceErrorPauseMs);
            return false;
        }
        // A project file that ended too early wraps like a read that reached the repeat end.
        if (!wrap()) {
            engine_.wait(kDeviceErrorPauseMs);
            return false;
        }
    }
    return true;
}

}  // namespace comlib
