/*
 * Makes and checks the time-based names of the event recorder's files. is_event_time_name is the
 * test that folder listings and event-file member lines use to decide which names are the
 * recorder's own.
 */
#include "comlib/events/event_names.hpp"

#include "platform/text/format.hpp"

namespace comlib {
namespace {

// Folds ASCII letters only; any other unit is compared as it is.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool digits(std::u16string_view text) {
    if (text.empty()) return false;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

}  // namespace

std::u16string event_time_name(const platform::LocalTime& t, std::u16string_view extension, unsigned suffix) {
    std::u16string name = platform::format(u"%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                                           t.second);
    if (suffix > 0) name += platform::format(u"_%u", suffix);
    name += u'.';
    name += extension;
    return name;
}

bool is_event_time_name(std::u16string_view name, std::u16string_view extension) {
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos) return false;
    const std::u16string_view found = name.substr(dot + 1);
    if (found.size() != extension.size()) return false;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (lower(found[i]) != lower(extension[i])) return false;
    }
    const std::u16string_view stem = name.substr(0, dot);
    // Only the digit positions are checked, not whether they form a valid time:
    // "12345678_123456.iqw" passes.
    if (stem.size() < 15 || !digits(stem.substr(0, 8)) || stem[8] != u'_' || !digits(stem.substr(9, 6))) return false;
    if (stem.size() == 15) return true;
    const std::u16string_view suffix = stem.substr(15);
    // The suffix must be "_" followed by 1 to 4 digits with no leading zero: "_7" and "_9999"
    // pass, while "_07" and "_10000" fail.
    return suffix.size() >= 2 && suffix.size() <= 5 && suffix[0] == u'_' && digits(suffix.substr(1)) &&
           suffix[1] != u'0';
}

std::u16string with_extension(std::u16string_view name, std::u16string_view extension) {
    // With no dot, rfind gives npos and the whole name is kept, so "abc" becomes "abc.wpj".
    const std::size_t dot = name.rfind(u'.');
    std::u16string result(name.substr(0, dot));
    result += u'.';
    result += extension;
    return result;
}

}  // namespace comlib
