#pragma once
// Drives: the record drive as the session sees it — its recording folders, the names the next
// recording gets there, and its size (total, free, used, and the low-space flag that turns a
// record request into a preview). The file copy worker and the copy drive join it here.
//
// Thread-safety: every member may be called from any thread. The sizes and the flag are
// atomics; the capture names and the rename source are guarded by names_mutex_.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/remote/link.hpp"

namespace comlib {

// Creates X:\TamrelData and X:\TamrelData\Record of drive `drive` (0 for A) where missing. A
// folder that cannot be created is not reported here: creating a file there fails later and says
// so.
void ensure_recording_folders(const platform::DriveTable& drives, unsigned drive);

class Drives {
public:
    Drives(const SessionEnv& env, SessionState& state, const HostLines& lines)
        : env_(env), state_(state), lines_(lines) {}

    // Makes the recording folders of `drive` (0 for A) and a fresh name pair there: the drive
    // checked is the drive named.
    void check_drive(unsigned drive);
    // The recording folders of the copy drive.
    void check_copy_drive(unsigned drive);
    // A fresh generated name pair on the record drive, stored as the capture paths.
    void renew_capture_names();
    // Reads the record drive's size into the figures and the static windows.
    void update_size();
    // update_size(), then the figures to the host: total, free and used GB as packet 43/4.
    void report_size(Link& link);

    std::u16string capture_file_path() const;
    std::u16string capture_project_path() const;
    int total_gb() const { return total_gb_.load(); }
    int free_gb() const { return free_gb_.load(); }
    int used_gb() const { return used_gb_.load(); }
    bool low_space() const { return low_space_.load() == 1; }

    // The path "renamesrcfile" stored for the next "renamedstfile".
    void set_rename_source(std::u16string path);
    std::u16string rename_source() const;

private:
    void renew_capture_names_on(unsigned drive);

    const SessionEnv& env_;
    SessionState& state_;
    const HostLines& lines_;
    mutable std::mutex names_mutex_;
    std::u16string capture_file_path_;
    std::u16string capture_project_path_;
    std::u16string rename_source_;
    std::atomic<int> total_gb_{0};
    std::atomic<int> free_gb_{0};
    std::atomic<int> used_gb_{0};
    std::atomic<unsigned> low_space_{0};
};

}  // namespace comlib
