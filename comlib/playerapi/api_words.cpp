/*
 * Splits a request line into words and reads its numbers. split_request keeps each word as a view
 * into the text, with its end offset. rest_after uses that offset to return everything after a
 * word, inner blanks included. whole_number reads a signed decimal integer that saturates instead
 * of overflowing. decimal_fraction checks a decimal's shape by hand before reading it with
 * from_chars. The two generation functions turn such a number and an hz, khz or mhz unit into a
 * whole count, each rounding in its own way.
 */
#include "comlib/playerapi/api_words.hpp"

#include <charconv>
#include <cmath>
#include <system_error>
#include <limits>
#include <string>

#include "comlib/playerapi/api_tables.hpp"

namespace comlib {
namespace {

// The blanks that separate words: what the wide "%s" conversion skips.
bool is_blank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// A double as a 64-bit number, saturating, so that no conversion is ever out of range.
std::int64_t saturate(double value) {
    // 9.2e18 sits just below the int64 maximum of about 9.223e18, so the cast below always gets a
    // value it can hold.
    if (value >= 9.2e18) return kMax;
    if (value <= -9.2e18) return kMin;
    return static_cast<std::int64_t>(value);
}

// A decimal fraction: sign, digits with at most one point (at least one digit), and an optional
// exponent. Infinities and NaNs are no numbers.
std::optional<double> decimal_fraction(std::u16string_view word) {
    std::size_t i = 0;
    if (i < word.size() && (word[i] == u'+' || word[i] == u'-')) ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < word.size(); ++i) {
        if (is_digit(word[i])) {
            ++digits;
        } else if (word[i] == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A sign or point alone, such as "-" or ".", has no digit and is no number.
    if (digits == 0) return std::nullopt;
    if (i < word.size() && (word[i] == u'e' || word[i] == u'E')) {
        ++i;
        if (i < word.size() && (word[i] == u'+' || word[i] == u'-')) ++i;
        std::size_t exponent_digits = 0;
        for (; i < word.size() && is_digit(word[i]); ++i) ++exponent_digits;
        if (exponent_digits == 0) return std::nullopt;
    }
    // Anything left over, as in "12abc", refuses the whole word.
    if (i != word.size()) return std::nullopt;
    // Checked above: ASCII only. Read without the process's locale, whose decimal point may be a
    // comma; a leading '+' is not read by from_chars.
    std::string ascii(word.begin(), word.end());
    if (ascii.front() == '+') ascii.erase(0, 1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> unit_scale(std::u16string_view unit) {
    if (same_word(unit, u"hz")) return 1.0;
    if (same_word(unit, u"khz")) return 1'000.0;
    if (same_word(unit, u"mhz")) return 1'000'000.0;
    return std::nullopt;
}

}  // namespace

std::u16string_view ApiWords::rest_after(std::u16string_view text, int index) const {
    if (index < 0 || index >= count) return {};
    // The word's end plus one skips the single blank after it: for "set current_directory D:\My
    // Data" and index 1 the rest is "D:\My Data"; any further blanks stay in the result.
    const std::size_t from = end[static_cast<std::size_t>(index)] + 1;
    return from < text.size() ? text.substr(from) : std::u16string_view{};
}

ApiWords split_request(std::u16string_view text) {
    ApiWords words;
    std::size_t i = 0;
    // Words beyond kMaxWords are left unread, and count stops at kMaxWords.
    while (words.count < ApiWords::kMaxWords) {
        while (i < text.size() && is_blank(text[i])) ++i;
        if (i == text.size()) break;
        const std::size_t start = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        const auto index = static_cast<std::size_t>(words.count++);
        words.word[index] = text.substr(start, i - start);
        words.end[index] = i;
    }
    return words;
}

std::optional<std::int64_t> whole_number(std::u16string_view word) {
    std::size_t i = 0;
    const bool negative = !word.empty() && word[0] == u'-';
    if (!word.empty() && (word[0] == u'-' || word[0] == u'+')) ++i;
    if (i == word.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < word.size(); ++i) {
        if (!is_digit(word[i])) return std::nullopt;
        const int digit = word[i] - u'0';
        // Tests that value * 10 + digit stays within kMax before computing it;
        // 99999999999999999999 reads as kMax, or -kMax with a leading minus.
        if (value > (kMax - digit) / 10) {
            value = kMax;  // saturated; the remaining characters must still be digits
            continue;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::optional<std::int64_t> first_generation_value(std::u16string_view number, std::u16string_view unit) {
    const std::optional<double> scale = unit_scale(unit);
    const std::optional<double> value = decimal_fraction(number);
    if (!scale || !value) return std::nullopt;
    // Adds 0.5 and truncates: "1.5" with "khz" gives 1500.5 and then 1500. An unknown unit such as
    // "ghz" gives none.
    return saturate(std::trunc(*value * *scale + 0.5));
}

std::optional<std::int64_t> second_generation_value(std::u16string_view number, std::u16string_view unit) {
    const std::optional<double> scale = unit_scale(unit);
    // With hz the number must be a whole number, and a negative one counts as 0.
    if (scale && *scale == 1.0) {
        const std::optional<std::int64_t> hz = whole_number(number);
        if (!hz) return std::nullopt;
        return *hz < 0 ? 0 : *hz;
    }
    const std::optional<double> value = decimal_fraction(number);
    if (!value) return std::nullopt;
    // A well-formed number with an unknown unit yields 0, not none.
    if (!scale) return 0;
    const double whole = std::trunc(*value);
    const double fraction = *value - whole;
    // The whole part is scaled as is and only the fraction's product is rounded: "2.5" with "khz"
    // gives 2000 plus trunc(500.5), so 2500.
    return saturate(whole * *scale + std::trunc(fraction * *scale + 0.5));
}

}  // namespace comlib
