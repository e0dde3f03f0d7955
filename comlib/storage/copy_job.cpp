// One copy request: choosing the destination names, copying the sample data in pieces with
// progress, rewriting the project file's line 1, and removing whatever an unfinished copy left.

#include "comlib/storage/copy_job.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "comlib/core/log_status.hpp"
#include "comlib/core/status_codes.hpp"
#include "comlib/files/capture_name.hpp"
#include "comlib/files/file_info.hpp"
#include "comlib/files/file_keys.hpp"
#include "comlib/files/file_names.hpp"
#include "comlib/files/project_header.hpp"
#include "comlib/storage/drives.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/file_ops.hpp"
#include "platform/fs/piece_copy.hpp"
#include "platform/fs/write_behind.hpp"
#include "platform/text/format.hpp"
#include "platform/text/utf.hpp"

namespace comlib {
namespace {

constexpr std::u16string_view kCopyPrefix = u"copy-";
// A copy's names must fit the file records the listings send (99 units and the NUL).
constexpr std::size_t kMaxNameUnits = kFileInfoNameUnits - 1;
constexpr std::size_t kProjectChunkBytes = 1U << 20;
constexpr std::uint32_t kSingleFileProgress = 50;
constexpr std::uint64_t kFlushRangeBytes = std::uint64_t{32} << 20;
// A recording's block queue a quarter full is about half a second of samples the disk owes it.
constexpr double kYieldToRecordingAbove = 0.25;
constexpr unsigned kYieldPauseMs = 20;

CopyOutcome failed(unsigned status, std::u16string text) {
    return {CopyOutcome::Kind::failed, status, std::move(text)};
}

std::u16string describe(const platform::Status& status) { return platform::from_utf8(status.describe()); }

// Puts "copy-" in front of every name while any of them is taken in `folder`. False when the
// names would grow too long for a file record.
bool choose_free_names(const platform::DriveTable& drives, const std::u16string& folder,
                       std::vector<std::u16string>& names) {
    for (;;) {
        bool taken = false;
        for (const std::u16string& name : names) taken = taken || platform::path_taken(drives, folder + name);
        if (!taken) return true;
        for (std::u16string& name : names) {
            name.insert(0, kCopyPrefix);
            if (name.size() > kMaxNameUnits) return false;
        }
    }
}

platform::Result<platform::File> open_path(const platform::DriveTable& drives, const std::u16string& path,
                                           platform::FileMode mode) {
    auto posix = drives.resolve(path);
    if (!posix) return posix.status();
    return platform::File::open(*posix, mode);
}

// Removes what an unfinished copy made. Each path is one this job created.
void remove_partial(const platform::DriveTable& drives, std::initializer_list<const std::u16string*> paths) {
    for (const std::u16string* path : paths) {
        if (platform::Status removed = platform::delete_file(drives, *path); !removed) {
            (void)log_status("copy: removing the unfinished copy", removed, 0);
        }
    }
}

// One report per percent of a sample file, in order, up to 99 (100 is the whole request's).
// A file of under 100 bytes has a step of 0: each piece counts one percent.
class PercentSteps {
public:
    explicit PercentSteps(std::uint64_t size) : step_(size / 100), threshold_(step_) {}

    template <typename Send>
    void advance(std::uint64_t copied, Send&& send) {
        do {
            if (copied <= threshold_ || percent_ >= 99) return;
            threshold_ += step_;
            send(++percent_);
        } while (step_ != 0);
    }

private:
    std::uint64_t step_;
    std::uint64_t threshold_;
    std::uint32_t percent_ = 0;
};

struct DataCopy {
    enum class End { complete, cancelled, failed } end = End::complete;
    platform::Status error;
    bool created = true;  // false: the target could not be made (it may be somebody else's)
};

// Copies all of `from` into the new file `to`, checking for a cancel after every piece. The
// copy is synced to the disk when it completes.
DataCopy copy_data(platform::File& from, const std::string& to_posix, std::uint64_t size, CopyContext& context,
                   std::size_t piece_bytes, bool percent_progress) {
    auto to = platform::File::open(to_posix, platform::FileMode::create_new);
    if (!to) return {DataCopy::End::failed, to.status(), false};
    PercentSteps percents(size);
    platform::WriteBehind behind;
    platform::Status behind_failed;
    if (percent_progress) context.progress(0);
    auto copied = platform::copy_in_pieces(from, *to, piece_bytes, [&](std::uint64_t count, std::size_t) {
        if (percent_progress) percents.advance(count, [&](std::uint32_t p) { context.progress(p); });
        context.after_piece(count, size);
        if (context.recording_backlog()) behind_failed = behind.advance(*to, count);
        // The recording goes first: while its queue is backing up the copy waits, a cancel still
        // answered within a pause.
        while (!context.cancelled() && context.recording_backlog().value_or(0.0) > kYieldToRecordingAbove) {
            context.pause(kYieldPauseMs);
        }
        return context.cancelled() || !behind_failed ? platform::PieceVerdict::stop : platform::PieceVerdict::go_on;
    });
    if (!copied) return {DataCopy::End::failed, copied.status()};
    if (!behind_failed) return {DataCopy::End::failed, behind_failed};
    if (copied->stopped) return {DataCopy::End::cancelled, {}};
    // What the kernel still holds goes to the disk a range at a time, so that a cancel is
    // answered here too; the sync after it has only the file's metadata left to write.
    for (std::uint64_t at = 0; at < copied->copied; at += kFlushRangeBytes) {
        if (context.cancelled()) return {DataCopy::End::cancelled, {}};
        const std::uint64_t end = std::min<std::uint64_t>(copied->copied, at + kFlushRangeBytes);
        if (platform::Status flushed = platform::write_back(*to, at, end); !flushed) {
            return {DataCopy::End::failed, flushed};
        }
    }
    if (platform::Status synced = to->sync(); !synced) return {DataCopy::End::failed, synced};
    if (platform::Status closed = to->close(); !closed) return {DataCopy::End::failed, closed};
    return {};
}

// Line 1 of the copy: the header's values, naming the copied sample file. Written as the recorder
// writes its "\r\n" through the text-mode writer: CR CR LF.
std::u16string project_first_line(const _TmFileInfo_t& header, const std::u16string& sample_name) {
    return platform::format(u"%s,%d,%s,%s,%s,%u,%s,%u,%s,%d,%s,%d\r\r\n", project_key(TM_PROJECT_KEY_VERSION),
                            header.Version, project_key(TM_PROJECT_KEY_IQ_FILE), sample_name,
                            project_key(TM_PROJECT_KEY_IQ_RATE), header.IQRate, project_key(TM_PROJECT_KEY_CENTER),
                            header.CenterFreq, project_key(TM_PROJECT_KEY_TRACKING), header.Tracking,
                            project_key(TM_PROJECT_KEY_AGC), header.AGC);
}

std::string utf16le_bytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// The project file anew: a byte-order mark, the new line 1, then every byte of the source after
// its line 1, unchanged.
platform::Status write_project(platform::File& source, const std::string& to_posix, const std::u16string& first_line,
                               bool& created) {
    auto to = platform::File::open(to_posix, platform::FileMode::create_new);
    created = to.ok();
    if (!to) return to.status();
    const std::string head = "\xFF\xFE" + utf16le_bytes(first_line);
    if (platform::Status s = to->write_all(head.data(), head.size()); !s) return s;
    std::vector<unsigned char> chunk(kProjectChunkBytes);  // even: units never straddle two chunks
    bool in_first_line = true;
    for (;;) {
        auto read = source.read(chunk.data(), chunk.size());
        if (!read) return read.status();
        if (*read == 0) break;
        std::size_t from = 0;
        while (in_first_line && from + 1 < *read) {
            in_first_line = !(chunk[from] == 0x0A && chunk[from + 1] == 0x00);
            from += 2;
        }
        if (in_first_line) continue;
        if (platform::Status s = to->write_all(chunk.data() + from, *read - from); !s) return s;
    }
    if (platform::Status s = to->sync(); !s) return s;
    return to->close();
}

// The failure when drive `letter` has less than `needed` bytes free (or cannot say); nothing
// when there is room.
std::optional<CopyOutcome> lack_of_room(const platform::DriveTable& drives, char16_t letter, std::uint64_t needed) {
    auto space = drives.space(letter);
    if (!space) {
        return failed(status::kIqwFile,
                      platform::format(u"the free space of %c: cannot be read (%s)", letter, describe(space.status())));
    }
    if (space->free_bytes >= needed) return std::nullopt;
    return failed(status::kIqwFile, platform::format(u"not enough space on %c: (%llu MiB free, %llu MiB needed)", letter,
                                                     space->free_bytes >> 20, (needed + (1U << 20) - 1) >> 20));
}

CopyOutcome copy_single_file(const platform::DriveTable& drives, const _TmCopyFileList_t& request,
                             const std::u16string& folder, CopyContext& context, std::size_t piece_bytes) {
    auto source = open_path(drives, request.source, platform::FileMode::read);
    if (!source) return failed(status::kPlayFile, platform::format(u"%s cannot be read (%s)", request.source, describe(source.status())));
    auto size = source->size();
    if (!size) return failed(status::kPlayFile, describe(size.status()));
    std::vector<std::u16string> names = {file_name(request.source)};
    ensure_recording_folders(drives, request.drive);
    if (!choose_free_names(drives, folder, names)) {
        return failed(status::kIqwFile, u"no free name for the copy of " + request.source);
    }
    const char16_t letter = static_cast<char16_t>(u'A' + request.drive);
    if (auto no_room = lack_of_room(drives, letter, *size)) return *no_room;
    const std::u16string target = folder + names[0];
    auto target_posix = drives.resolve(target);
    if (!target_posix) return failed(status::kIqwFile, describe(target_posix.status()));
    context.progress(kSingleFileProgress);
    const DataCopy data = copy_data(*source, *target_posix, *size, context, piece_bytes, false);
    if (data.end == DataCopy::End::complete) return {CopyOutcome::Kind::done, 0, target};
    if (data.created) remove_partial(drives, {&target});
    if (data.end == DataCopy::End::cancelled) return {CopyOutcome::Kind::cancelled, 0, {}};
    return failed(status::kIqwFile, describe(data.error));
}

CopyOutcome copy_project(const platform::DriveTable& drives, const _TmCopyFileList_t& request,
                         const std::u16string& folder, CopyContext& context, std::size_t piece_bytes) {
    // The header reader names the sample file only when it is a bare name of a file that exists
    // in the project's folder. Whether the recording could be played here does not matter.
    _TmFileInfo_t header{};
    (void)parse_project_header(drives, 0, request.source, HeaderRanges{}, header);
    const std::u16string sample_name(file_info_name(header.SampleName));
    if (sample_name.empty()) {
        return failed(status::kPlayFile, request.source + u" is not a recording (no sample file named in its line 1)");
    }
    const std::u16string source_sample = file_folder(request.source) + sample_name;
    if (context.being_recorded(source_sample)) {
        return failed(status::kNotAllowed, source_sample + u" is being recorded");
    }
    auto sample = open_path(drives, source_sample, platform::FileMode::read);
    if (!sample) return failed(status::kPlayFile, platform::format(u"%s cannot be read (%s)", source_sample, describe(sample.status())));
    auto project = open_path(drives, request.source, platform::FileMode::read);
    if (!project) return failed(status::kPlayFile, platform::format(u"%s cannot be read (%s)", request.source, describe(project.status())));
    auto sample_size = sample->size();
    auto project_size = project->size();
    if (!sample_size || !project_size) return failed(status::kPlayFile, request.source + u" cannot be measured");

    ensure_recording_folders(drives, request.drive);
    std::vector<std::u16string> names = {sample_name, file_name(request.source)};
    if (!choose_free_names(drives, folder, names)) {
        return failed(status::kIqwFile, u"no free name for the copy of " + request.source);
    }
    const char16_t letter = static_cast<char16_t>(u'A' + request.drive);
    if (auto no_room = lack_of_room(drives, letter, *sample_size + *project_size)) return *no_room;
    const std::u16string target_sample = folder + names[0];
    const std::u16string target_project = folder + names[1];
    auto sample_posix = drives.resolve(target_sample);
    auto project_posix = drives.resolve(target_project);
    if (!sample_posix || !project_posix) return failed(status::kIqwFile, target_project + u" cannot be made");

    const DataCopy data = copy_data(*sample, *sample_posix, *sample_size, context, piece_bytes, true);
    if (data.end != DataCopy::End::complete) {
        if (data.created) remove_partial(drives, {&target_sample});
        if (data.end == DataCopy::End::cancelled) return {CopyOutcome::Kind::cancelled, 0, {}};
        return failed(status::kIqwFile, describe(data.error));
    }
    if (context.cancelled()) {
        remove_partial(drives, {&target_sample});
        return {CopyOutcome::Kind::cancelled, 0, {}};
    }
    bool project_created = false;
    if (platform::Status written =
            write_project(*project, *project_posix, project_first_line(header, names[0]), project_created);
        !written) {
        remove_partial(drives, {&target_sample});
        if (project_created) remove_partial(drives, {&target_project});
        return failed(status::kWpjFile, describe(written));
    }
    return {CopyOutcome::Kind::done, 0, target_project};
}

}  // namespace

CopyOutcome run_copy_job(const platform::DriveTable& drives, const _TmCopyFileList_t& request,
                         CopyContext& context, std::size_t piece_bytes) {
    if (request.drive > TM_DRIVE_Z) return failed(status::kIqwFile, u"no such destination drive");
    if (context.being_recorded(request.source)) return failed(status::kNotAllowed, request.source + u" is being recorded");
    const char16_t letter = static_cast<char16_t>(u'A' + request.drive);
    if (!drives.present(letter)) return failed(status::kIqwFile, platform::format(u"drive %c: is not present", letter));
    const std::u16string folder = recording_folder(letter);
    const std::u16string extension = lower_extension(request.source);
    if (extension.empty()) return failed(status::kPlayFile, request.source + u" is not a recording");
    if (extension == u"bbr" || extension == u"wev") return copy_single_file(drives, request, folder, context, piece_bytes);
    return copy_project(drives, request, folder, context, piece_bytes);
}

}  // namespace comlib
