#pragma once
// EventStore: the event recorder's account of its two folders. The ring holds the recordings in
// RecordForever not promised to an event, oldest first; the event list holds the saved events in
// RecordEvent, oldest first, each with its member recordings. The totals and the two budgets
// decide what is deleted: the oldest recordings when a new one would not fit the ring budget,
// the oldest events when a new event would not fit the event budget.
//
// The store decides; its caller deletes and moves the files. Recordings promised to the pending
// event leave the ring when they are promised (so the ring never deletes them), but their bytes
// still lie in RecordForever until the event is moved, so the ring's room counts them too.
//
// Thread-safety: none; the event recorder guards its store with its own lock.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comlib/events/event_types.hpp"

namespace comlib {

struct RingRecording {
    std::u16string name;      // the sample file's name in RecordForever
    std::uint64_t size = 0;
    std::int64_t offset = -1;  // seconds from the start time it was named at; -1 when not known
};

struct MemberRecording {
    std::int32_t event = 0;  // the index of its event
    std::u16string name;     // the sample file's name in RecordEvent
    std::uint64_t size = 0;
};

struct SavedEventEntry {
    std::int32_t index = 0;
    std::u16string name;  // the event file's name in RecordEvent
    std::uint32_t members = 0;
    std::uint64_t total = 0;
};

// An event the event budget dropped: its event file and its members' sample files.
struct DroppedEvent {
    std::u16string name;
    std::vector<std::u16string> members;
};

class EventStore {
public:
    // The lists as the drive check found them.
    void replace(std::vector<RingRecording> ring, std::vector<SavedEventEntry> events,
                 std::vector<MemberRecording> members);
    // Budgets from the drive's figures and the sizes of one recording and one event; every known
    // offset is forgotten (the names start from a new start time).
    void budget(std::uint64_t drive_total, std::uint64_t drive_free, std::uint64_t event_size);

    // ---- The ring.
    void add_recording(RingRecording recording);
    // Takes the oldest recordings out of the ring until `needed` more bytes fit its budget beside
    // the ring and the promised bytes; the caller deletes them.
    std::vector<RingRecording> make_ring_room(std::uint64_t needed);
    // Promises the ring's recording named at `offset` to the pending event: out of the ring.
    std::optional<RingRecording> promise_recording_at(std::int64_t offset);
    // Counts a recording promised without passing through the ring (the one just completed).
    void promise(std::uint64_t size) { promised_bytes_ += size; }
    // A promised recording that is gone from the disk: its bytes no longer count.
    void release(std::uint64_t size) { promised_bytes_ = promised_bytes_ > size ? promised_bytes_ - size : 0; }
    // The promised recordings go back to the ring, newest last (the event was not saved).
    void give_back(const std::vector<RingRecording>& recordings);

    // ---- Events.
    // Takes the oldest events out of the list until `needed` more bytes fit the event budget;
    // the caller deletes their files.
    std::vector<DroppedEvent> make_event_room(std::uint64_t needed);
    // The promised recordings were moved into RecordEvent as a new event: its index.
    std::int32_t add_event(const std::u16string& name, const std::vector<RingRecording>& members);

    // ---- Figures.
    _TmEvtRecordReadyInfo_t ready_info() const;
    std::uint64_t ring_bytes() const { return ring_bytes_; }
    std::uint64_t promised_bytes() const { return promised_bytes_; }
    std::uint64_t event_bytes() const { return event_bytes_; }
    std::uint64_t ring_budget() const { return ring_budget_; }
    std::uint64_t event_budget() const { return event_budget_; }
    const std::vector<RingRecording>& ring() const { return ring_; }
    const std::vector<SavedEventEntry>& events() const { return events_; }
    const std::vector<MemberRecording>& members() const { return members_; }

private:
    std::vector<RingRecording> ring_;
    std::vector<SavedEventEntry> events_;
    std::vector<MemberRecording> members_;
    std::uint64_t ring_bytes_ = 0;
    std::uint64_t promised_bytes_ = 0;
    std::uint64_t event_bytes_ = 0;
    std::uint64_t drive_total_ = 0;
    std::uint64_t drive_free_ = 0;
    std::uint64_t ring_budget_ = 0;
    std::uint64_t event_budget_ = 0;
};

}  // namespace comlib
