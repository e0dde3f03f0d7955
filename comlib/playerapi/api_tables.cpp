/*
 * Holds the API's main and sub word tables and looks words up in them. find_api_main and
 * find_api_sub walk their table in row order and compare with same_word, which folds only ASCII A
 * to Z. A row's id is cast straight to ApiMain or ApiSub, so each id must stay equal to its
 * enumerator's position. Sub words pass in_group before they are compared, and that is how a name
 * that appears twice resolves to its set or get row.
 */
#include "comlib/playerapi/api_tables.hpp"

#include <algorithm>
#include <iterator>

namespace comlib {

const _TmAPIMainCmd_t kApiMainCmdTable[TM_API_MAIN_CMD_COUNT] = {
    {0, u"connect"}, {1, u"disconnect"}, {2, u"openfile"}, {3, u"rescandisk"},
    {4, u"play"},    {5, u"set"},        {6, u"get"},
};

// Rows 34 and 35 both read "power", and 4 and 16 both read "freq"; only the group given to
// find_api_sub tells them apart.
const _TmAPISubCmd_t kApiSubCmdTable[TM_API_SUB_CMD_COUNT] = {
    {0, u"start"},
    {1, u"stop"},
    {2, u"pause"},
    {3, u"resume"},
    {4, u"freq"},
    {5, u"gain"},
    {6, u"play_time_current"},
    {7, u"play_section"},
    {8, u"spec_inv"},
    {9, u"sample_rate"},
    {10, u"trigger_out_level"},
    {11, u"extclk"},
    {12, u"trigger_in"},
    {13, u"current_directory"},
    {14, u"play_status"},
    {15, u"openfile"},
    {16, u"freq"},
    {17, u"gain_min"},
    {18, u"gain_max"},
    {19, u"gain"},
    {20, u"rf_out_level"},
    {21, u"play_time_total"},
    {22, u"play_time_current"},
    {23, u"play_section"},
    {24, u"spec_inv"},
    {25, u"sample_rate"},
    {26, u"trigger_out_level"},
    {27, u"extclk"},
    {28, u"trigger_in"},
    {29, u"current_directory"},
    {30, u"file_count"},
    {31, u"filename"},
    {32, u"folder_count"},
    {33, u"foldername"},
    {34, u"power"},
    {35, u"power"},
    {36, u"power_min"},
    {37, u"power_max"},
    {38, u"freq_min"},
    {39, u"freq_max"},
};

namespace {

char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool in_group(std::uint32_t row, ApiSubGroup group) {
    switch (group) {
        case ApiSubGroup::play: return row <= 3;
        // Row 34 sits after the get rows, so the set group is two ranges.
        case ApiSubGroup::set: return (row >= 4 && row <= 13) || row == 34;
        case ApiSubGroup::get: return (row >= 14 && row <= 33) || row >= 35;
    }
    // Reached only for a group value outside the three enumerators.
    return false;
}

}  // namespace

bool same_word(std::u16string_view a, std::u16string_view b) {
    return std::ranges::equal(a, b, [](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

std::optional<ApiMain> find_api_main(std::u16string_view word) {
    for (const _TmAPIMainCmd_t& row : kApiMainCmdTable) {
        if (same_word(word, row.name)) return static_cast<ApiMain>(row.id);
    }
    return std::nullopt;
}

std::optional<ApiSub> find_api_sub(std::u16string_view word, ApiSubGroup group) {
    for (const _TmAPISubCmd_t& row : kApiSubCmdTable) {
        // Within a group each name appears once, so the first match is the only one.
        if (in_group(row.id, group) && same_word(word, row.name)) return static_cast<ApiSub>(row.id);
    }
    return std::nullopt;
}

}  // namespace comlib
