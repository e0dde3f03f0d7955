/*
 * Keeps the ring of file control records in a vector whose entries link through Prev/Next
 * pointers, so once a group is cut out the ring's order no longer follows index order. Every
 * public member locks mutex_, while the private helpers valid and index_of take no lock and run
 * only under a caller's lock. An event moves through receive_event, which marks the group's last
 * file "closes" and reserves its files. pending_group then reads the group without changing
 * anything. Last comes either keep_group, which unlinks the group and records it as saved, or
 * cancel_event, which undoes the reservation.
 */
#include "comlib/blackbox/black_box_ring.hpp"

#include <algorithm>

#include "comlib/core/status_codes.hpp"

namespace comlib {
namespace {

// Copies at most 259 units and zero-fills the rest, so the 260-unit buffer always ends in a null
// and a longer path is cut short.
void copy_path(char16_t (&to)[260], const std::u16string& from) {
    const std::size_t units = std::min<std::size_t>(from.size(), 259);
    std::copy_n(from.data(), units, to);
    std::fill(to + units, to + 260, u'\0');
}

std::u16string path_text(const char16_t (&path)[260]) { return std::u16string(path); }

}  // namespace

void BlackBoxRing::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
    marks_.clear();
    saved_.clear();
    available_ = 0;
    recording_ = -1;
}

void BlackBoxRing::build(std::int32_t files) {
    std::lock_guard lock(mutex_);
    // The count is clamped to 0..kMaxFiles, so a negative request builds an empty ring.
    records_.assign(static_cast<std::size_t>(std::clamp(files, 0, kMaxFiles)), _TmBlackBoxFileInfo_t{});
    marks_.assign(records_.size(), EventMark{});
    saved_.clear();
    const auto n = static_cast<std::int32_t>(records_.size());
    // The links point into records_ itself, so they are set only after assign has sized the vector
    // and stay valid until the next build or clear; n = 0 skips the loop and never reaches the
    // modulo. Example with n = 4: record 0 links back to 3 and forward to 1.
    for (std::int32_t i = 0; i < n; ++i) {
        _TmBlackBoxFileInfo_t& r = records_[static_cast<std::size_t>(i)];
        r.Index = i;
        r.Prev = &records_[static_cast<std::size_t>((i + n - 1) % n)];
        r.Next = &records_[static_cast<std::size_t>((i + 1) % n)];
    }
    available_ = n;
    recording_ = -1;
}

bool BlackBoxRing::exists() const {
    std::lock_guard lock(mutex_);
    return !records_.empty();
}

std::int32_t BlackBoxRing::size() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int32_t>(records_.size());
}

std::int32_t BlackBoxRing::available() const {
    std::lock_guard lock(mutex_);
    return available_;
}

// Takes no lock because every caller already holds mutex_, and std::mutex is not recursive; a
// pointer outside the array gives -1.
std::int32_t BlackBoxRing::index_of(const _TmBlackBoxFileInfo_t* record) const {
    if (record == nullptr || records_.empty() || record < records_.data() || record >= records_.data() + records_.size()) {
        return -1;
    }
    return static_cast<std::int32_t>(record - records_.data());
}

_TmBlackBoxFileInfo_t* BlackBoxRing::record(std::int32_t index) {
    std::lock_guard lock(mutex_);
    return valid(index) ? &records_[static_cast<std::size_t>(index)] : nullptr;
}

_TmBlackBoxFileInfo_t* BlackBoxRing::next(std::int32_t index) {
    std::lock_guard lock(mutex_);
    if (index == -1) return records_.empty() ? nullptr : &records_.front();
    return valid(index) ? records_[static_cast<std::size_t>(index)].Next : nullptr;
}

_TmBlackBoxFileInfo_t* BlackBoxRing::prev(std::int32_t index) {
    std::lock_guard lock(mutex_);
    return valid(index) ? records_[static_cast<std::size_t>(index)].Prev : nullptr;
}

std::int32_t BlackBoxRing::next_index(std::int32_t index) const {
    std::lock_guard lock(mutex_);
    if (index == -1) return records_.empty() ? -1 : 0;
    if (!valid(index)) return -1;
    // Follows Next rather than index + 1, so the ring skips a cut-out group; the last file of a
    // kept group has a null Next and yields -1.
    return index_of(records_[static_cast<std::size_t>(index)].Next);
}

void BlackBoxRing::set_paths(std::int32_t index, const std::u16string& sample, const std::u16string& project) {
    std::lock_guard lock(mutex_);
    if (!valid(index)) return;
    _TmBlackBoxFileInfo_t& r = records_[static_cast<std::size_t>(index)];
    copy_path(r.SamplePath, sample);
    copy_path(r.ProjectPath, project);
}

std::u16string BlackBoxRing::sample_path(std::int32_t index) const {
    std::lock_guard lock(mutex_);
    return valid(index) ? path_text(records_[static_cast<std::size_t>(index)].SamplePath) : std::u16string();
}

std::u16string BlackBoxRing::project_path(std::int32_t index) const {
    std::lock_guard lock(mutex_);
    return valid(index) ? path_text(records_[static_cast<std::size_t>(index)].ProjectPath) : std::u16string();
}

void BlackBoxRing::set_state(_TmBlackBoxFileInfo_t* record, TmBlackBoxFileType_e state) {
    std::lock_guard lock(mutex_);
    if (index_of(record) >= 0) record->Type = state;
}

std::optional<TmBlackBoxFileType_e> BlackBoxRing::state(std::int32_t index) const {
    std::lock_guard lock(mutex_);
    if (!valid(index)) return std::nullopt;
    return records_[static_cast<std::size_t>(index)].Type;
}

// The previous record loses its handles before the new one gets them, so at most one record holds
// them; an invalid index leaves no file recording.
void BlackBoxRing::set_recording(std::int32_t index, std::intptr_t sample_file, const void* project_stream) {
    std::lock_guard lock(mutex_);
    if (valid(recording_)) {
        records_[static_cast<std::size_t>(recording_)].SampleFile = -1;
        records_[static_cast<std::size_t>(recording_)].ProjectStream = nullptr;
    }
    recording_ = valid(index) ? index : -1;
    if (valid(index)) {
        records_[static_cast<std::size_t>(index)].SampleFile = sample_file;
        records_[static_cast<std::size_t>(index)].ProjectStream = project_stream;
    }
}

std::int32_t BlackBoxRing::recording() const {
    std::lock_guard lock(mutex_);
    return recording_;
}

unsigned BlackBoxRing::receive_event(const EventMark& mark, std::int32_t keep) {
    std::lock_guard lock(mutex_);
    const std::int32_t e = mark.file_index;
    if (records_.empty() || !valid(e) || keep < kMinKeepCount || keep > kMaxKeepCount) return status::kRefused;
    _TmBlackBoxFileInfo_t* const event_file = &records_[static_cast<std::size_t>(e)];
    if (event_file->Type == TM_BBR_FILE_KEPT || event_file->Type == TM_BBR_FILE_CLOSES) return status::kRefused;
    // The reservation must leave at least one unpromised file, so keep files need available_ of
    // keep + 1 or more.
    if (available_ <= keep) return status::kRefused;

    // History before the event: up to h recorded files; a free one ends it early.
    const std::int32_t h = keep / 2;
    // Example: keep 3 gives h = 1. An event at file 5 whose file 4 is recorded finds one history
    // file, while an event at file 0 of a fresh ring, whose Prev is a free file 9, finds none and
    // the group reaches further forward.
    std::int32_t found = 0;
    const _TmBlackBoxFileInfo_t* p = event_file;
    for (std::int32_t i = 0; i < h; ++i) {
        const _TmBlackBoxFileInfo_t* q = p->Prev;
        if (q == nullptr || q->Type == TM_BBR_FILE_CLOSES || q->Type == TM_BBR_FILE_KEPT) return status::kRefused;
        if (q->Type == TM_BBR_FILE_FREE) break;
        ++found;
        p = q;
    }

    // Forward to the group's last file; the file being recorded must lie on the way.
    _TmBlackBoxFileInfo_t* last = event_file;
    bool passes_recording = e == recording_;
    // Takes keep - 1 - found steps: with keep 3 and found 1 the last file is e's next (file 6);
    // with found 0 it is two files on. A "closes" file on the way belongs to another pending
    // group.
    for (std::int32_t i = 0; i < keep - 1 - found; ++i) {
        _TmBlackBoxFileInfo_t* q = last->Next;
        if (q == nullptr || q->Type == TM_BBR_FILE_CLOSES) return status::kRefused;
        last = q;
        passes_recording = passes_recording || index_of(q) == recording_;
    }
    if (!passes_recording) return status::kRefused;

    // A pending group after this one must not reach back into it.
    const _TmBlackBoxFileInfo_t* q = last;
    // A group closing within keep - 1 files after ours would, with the same keep count, start at
    // or before our last file; a null Next marks a cut and ends the check.
    for (std::int32_t i = 0; i < keep - 1; ++i) {
        q = q->Next;
        if (q == nullptr) break;
        if (q->Type == TM_BBR_FILE_CLOSES) return status::kRefused;
    }

    // Only the group's last file carries the state and the mark, while available_ drops by the
    // whole group at once.
    last->Type = TM_BBR_FILE_CLOSES;
    marks_[static_cast<std::size_t>(index_of(last))] = mark;
    available_ -= keep;
    return status::kOk;
}

std::optional<SavedGroup> BlackBoxRing::pending_group(std::int32_t last, std::int32_t keep) const {
    std::lock_guard lock(mutex_);
    if (!valid(last) || keep < kMinKeepCount) return std::nullopt;
    const _TmBlackBoxFileInfo_t* const closing = &records_[static_cast<std::size_t>(last)];
    if (closing->Type != TM_BBR_FILE_CLOSES) return std::nullopt;
    SavedGroup group;
    group.keep_count = keep;
    group.mark = marks_[static_cast<std::size_t>(last)];
    group.files.assign(static_cast<std::size_t>(keep), -1);
    // Fills files from the end while walking back. Example: keep 3 and last 6 on an uncut ring
    // give files {4, 5, 6} and before 3; a null Prev before the walk ends returns nothing.
    const _TmBlackBoxFileInfo_t* p = closing;
    for (std::int32_t i = keep - 1; i >= 0; --i) {
        group.files[static_cast<std::size_t>(i)] = index_of(p);
        p = p->Prev;
        if (p == nullptr) return std::nullopt;
    }
    group.before = index_of(p);
    // The number the group would get if saved now; keep_group assigns it again under its own lock.
    group.event_number = static_cast<std::int32_t>(saved_.size());
    return group;
}

SavedGroup BlackBoxRing::keep_group(SavedGroup group) {
    std::lock_guard lock(mutex_);
    // The indexes are used without range checks, so `group` must come from pending_group on the
    // same ring.
    _TmBlackBoxFileInfo_t& first = records_[static_cast<std::size_t>(group.files.front())];
    _TmBlackBoxFileInfo_t& last = records_[static_cast<std::size_t>(group.files.back())];
    _TmBlackBoxFileInfo_t& before = records_[static_cast<std::size_t>(group.before)];
    _TmBlackBoxFileInfo_t* after = last.Next;
    // Example: with ring 0..9, group {4, 5, 6} and before 3, file 3 becomes free and links forward
    // to 7, and 7 links back to 3. The kept files keep their inner links but can no longer be
    // reached from the ring. `after` was read before last.Next is cleared.
    before.Type = TM_BBR_FILE_FREE;
    first.Prev = nullptr;
    last.Next = nullptr;
    for (const std::int32_t index : group.files) records_[static_cast<std::size_t>(index)].Type = TM_BBR_FILE_KEPT;
    before.Next = after;
    if (after != nullptr) after->Prev = &before;
    group.event_number = static_cast<std::int32_t>(saved_.size());
    saved_.push_back(group);
    return group;
}

void BlackBoxRing::cancel_event(std::int32_t last, std::int32_t keep) {
    std::lock_guard lock(mutex_);
    // Does nothing unless `last` is still "closes", so the files cannot be added back twice.
    if (!valid(last) || records_[static_cast<std::size_t>(last)].Type != TM_BBR_FILE_CLOSES) return;
    records_[static_cast<std::size_t>(last)].Type = TM_BBR_FILE_RECORDED;
    marks_[static_cast<std::size_t>(last)] = EventMark{};
    available_ += keep;
}

std::int32_t BlackBoxRing::events_saved() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int32_t>(saved_.size());
}

std::optional<SavedGroup> BlackBoxRing::saved(std::int32_t event_number) const {
    std::lock_guard lock(mutex_);
    if (event_number < 0 || event_number >= static_cast<std::int32_t>(saved_.size())) return std::nullopt;
    return saved_[static_cast<std::size_t>(event_number)];
}

}  // namespace comlib
