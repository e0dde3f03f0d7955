#pragma once
// PlayFiles: the sample files of the recording that plays, held open while it plays — one for a
// project file, one per file for a black-box or event set — and the push side's reading of them.
// A block is always filled whole: at the end of the repeat range the rest of the block comes
// from the range's start ("File repeat"), and a file of a set that ends continues in the next
// file ("Next BBR"). Reads never go past the repeat end, so nothing outside the range is played
// and no arithmetic can reach outside the block.
//
// Thread-safety: opening, closing and repositioning are for the player while no data thread
// runs; fill_block() runs on the push thread. The set's descriptors (info()) are written only
// while opening.

#include <cstdint>
#include <vector>

#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/types.hpp"
#include "comlib/files/file_info.hpp"
#include "comlib/files/play_list.hpp"
#include "comlib/play/play_position.hpp"
#include "comlib/stream/engine.hpp"
#include "platform/fs/sample_reader.hpp"

namespace comlib {

class PlayFiles {
public:
    PlayFiles(const SessionEnv& env, const HostLines& lines, Engine& engine, PlayPosition& position)
        : env_(env), lines_(lines), engine_(engine), position_(position) {}

    // The kind of recording (a _TmFileKind_e) the next opening and repositioning are for.
    void set_kind(int kind) { kind_ = kind; }
    int kind() const { return kind_; }
    // Opens the project's sample file: 0, or 6912 ("File Open Error") when it cannot be read.
    unsigned open_project(const std::u16string& sample_path);
    // Opens every file of a set, or none: 0, or 6912.
    unsigned open_set(const std::vector<TmPlayListEntry>& files);
    void close();
    // Where the next read of the push side starts in its current file; ~0 when none is open.
    std::uint64_t read_position() const { return current_ != nullptr ? current_->tell() : ~0ULL; }

    // Moves the push side to byte `position` of the recording.
    void reposition(std::uint64_t position);
    // Seeks the project's sample file, when it is open, to `position` (HD Radio vectors).
    void seek_project(std::uint64_t position) {
        if (project_.is_open()) (void)project_.seek(static_cast<std::int64_t>(position));
    }
    // The file of the set that holds byte `position`, with the set's position lines.
    unsigned position_in_set(std::uint64_t position);
    unsigned info(_TmMultiplePlayFileInfo_t* destination, unsigned index) const;

    // The push thread: fills one block whole; false when the block is to be dropped.
    bool fill_block(std::uint8_t* block);

private:
    // Back to the start of the repeat range.
    void wrap_to_start();

    const SessionEnv& env_;
    const HostLines& lines_;
    Engine& engine_;
    PlayPosition& position_;
    int kind_ = TM_FILE_KIND_PROJECT;
    platform::SampleReader project_;
    std::vector<platform::SampleReader> set_files_;          // a set's files, in set order
    std::vector<_TmMultiplePlayFileInfo_t> set_info_;        // their descriptors and sizes
    platform::SampleReader* current_ = nullptr;  // the file the push thread reads
    std::size_t index_ = 0;                      // index of that file in a set
};

}  // namespace comlib
