/*
 * Keeps the totals of the ring, the saved events and the bytes promised to the pending event, and
 * decides what leaves each folder. budget() splits the drive's usable space between the ring and
 * the events. The two room methods pick the oldest entries to drop. Promising a recording, giving
 * it back and adding an event move its bytes from one total to another.
 */
#include "comlib/events/event_store.hpp"

#include <algorithm>

namespace comlib {
namespace {

constexpr std::uint64_t kReserve = std::uint64_t{2} << 30;  // left free on the drive

// Subtraction that stops at zero, so a total never wraps when the sizes disagree.
std::uint64_t less(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

void EventStore::replace(std::vector<RingRecording> ring, std::vector<SavedEventEntry> events,
                         std::vector<MemberRecording> members) {
    ring_ = std::move(ring);
    events_ = std::move(events);
    members_ = std::move(members);
    ring_bytes_ = 0;
    for (const RingRecording& r : ring_) ring_bytes_ += r.size;
    event_bytes_ = 0;
    for (const SavedEventEntry& e : events_) event_bytes_ += e.total;
    // Lists read from the disk hold no pending event, so nothing is promised.
    promised_bytes_ = 0;
}

void EventStore::budget(std::uint64_t drive_total, std::uint64_t drive_free, std::uint64_t event_size) {
    drive_total_ = drive_total;
    drive_free_ = drive_free;
    promised_bytes_ = 0;
    // Names restart from a new start time, so old offsets must not match promise_recording_at().
    for (RingRecording& r : ring_) r.offset = -1;
    // The folders' current bytes count as usable because they can be freed. The reserve is only
    // taken off when usable space exceeds it.
    std::uint64_t usable = drive_free + ring_bytes_ + event_bytes_;
    if (usable > kReserve) usable -= kReserve;
    // Half the usable space, rounded down to whole events. Example: 10 GB usable, 3 GB events:
    // 10/2 = 5, 5/3 = 1, so 3 GB for events and 7 GB for the ring. An event size of 0 gives the
    // whole space to the ring.
    event_budget_ = event_size == 0 ? 0 : usable / 2 / event_size * event_size;
    ring_budget_ = usable - event_budget_;
}

void EventStore::add_recording(RingRecording recording) {
    ring_bytes_ += recording.size;
    ring_.push_back(std::move(recording));
}

std::vector<RingRecording> EventStore::make_ring_room(std::uint64_t needed) {
    std::size_t drop = 0;
    std::uint64_t kept = ring_bytes_;
    while (drop < ring_.size() && kept + promised_bytes_ + needed > ring_budget_) kept -= ring_[drop++].size;
    std::vector<RingRecording> dropped(std::make_move_iterator(ring_.begin()),
                                       std::make_move_iterator(ring_.begin() + static_cast<std::ptrdiff_t>(drop)));
    ring_.erase(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(drop));
    ring_bytes_ = kept;
    return dropped;
}

std::optional<RingRecording> EventStore::promise_recording_at(std::int64_t offset) {
    if (offset < 0) return std::nullopt;  // -1 marks a recording whose offset is not known
    // Searches from the newest end; among equal offsets the newest one is taken.
    const auto found = std::find_if(ring_.rbegin(), ring_.rend(),
                                    [offset](const RingRecording& r) { return r.offset == offset; });
    if (found == ring_.rend()) return std::nullopt;
    RingRecording recording = std::move(*found);
    // next(found).base() is the forward iterator of the same element.
    ring_.erase(std::next(found).base());
    ring_bytes_ = less(ring_bytes_, recording.size);
    promised_bytes_ += recording.size;
    return recording;
}

void EventStore::give_back(const std::vector<RingRecording>& recordings) {
    for (const RingRecording& r : recordings) {
        // Returned recordings are appended, so the ring drops them after every recording already
        // in it.
        promised_bytes_ = less(promised_bytes_, r.size);
        add_recording(r);
    }
}

std::vector<DroppedEvent> EventStore::make_event_room(std::uint64_t needed) {
    std::vector<DroppedEvent> dropped;
    // Whole events are dropped, oldest first, with every member that carries their index.
    while (!events_.empty() && event_bytes_ + needed > event_budget_) {
        const SavedEventEntry event = events_.front();
        events_.erase(events_.begin());
        DroppedEvent gone{event.name, {}};
        std::erase_if(members_, [&](const MemberRecording& m) {
            if (m.event != event.index) return false;
            gone.members.push_back(m.name);
            return true;
        });
        event_bytes_ = less(event_bytes_, event.total);
        dropped.push_back(std::move(gone));
    }
    return dropped;
}

std::int32_t EventStore::add_event(const std::u16string& name, const std::vector<RingRecording>& members) {
    // One past the newest event's index, or 1 when the list is empty.
    const std::int32_t index = events_.empty() ? 1 : events_.back().index + 1;
    SavedEventEntry event{index, name, static_cast<std::uint32_t>(members.size()), 0};
    for (const RingRecording& m : members) {
        members_.push_back(MemberRecording{index, m.name, m.size});
        event.total += m.size;
    }
    event_bytes_ += event.total;
    // The members' bytes move from the promised total to the event total.
    promised_bytes_ = less(promised_bytes_, event.total);
    events_.push_back(std::move(event));
    return index;
}

_TmEvtRecordReadyInfo_t EventStore::ready_info() const {
    _TmEvtRecordReadyInfo_t info{};
    info.drive_total = drive_total_;
    info.drive_free = drive_free_;
    // Stops at 0 if the free figure exceeds the total.
    info.drive_used = less(drive_total_, drive_free_);
    info.ring_bytes = ring_bytes_;
    info.event_bytes = event_bytes_;
    info.ring_budget = ring_budget_;
    info.event_budget = event_budget_;
    info.ring_files = static_cast<std::uint32_t>(ring_.size());
    info.events = static_cast<std::uint32_t>(events_.size());
    info.members = static_cast<std::uint32_t>(members_.size());
    return info;
}

}  // namespace comlib
