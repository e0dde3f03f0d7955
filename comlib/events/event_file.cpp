#include "comlib/events/event_file.hpp"

#include "comlib/events/event_names.hpp"
#include "comlib/files/text_numbers.hpp"
#include "platform/text/format.hpp"

namespace comlib {

std::u16string event_file_first_line(std::uint32_t members, std::u16string_view text) {
    if (text.size() > kMaxEventTextUnits) {
        std::size_t keep = kMaxEventTextUnits;
        // Example: a 1,000-unit text keeps units 0 to 959, or 0 to 958 when unit 959 is a high
        // surrogate.
        if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;  // never half a pair
        text = text.substr(0, keep);
    }
    std::u16string clean(text);
    for (char16_t& c : clean) {
        if (c < 0x20 || c == 0x7F) c = u' ';
    }
    return platform::format(u"$Ver,1,Total,%u,%s,\r\n", members, clean);
}

std::optional<EventListing> read_event_listing(std::span<const std::u16string> lines) {
    if (lines.empty()) return std::nullopt;
    EventListing listing;
    const std::vector<std::u16string_view> head = non_empty_fields(lines.front());
    bool counted = false;
    // The test i + 1 < size makes sure a field follows "Total". A "Total" in last place states no
    // count.
    for (std::size_t i = 0; i + 1 < head.size(); ++i) {
        if (head[i] == u"Total") {
            listing.count = text_to_int32(head[i + 1]);
            counted = true;
            break;
        }
    }
    if (!counted || listing.count <= 0) return std::nullopt;
    for (const std::u16string& line : lines.subspan(1)) {
        const std::vector<std::u16string_view> fields = non_empty_fields(line);
        for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
            // Only the first "$File" field of a line counts; the break after it applies whether or
            // not its name was kept.
            if (fields[i] != u"$File") continue;
            std::u16string sample = with_extension(fields[i + 1], kEventSampleExtension);
            if (sample.size() <= kEventNameLimit && is_event_time_name(sample, kEventSampleExtension)) {
                listing.members.push_back(std::move(sample));
            }
            break;
        }
    }
    return listing;
}

}  // namespace comlib
