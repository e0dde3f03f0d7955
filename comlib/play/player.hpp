#pragma once
// Player: the recording selected for play and its playing. Opening a project file, black-box
// set or event set reads its description, makes it the selection, fills its gain and power
// tables, sets the play hardware to it and shows the host the first spectrum and the gain log.
// Playing opens its sample files (PlayFiles) and runs play's data path (PlaySource, PlayOutput)
// on the engine; halt, relaunch, seek and the repeat range move it while it plays.
//
// Nothing of the previous selection changes until a new description has been read whole: a file
// that is refused leaves the description, paths, tables and set list as they were.
//
// A play run goes from start() to finish(): start() begins it in the engine's run ledger and
// finish() ends it and sends the host the run-losses notice; halt() and relaunch_at() stop and
// start the data threads within the run.
//
// Thread-safety: opening, the gain tables and the log run on the console thread while nothing
// plays (the commands check the run status). start(), finish(), halt(), relaunch_at(), seek()
// and set_repeat() are for callers that hold the mode controller's lock. The data threads read
// the tables and move the positions (PlayPosition, atomics). The paths are guarded by
// paths_mutex_; the tables are replaced under tables_mutex_, which recorded_gain() takes for the
// player-remote API thread; every other word is an atomic.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/files/file_info.hpp"
#include "comlib/files/play_list.hpp"
#include "comlib/play/play_files.hpp"
#include "comlib/play/play_position.hpp"
#include "comlib/play/play_stream.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/stream/engine.hpp"

namespace comlib {

class Player {
public:
    // Which command opens: its acknowledgement row and its way of setting the play hardware.
    enum class Opener { play_file, play_file_ex, second };

    Player(const SessionEnv& env, SessionState& state, const HostLines& lines, Link& link, Engine& engine);

    // ---- Opening (console thread, nothing playing).
    // Opens a project file, black-box set or event set (`kind`, _TmFileKind_e) for play.
    unsigned open(Opener opener, const std::u16string& path, int kind);
    // Makes `description` the selection: play settings, positions, windows.
    unsigned select(const _TmFileInfo_t* description);
    // Both gain tables from the selected project file; `send_log` also sends its recorded lines.
    unsigned gains_from_project(const std::u16string& project_path, bool send_log, double& max_power,
                                unsigned& max_position);
    // Both gain tables from the files of the black-box or event set just read.
    unsigned gains_from_set(int kind, double& max_power, unsigned& max_position);
    unsigned send_first_spectrum(const std::u16string& sample_path);
    // The gain log, one page of 60 lines a request.
    void log_request_project(const std::u16string& project_path);
    void log_request_set(int kind);
    // Both gain tables with room for `entries` + 10 entries, zero-filled; 0, or 4096 when the
    // count is beyond what a recording can hold.
    unsigned alloc_gain_tables(unsigned entries);
    void free_gain_tables();
    // The recorded gain of gain-table entry `index` (any thread): whether a table is there, and
    // the entry when the table holds it.
    struct GainEntry {
        bool table = false;
        bool present = false;
        float gain_db = 0.0F;
    };
    GainEntry recorded_gain(std::size_t index) const;
    unsigned set_file_info(_TmMultiplePlayFileInfo_t* destination, unsigned index) const {
        return files_.info(destination, index);
    }
    void send_full_path(const std::u16string& path) const;
    unsigned set_log_gain(float gain_db) const;

    // ---- Playing (the mode controller's lock held).
    unsigned start(const BoardPort& board);
    // The sample files of the selection opened and positioned at the elapsed seconds.
    unsigned open_project_files(const std::u16string& sample_path);
    unsigned open_set_files(int kind);
    unsigned position_in_set(std::uint64_t position) { return files_.position_in_set(position); }
    // The stop sequence; the data threads have ended. Ends the run (the run-losses notice).
    unsigned finish(const BoardPort& board);
    // Play's data threads at the present positions; false when they could not start.
    bool launch(const BoardPort& board);
    // A seek or repeat change while play runs: the data threads are stopped and the board's
    // play DMA with them (halt), then play goes on from byte `position` (relaunch). halt() is
    // false when a data thread did not end (the engine's bounded stop): nothing was changed,
    // and the caller must leave the positions and the files alone.
    bool halt(const BoardPort& board);
    void relaunch_at(const BoardPort& board, std::uint64_t position);
    // Both positions set to byte `position` and the project's sample file seeked there (HD Radio).
    void move_project_to(std::uint64_t position) {
        position_.set_both(position);
        files_.seek_project(position);
    }
    // Both positions from the elapsed seconds, and the push side moved there.
    void position_at_elapsed();
    // Moves play to whole second `seconds`: while play runs the threads are stopped, the
    // positions set and the threads started again; while paused or idle only the elapsed
    // seconds change (the positions follow at resume or start). 0, 6918 in any other mode, or
    // 4096 when the running threads did not stop.
    unsigned seek(const BoardPort& board, std::uint32_t seconds);
    // The repeat range in whole seconds (checked by the caller); play that runs is moved to it.
    // 0, or 4096 (nothing changed) when the running threads did not stop.
    unsigned set_repeat(const BoardPort& board, std::uint32_t first, std::uint32_t last);
    // After a play-rate change: the recording's length in seconds, the repeat range (cut at the
    // new length) and its bytes, and the position follow the new rate.
    void follow_rate_change(const BoardPort& board, bool playing);
    std::uint64_t bytes_per_second() const;

    // ---- What the selection and play hold (any thread).
    _TmFileInfo_t info() const;
    std::u16string sample_path() const;
    // The sample files play reads, in order: the project file's one, or each member of a set.
    std::vector<std::u16string> sample_paths() const;
    std::u16string project_path() const;
    std::u16string file_path() const;
    // Forgets the path "playfile" shows (the session's defaults).
    void forget_file_path();
    int kind() const { return kind_.load(); }
    PlayPosition& position() { return position_; }
    const PlayPosition& position() const { return position_; }
    const PlayFiles& files() const { return files_; }
    // The recorded gain at the play position, and the follower's copy of what it applied.
    std::atomic<float> file_gain_db{0.0F};
    std::atomic<float> last_file_gain{0.0F};
    bool recorded_with_agc() const { return agc_.load() == 1; }
    // The play gain range last reported, 0.1 dB.
    std::int32_t gain_range_max() const { return gain_range_max_.load(); }
    std::int32_t gain_range_min() const { return gain_range_min_.load(); }
    std::uint32_t log_position() const { return log_position_.load(); }
    // The second generation's play offset gains, read when the device opens.
    std::atomic<short> offset_gain{0};
    std::atomic<short> offset_gain_work{0};
    std::atomic<short> offset_gain_dac{0};
    std::atomic<unsigned> hd_radio_block_selector{0};

private:
    // The row whose acknowledgement an opener sends: the command that called it.
    static TM_CMD_ID_e open_row(Opener opener);
    // Both gain tables from the gain lines of `projects` read one after another, at most one
    // line more than the selected recording's seconds; the loudest second by its TIME field, or
    // by its count of lines across the files (`position_by_count`, for sets).
    unsigned fill_gain_tables(const std::vector<std::u16string>& projects, bool position_by_count,
                              double& max_power, unsigned& max_position);
    unsigned set_play_hardware(Opener opener, double max_power, unsigned max_position);
    void put_gain_tables(std::vector<float> gain, std::vector<float> power);
    const std::vector<TmPlayListEntry>& set_list(int kind) const;

    // The gain log (play_log.cpp).
    struct LogPage {
        std::uint32_t start = 0;      // gain lines sent by earlier pages
        std::uint32_t position = 0;   // gain lines sent, this page included
        std::uint32_t gain_seen = 0;  // gain lines walked, across the files of a set
        unsigned sent = 0;            // lines sent by this page
        bool skip_gps = false;        // the sentence after gain line `start` was sent already
        bool last_was_gps = false;
    };
    void send_log_line(const std::u16string& line, bool gain);
    void send_recorded_lines(const std::u16string& project_path, std::size_t gain_limit);
    LogPage begin_log_page() const;
    bool page_log_file(const std::u16string& project_path, LogPage& page, bool renumber);
    void finish_log_page(const LogPage& page);

    const SessionEnv& env_;
    SessionState& state_;
    const HostLines& lines_;
    Link& link_;
    Engine& engine_;

    mutable std::mutex paths_mutex_;
    std::u16string sample_path_;   // what play reads
    std::u16string project_path_;  // its project file (a set's own file)
    std::u16string file_path_;     // the path "playfile" shows
    std::vector<std::u16string> sample_paths_;  // the files play reads, in order
    _TmFileInfo_t info_{};         // written by the openers while idle
    std::atomic<int> kind_{TM_FILE_KIND_PROJECT};
    std::atomic<unsigned> agc_{0};
    mutable std::mutex tables_mutex_;  // guards replacing the two tables and recorded_gain()
    std::vector<float> gain_table_;
    std::vector<float> power_table_;
    std::atomic<std::int32_t> gain_range_max_{300};
    std::atomic<std::int32_t> gain_range_min_{-300};
    std::atomic<std::uint32_t> log_position_{0};
    std::atomic<bool> log_gps_sent_{false};

    PlayPosition position_;
    PlayFiles files_;
    PlaySource source_;
    PlayOutput output_;
};

}  // namespace comlib
