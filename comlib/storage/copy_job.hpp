#pragma once
// One copy request carried out: a recording copied into the recording folder of the request's
// drive, under names no file there has yet ("copy-" put in front until they are free).
//
//   black-box or event file (".bbr", ".wev", any case)  copied alone; progress 50, then the copy
//   project file (anything else)   its sample file (progress 0, 1, ... one report per percent),
//                                  then the project file with line 1 rewritten to name the copy
//
// What the job guarantees: a copy that does not complete leaves nothing behind on the
// destination (a cancel, a read or write failure, a full disk); a completed copy is synced to
// the disk and is never removed; beside a running recording the copy writes behind and gives way
// whenever the recording falls behind; nothing is written when the destination has too little room
// for the whole recording; a file a recording is writing now is never copied.
//
// Thread-safety: run_copy_job runs on the copy thread; the context's calls come back on it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "comlib/storage/copy_request.hpp"
#include "platform/fs/drive_table.hpp"

namespace comlib {

// How a job ended.
struct CopyOutcome {
    enum class Kind { done, cancelled, failed };
    Kind kind = Kind::done;
    unsigned status = 0;          // failed: the code to report
    std::u16string text;          // done: the copied file's path; failed: why
};

// What a job reports and asks while it runs.
class CopyContext {
public:
    virtual ~CopyContext() = default;
    virtual bool cancelled() const = 0;
    virtual void progress(std::uint32_t percent) = 0;
    // True when a recording is writing the file at `windows_path` now.
    virtual bool being_recorded(const std::u16string& windows_path) const = 0;
    // While a recording runs, how full its block queue is (0 to 1); nothing otherwise. The copy
    // then writes behind (its dirty pages kept small) and waits while the recording's queue is
    // above a quarter full: the recording's writes go first.
    virtual std::optional<double> recording_backlog() const = 0;
    // Waits up to `ms`, less when the session stops.
    virtual void pause(unsigned ms) = 0;
    // After each piece of sample data (tests hold the copy at a chosen point here).
    virtual void after_piece(std::uint64_t copied, std::uint64_t total) { (void)copied, (void)total; }
};

CopyOutcome run_copy_job(const platform::DriveTable& drives, const _TmCopyFileList_t& request,
                         CopyContext& context, std::size_t piece_bytes);

}  // namespace comlib
