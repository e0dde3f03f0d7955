// Fuzz target: what the event recorder's drive check takes from an event file. The input is the
// event file's bytes, read as UTF-16LE (a leading byte-order mark skipped) and cut into lines at
// each LF, the units before it left on the line. A listing comes only with a positive count from
// a line 1 that says "Total", holds at most one member per following line, and names only sample
// files of the recorder's own form, in the event's own folder: those are the files the recorder
// deletes when it drops the event.

#include <string>
#include <vector>

#include "comlib/events/event_file.hpp"
#include "comlib/events/event_names.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// "YYYYMMDD_HHMMSS.iqw" or "YYYYMMDD_HHMMSS_N.iqw" with N 1 to 9999, checked unit by unit.
bool plain_sample_name(const std::u16string& name) {
    if (name.size() < 19 || name.size() > 24 || name.compare(name.size() - 4, 4, u".iqw") != 0) return false;
    const std::size_t stem = name.size() - 4;
    for (std::size_t i = 0; i < 15; ++i) {
        if (i == 8 ? name[i] != u'_' : !is_digit(name[i])) return false;
    }
    if (stem == 15) return true;
    if (stem < 17 || name[15] != u'_' || name[16] == u'0') return false;
    for (std::size_t i = 16; i < stem; ++i) {
        if (!is_digit(name[i])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text = fuzz::units_of(data, size);
    if (!text.empty() && text.front() == u'\uFEFF') text.erase(0, 1);
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }

    const auto listing = comlib::read_event_listing(lines);
    if (!listing) return 0;
    fuzz::require(listing->count > 0);
    fuzz::require(!lines.empty() && lines.front().find(u"Total") != std::u16string::npos);
    fuzz::require(listing->members.size() < lines.size());
    for (const std::u16string& member : listing->members) {
        fuzz::require(member.size() <= comlib::kEventNameLimit);
        fuzz::require(comlib::is_event_time_name(member, comlib::kEventSampleExtension));
        fuzz::require(plain_sample_name(member));
    }
    return 0;
}
