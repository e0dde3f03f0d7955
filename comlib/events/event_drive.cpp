/*
 * Finds and reads the event recorder's two folders on one drive. event_folders builds their paths
 * from a drive letter, create_event_folders makes the folders, and list_event_folders turns what
 * they hold into the ring, event and member lists. own_files keeps only the recorder's own names
 * from a folder search. event_file_lines reads an event file with a bound, so that
 * read_event_listing can take its count and members. Member sizes come from the sample files in
 * the event folder, matched by exact name.
 */
#include "comlib/events/event_drive.hpp"

#include <map>
#include <optional>

#include "comlib/events/event_file.hpp"
#include "comlib/events/event_names.hpp"
#include "platform/fs/file_ops.hpp"
#include "platform/fs/find_files.hpp"
#include "platform/fs/text_line_reader.hpp"

namespace comlib {
namespace {

// An event file of the recorder holds one line per member and line 1: reading stops after this
// many lines, so a file that is not the recorder's costs a bounded read.
constexpr std::size_t kMaxEventFileLines = kMaxEventSaveCount + 16;

// The files of the recorder's own names with extension `extension` in `folder`, by name.
std::vector<platform::FindEntry> own_files(const platform::DriveTable& drives, const std::u16string& folder,
                                           std::u16string_view extension) {
    std::vector<platform::FindEntry> own;
    // A failed search gives an empty list, the same as a folder with no matches.
    auto found = platform::find_files(drives, folder + u"*." + std::u16string(extension));
    if (!found) return own;
    for (platform::FindEntry& entry : *found) {
        // Skips folders, names longer than kEventNameLimit units, and names not of the time form.
        if (entry.directory || entry.name.size() > kEventNameLimit || !is_event_time_name(entry.name, extension)) {
            continue;
        }
        own.push_back(std::move(entry));
    }
    return own;
}

// The lines of an event file; none when it cannot be read to its end.
std::optional<std::vector<std::u16string>> event_file_lines(const platform::DriveTable& drives,
                                                            const std::u16string& path) {
    auto posix = drives.resolve(path);
    if (!posix) return std::nullopt;
    auto reader = platform::TextLineReader::open(*posix);
    if (!reader) return std::nullopt;
    std::vector<std::u16string> lines;
    // A longer file is not an error: reading stops at the bound and returns the lines read so far.
    while (lines.size() < kMaxEventFileLines) {
        auto line = reader->next_line();
        // An outer failure is a read error and drops the whole file; an empty inner value marks
        // the end of the file.
        if (!line) return std::nullopt;
        if (!line->has_value()) break;
        lines.push_back(std::move(**line));
    }
    (void)reader->close();  // read only
    return lines;
}

}  // namespace

EventFolders event_folders(char16_t drive_letter) {
    std::u16string root(1, drive_letter);
    root += u":\\TamrelData\\";
    return {root + u"RecordForever\\", root + u"RecordEvent\\"};
}

bool create_event_folders(const platform::DriveTable& drives, char16_t drive_letter) {
    const EventFolders folders = event_folders(drive_letter);
    bool made = true;
    for (const std::u16string& folder : {folders.forever, folders.event}) {
        // The final separator is cut off for create_folders. The call comes before `&& made`, so
        // the second folder is still tried when the first fails.
        made = platform::create_folders(drives, folder.substr(0, folder.size() - 1)) && made;
    }
    return made;
}

EventDriveLists list_event_folders(const platform::DriveTable& drives, const EventFolders& folders) {
    EventDriveLists lists;
    for (platform::FindEntry& entry : own_files(drives, folders.forever, kEventSampleExtension)) {
        // -1 stands in the place where a recording made in this run carries its offset.
        lists.ring.push_back(RingRecording{std::move(entry.name), entry.size, -1});
    }
    std::map<std::u16string, std::uint64_t> member_sizes;
    for (const platform::FindEntry& entry : own_files(drives, folders.event, kEventSampleExtension)) {
        member_sizes.emplace(entry.name, entry.size);
    }
    for (platform::FindEntry& entry : own_files(drives, folders.event, kEventFileExtension)) {
        // The index is the event's position in lists.events. A skipped file is never pushed, so
        // the indexes run 0, 1, 2, ... with no gaps.
        SavedEventEntry event{static_cast<std::int32_t>(lists.events.size()), std::move(entry.name), 0, 0};
        const auto lines = event_file_lines(drives, folders.event + event.name);
        if (lines) {
            std::optional<EventListing> listing = read_event_listing(*lines);
            // A readable file with no count above 0 is not listed at all. An unreadable file falls
            // through and is listed with 0 members.
            if (!listing) continue;
            for (std::u16string& member : listing->members) {
                const auto size = member_sizes.find(member);
                // A member with no sample file of that exact name counts as 0 bytes, yet it is
                // still counted and listed.
                const std::uint64_t bytes = size == member_sizes.end() ? 0 : size->second;
                event.total += bytes;
                ++event.members;
                lists.members.push_back(MemberRecording{event.index, std::move(member), bytes});
            }
        }
        lists.events.push_back(std::move(event));
    }
    return lists;
}

}  // namespace comlib
