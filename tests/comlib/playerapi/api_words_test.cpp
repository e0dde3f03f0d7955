// Reading API requests: the words, the tables' case-blind lookup within a main word's group,
// and the numbers with their units on each generation.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "comlib/playerapi/api_tables.hpp"
#include "comlib/playerapi/api_words.hpp"
#include "platform/text/utf.hpp"

namespace {

using comlib::ApiSub;
using comlib::ApiSubGroup;

// Empty and all-blank text give zero words; tab, CR and LF count as blanks like spaces, and in the
// last case the fifth and sixth words are dropped rather than joined onto the fourth.
TEST(ApiWords, SplitsIntoAtMostFourBlankSeparatedWords) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> words;
    };
    const Case cases[] = {
        {u"", {}},
        {u"   \t ", {}},
        {u"play", {u"play"}},
        {u"  get\tplay_status\r\n", {u"get", u"play_status"}},
        {u"set freq 474 mhz", {u"set", u"freq", u"474", u"mhz"}},
        {u"set freq 474 mhz extra words", {u"set", u"freq", u"474", u"mhz"}},
    };
    for (const Case& c : cases) {
        const comlib::ApiWords words = comlib::split_request(c.text);
        // The count is asserted first so that, once it matches, the loop below reads only words
        // the split actually produced.
        ASSERT_EQ(words.count, static_cast<int>(c.words.size())) << platform::to_utf8(c.text);
        for (std::size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(words.word[i], c.words[i]);
    }
}

TEST(ApiWords, TheRestAfterAWordKeepsItsBlanksAndEndsAtTheText) {
    const std::u16string open = u"openfile my file.wpj";
    // The rest keeps its inner blank, so a file name like "my file.wpj", which the split saw as
    // two words, comes back whole.
    EXPECT_EQ(comlib::split_request(open).rest_after(open, 0), u"my file.wpj");
    const std::u16string folder = u"set current_directory D:\\Tamrel Data\\";
    EXPECT_EQ(comlib::split_request(folder).rest_after(folder, 1), u"D:\\Tamrel Data\\");
    // Nothing follows: an empty rest, never a read before or past the text.
    for (const std::u16string text : {u"openfile", u"openfile ", u"set current_directory"}) {
        // For "openfile " the count is 1, so index count - 1 is 0, the last word; index 3 lies
        // past every word in these texts, and both must give an empty rest.
        const comlib::ApiWords words = comlib::split_request(text);
        EXPECT_TRUE(words.rest_after(text, words.count - 1).empty()) << platform::to_utf8(text);
        EXPECT_TRUE(words.rest_after(text, 3).empty());
    }
}

TEST(ApiTables, WordsMatchWithoutCaseWithinTheirGroup) {
    // A main word matches whatever its case, but only as a whole word: "plays" finds nothing
    // rather than "play".
    EXPECT_EQ(comlib::find_api_main(u"PLAY"), comlib::ApiMain::play);
    EXPECT_EQ(comlib::find_api_main(u"Get"), comlib::ApiMain::get);
    EXPECT_EQ(comlib::find_api_main(u"plays"), std::nullopt);
    EXPECT_EQ(comlib::find_api_sub(u"START", ApiSubGroup::play), ApiSub::start);
    // "freq" and "power" are both set and get words: each group finds its own row.
    EXPECT_EQ(comlib::find_api_sub(u"freq", ApiSubGroup::set), ApiSub::set_freq);
    EXPECT_EQ(comlib::find_api_sub(u"freq", ApiSubGroup::get), ApiSub::get_freq);
    EXPECT_EQ(comlib::find_api_sub(u"power", ApiSubGroup::set), ApiSub::set_power);
    EXPECT_EQ(comlib::find_api_sub(u"power", ApiSubGroup::get), ApiSub::get_power);
    // A sub word is looked up only in the group passed, so a word that only another group lists
    // gives nullopt here.
    EXPECT_EQ(comlib::find_api_sub(u"start", ApiSubGroup::set), std::nullopt);
    EXPECT_EQ(comlib::find_api_sub(u"filename", ApiSubGroup::set), std::nullopt);
    // Every row's identifier is its index.
    for (std::uint32_t i = 0; i < TM_API_MAIN_CMD_COUNT; ++i) EXPECT_EQ(comlib::kApiMainCmdTable[i].id, i);
    for (std::uint32_t i = 0; i < TM_API_SUB_CMD_COUNT; ++i) EXPECT_EQ(comlib::kApiSubCmdTable[i].id, i);
}

TEST(ApiWords, WholeNumbersAreStrictAndSaturate) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::u16string word;
        std::optional<std::int64_t> value;
    };
    // A leading sign is optional; digits past the int64 range clamp to the max, and the negative
    // case to -max rather than min; a lone sign, an empty word, a decimal point or trailing
    // letters give nullopt.
    const Case cases[] = {
        {u"0", 0},
        {u"65535", 65'535},
        {u"-12", -12},
        {u"+7", 7},
        {u"99999999999999999999999", kMax},
        {u"-99999999999999999999999", -kMax},
        {u"", std::nullopt},
        {u"-", std::nullopt},
        {u"12abc", std::nullopt},
        {u"1.5", std::nullopt},
        {u"abc", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(comlib::whole_number(c.word), c.value) << platform::to_utf8(c.word);
}

TEST(ApiWords, ValuesWithUnitsOnEachGeneration) {
    struct Case {
        std::u16string number, unit;
        std::optional<std::int64_t> first, second;
    };
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // The unit scales and then rounds to the nearest hertz: "474.5 MHz" is 474.5 × 1,000,000 =
    // 474,500,000, while 0.0000004 MHz is 0.4 Hz, giving 0, and 0.0000006 MHz is 0.6 Hz, giving 1;
    // a "1e999" that no double can hold is refused on both generations instead of saturating.
    const Case cases[] = {
        {u"100", u"mhz", 100'000'000, 100'000'000},
        {u"474.5", u"MHz", 474'500'000, 474'500'000},
        {u"2.4", u"khz", 2'400, 2'400},
        {u"+1.5", u"mhz", 1'500'000, 1'500'000},
        {u".5", u"khz", 500, 500},
        {u"0.0000004", u"mhz", 0, 0},
        {u"0.0000006", u"mhz", 1, 1},
        {u"474000000", u"hz", 474'000'000, 474'000'000},
        // The second generation reads hertz as a whole number, a negative one as 0.
        {u"474000000.6", u"hz", 474'000'001, std::nullopt},
        {u"-5", u"hz", -4, 0},
        {u"-1", u"mhz", -999'999, -1'000'000},
        // Another unit: refused on the first generation, 0 on the second.
        {u"100", u"ghz", std::nullopt, 0},
        // Far out of range: saturated, never converted out of range.
        {u"1e30", u"hz", kMax, std::nullopt},
        {u"1e30", u"mhz", kMax, kMax},
        {u"-1e30", u"khz", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()},
        {u"1e999", u"mhz", std::nullopt, std::nullopt},
        {u"abc", u"mhz", std::nullopt, std::nullopt},
        {u"1.2.3", u"mhz", std::nullopt, std::nullopt},
        {u"1e", u"mhz", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string what = platform::to_utf8(c.number + u" " + c.unit);
        // Each number and unit pair is read by both generations' functions, with the pair echoed
        // on failure so the failing case can be told apart.
        EXPECT_EQ(comlib::first_generation_value(c.number, c.unit), c.first) << what;
        EXPECT_EQ(comlib::second_generation_value(c.number, c.unit), c.second) << what;
    }
}

}  // namespace
