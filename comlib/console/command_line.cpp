/*
 * Splits a console line into its command word and that word's row in the command table, cuts out a
 * file argument, and maps a scan result to the read, write or usage form. It also scans up to
 * three numbers at 64 bits. The saturation pass walks the same text again and replaces each
 * converted number of more than 18 digits with the int64 limit of its sign.
 */
#include "comlib/console/command_line.hpp"

#include "comlib/core/command_table.hpp"
#include "platform/text/scan.hpp"

#include <algorithm>
#include <limits>

CommandWord split_command_word(std::u16string_view line) {
    std::size_t start = 0;
    while (start < line.size() && line[start] == u' ') ++start;
    std::size_t end = start;
    while (end < line.size() && line[end] != u' ') ++end;
    // For "  drive 3", start is 2 and end is 7, so the word is "drive"; an all-blank line gives an
    // empty word and end equal to the line's size.
    return {line.substr(start, end - start), end};
}

std::size_t find_command_row(std::u16string_view word) {
    for (std::size_t row = 0; row < TM_CONSOLE_CMD_COUNT; ++row) {
        if (std::u16string_view(gt_TmCACC[row].name) == word) return row;
    }
    // One past the last row stands for no match.
    return TM_CONSOLE_CMD_COUNT;
}

std::u16string file_argument(std::u16string_view line, std::size_t word_end) {
    const std::size_t blank = line.find(u' ', word_end);
    // A trailing blank right after the word also yields an empty argument.
    if (blank == std::u16string_view::npos) return {};
    return std::u16string(line.substr(blank + 1));
}

ArgumentForm argument_form(int scan_result, int expected) {
    if (scan_result == -1) return ArgumentForm::read;
    if (scan_result == expected) return ArgumentForm::write;
    return ArgumentForm::usage;
}

namespace {

// The scan's modulo-2^64 arithmetic cannot be trusted beyond 18 digits: each of the first
// `scanned` numbers of `arguments` that has more is saturated.
void saturate_long_numbers(std::u16string_view arguments, std::int64_t* values, int scanned) {
    auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    std::size_t at = 0;
    for (int i = 0; i < scanned; ++i) {
        while (at < arguments.size() && blank(arguments[at])) ++at;
        bool negative = false;
        // The sign is consumed before the digits are counted, so "-" selects the minimum.
        if (at < arguments.size() && (arguments[at] == u'+' || arguments[at] == u'-')) negative = arguments[at++] == u'-';
        std::size_t digits = 0;
        while (at < arguments.size() && digit(arguments[at])) {
            ++digits;
            ++at;
        }
        if (digits > 18) {
            values[i] = negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
        }
    }
}

}  // namespace

int scan_numbers(std::u16string_view arguments, std::int64_t* values, int count) {
    long long v[3] = {0, 0, 0};
    // values must hold `count` entries after clamping.
    count = std::clamp(count, 1, 3);
    const int scanned = count == 1   ? platform::scan(arguments, u" %lld", &v[0])
                        : count == 2 ? platform::scan(arguments, u" %lld %lld", &v[0], &v[1])
                                     : platform::scan(arguments, u" %lld %lld %lld", &v[0], &v[1], &v[2]);
    // Numbers the scan did not convert are copied as 0.
    for (int i = 0; i < count; ++i) values[i] = static_cast<std::int64_t>(v[i]);
    if (scanned > 0) saturate_long_numbers(arguments, values, scanned);
    return scanned;
}

NumberArgument scan_number(std::u16string_view arguments) {
    // " %d %d" as ever: a second value makes the usage form.
    std::int64_t values[2] = {0, 0};
    // Asking for two values makes a second number give 2, which argument_form(…, 1) turns into
    // usage.
    const int scanned = scan_numbers(arguments, values, 2);
    return NumberArgument{argument_form(scanned, 1), values[0]};
}
