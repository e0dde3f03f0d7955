#pragma once
// BlackBoxRing: the black-box recorder's ring of file control records — N equally long ring
// files linked into a ring, their states, which file is being recorded, how many files are not
// yet promised to an event, and the events that wait for their last file to complete.
//
// An event at file e (TmReceiveEvent) promises a group of K consecutive files around e: h = K/2
// before it (fewer when the ring has no more recorded history; the group then reaches further
// forward) and the rest after it. The group's last file is marked "closes"; when the recording
// completes that file, take_group() cuts the group out of the ring for good and the recording
// goes on in the file after it.
//
// Compared with the ring's first design, an event is refused (kRefused) when:
//   - no ring exists, or the file index is outside it, or the file is already kept;
//   - fewer than K + 1 files are not yet promised;
//   - the group would share a file with another pending group (before or after it);
//   - the file being recorded lies outside the span from e to the group's last file: the event's
//     file has not been recorded yet, or the group's last file is already complete and would
//     only be reached on the next lap, when its contents are no longer those of the event.
// Each pending event keeps its own mark (file, position, mask), not one record shared by all.
//
// Thread-safety: every member takes mutex_. The console thread (events, accessors) and the pop
// thread (state changes, file switching, taking groups) both come here. The records handed out
// by record()/next()/prev() are the ring's own: read their fields only while no recording runs
// (the exported accessors' callers), or through the copying members.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "comlib/blackbox/black_box_types.hpp"

namespace comlib {

// A saved group: the event's number, its mark, and the files kept, oldest first.
struct SavedGroup {
    std::int32_t event_number = 0;
    std::int32_t keep_count = 0;
    EventMark mark;
    std::vector<std::int32_t> files;
    std::int32_t before = -1;  // the file before the group, where the ring now continues
};

class BlackBoxRing {
public:
    static constexpr std::int32_t kMaxFiles = 10'000;

    // Forgets the ring and every count (the setting stays).
    void clear();
    // A fresh ring of `files` records, all free, linked 0 → 1 → ... → N-1 → 0; every path empty.
    void build(std::int32_t files);
    bool exists() const;
    std::int32_t size() const;
    std::int32_t available() const;

    // ---- Records (null outside the array). next(-1) is the first record.
    _TmBlackBoxFileInfo_t* record(std::int32_t index);
    _TmBlackBoxFileInfo_t* next(std::int32_t index);
    _TmBlackBoxFileInfo_t* prev(std::int32_t index);
    void set_paths(std::int32_t index, const std::u16string& sample, const std::u16string& project);
    std::u16string sample_path(std::int32_t index) const;
    std::u16string project_path(std::int32_t index) const;
    void set_state(_TmBlackBoxFileInfo_t* record, TmBlackBoxFileType_e state);
    std::optional<TmBlackBoxFileType_e> state(std::int32_t index) const;
    // The index of the record after `index` in the ring (the first for -1); -1 when none.
    std::int32_t next_index(std::int32_t index) const;
    // Marks the file being recorded, and its open files for the accessors' callers.
    void set_recording(std::int32_t index, std::intptr_t sample_file, const void* project_stream);
    std::int32_t recording() const;

    // ---- Events.
    // Accepts an event at file `mark.file_index` for `keep` files: 0, or kRefused.
    unsigned receive_event(const EventMark& mark, std::int32_t keep);
    // The group that closes at `last` (a record in state "closes"), as it would be saved: the
    // files oldest first and the file before them. Nothing changes. Empty when `last` closes no
    // group or the group cannot be walked.
    std::optional<SavedGroup> pending_group(std::int32_t last, std::int32_t keep) const;
    // Keeps the group: its files become "kept" and leave the ring, the file before it becomes
    // free and the ring continues from it to the file after the group, where the recording goes
    // on (next_index(group.before)). The event counter counts it.
    SavedGroup keep_group(SavedGroup group);
    // The event that closes at `last` is given up: `last` becomes recorded again and its files
    // return to the ring's available count.
    void cancel_event(std::int32_t last, std::int32_t keep);
    std::int32_t events_saved() const;
    std::optional<SavedGroup> saved(std::int32_t event_number) const;

private:
    bool valid(std::int32_t index) const { return index >= 0 && index < static_cast<std::int32_t>(records_.size()); }
    std::int32_t index_of(const _TmBlackBoxFileInfo_t* record) const;

    mutable std::mutex mutex_;
    std::vector<_TmBlackBoxFileInfo_t> records_;
    std::vector<EventMark> marks_;  // the pending event of each record in state "closes"
    std::vector<SavedGroup> saved_;
    std::int32_t available_ = 0;
    std::int32_t recording_ = -1;
};

}  // namespace comlib
