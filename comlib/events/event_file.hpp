#pragma once
// The event file (".wev"): line 1 "$Ver,1,Total,N,TEXT," with the number of member recordings and
// the event's text, then one "$File,NAME.wpj," per member recording in time order. The members
// lie beside the event file. Written as UTF-16 with a byte-order mark, lines ending in CR LF.
//
// Thread-safety: free functions without state; safe from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace comlib {

// Line 1. The text is the operator's: a line break or other control character in it would end
// the line and let the text add lines of its own, so each becomes a space; and a reader takes a
// line in pieces of 1,023 units, so a longer text would be read as lines of its own too: it is
// cut to kMaxEventTextUnits (never inside a surrogate pair). Member lines are
// files/project_lines.hpp's set_member_line().
inline constexpr std::size_t kMaxEventTextUnits = 960;
std::u16string event_file_first_line(std::uint32_t members, std::u16string_view text);

// What the recorder's drive check takes from an event file: the member count line 1 states, and
// the sample-file names of the members the following lines name ("$File" field, then the name with
// its extension replaced by "iqw"). A member is kept only when that name is one of the recorder's
// own (event_names.hpp) and fits a list (98 units): a name that could reach another folder or
// another file is never listed, so dropping the event can delete only recordings. None when line
// 1 states no count or a count of 0 or less.
struct EventListing {
    std::int32_t count = 0;
    std::vector<std::u16string> members;
};
std::optional<EventListing> read_event_listing(std::span<const std::u16string> lines);

}  // namespace comlib
