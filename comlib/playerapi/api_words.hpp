#pragma once
// Reading an API request: its words and its numbers. A request is split into at most four
// blank-separated words — main word, sub word and two values — and the values are read as whole
// numbers or as decimal fractions with a unit. Every reading is strict: a word that is not
// wholly a number is no number (the request is then refused), and a number too large for 64
// bits saturates, so a range check always sees it out of range instead of a wrapped value.
//
// Thread-safety: pure functions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace comlib {

struct ApiWords {
    static constexpr int kMaxWords = 4;
    std::array<std::u16string_view, kMaxWords> word{};  // main, sub, value 1, value 2
    std::array<std::size_t, kMaxWords> end{};           // where each word ends in the text
    int count = 0;

    std::u16string_view main() const { return word[0]; }
    std::u16string_view sub() const { return word[1]; }
    std::u16string_view value1() const { return word[2]; }
    std::u16string_view value2() const { return word[3]; }
    // The text after word `index` and the one blank that follows it: the name of "openfile" or
    // the folder of "set current_directory", which may hold blanks. Empty when nothing follows.
    std::u16string_view rest_after(std::u16string_view text, int index) const;
};

ApiWords split_request(std::u16string_view text);

// A whole decimal number with an optional sign, saturating at the 64-bit limits.
std::optional<std::int64_t> whole_number(std::u16string_view word);

// A value with its unit as the first generation reads it: the number as a decimal fraction times
// 1 ("hz"), 1,000 ("khz") or 1,000,000 ("mhz"), rounded half up. None for another unit or a word
// that is not a number.
std::optional<std::int64_t> first_generation_value(std::u16string_view number, std::u16string_view unit);

// As the second generation reads it: "hz" takes a whole number (a negative one counts as 0);
// "khz" and "mhz" take a decimal fraction, its whole part scaled exactly and its fraction rounded
// half up; another unit gives 0. None for a word that is not a number.
std::optional<std::int64_t> second_generation_value(std::u16string_view number, std::u16string_view unit);

}  // namespace comlib
