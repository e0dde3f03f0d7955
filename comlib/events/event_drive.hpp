#pragma once
// The event recorder's folders on the record drive and what the drive check finds in them:
// "X:\TamrelData\RecordForever\" (the ring of recordings) and "X:\TamrelData\RecordEvent\" (the
// saved events with their members). Only the recorder's own names are listed (event_names.hpp):
// other files in those folders are neither counted nor ever deleted. An event file that cannot be
// read is listed with no members; one whose line 1 states no count is not listed.
//
// Thread-safety: free functions; safe from any thread (the drive table is thread-safe).

#include <string>
#include <vector>

#include "comlib/events/event_store.hpp"
#include "platform/fs/drive_table.hpp"

namespace comlib {

struct EventFolders {
    std::u16string forever;  // Windows paths, each with its final separator
    std::u16string event;
};

EventFolders event_folders(char16_t drive_letter);

// Creates "TamrelData" and its two folders where missing: false when one cannot be made.
bool create_event_folders(const platform::DriveTable& drives, char16_t drive_letter);

struct EventDriveLists {
    std::vector<RingRecording> ring;
    std::vector<SavedEventEntry> events;
    std::vector<MemberRecording> members;
};

// The ring (RecordForever's recordings by name, ascending), the events (RecordEvent's event
// files by name, ascending, indexed 0, 1, ...) and their members with their sizes (0 for a
// member that is missing).
EventDriveLists list_event_folders(const platform::DriveTable& drives, const EventFolders& folders);

}  // namespace comlib
