#pragma once
// The player remote API's word tables: the main words (7 rows) and the sub words (40 rows), each
// row an identifier equal to its index and a NUL-terminated wide name, laid out like the console
// command table. A sub word may appear twice ("freq" is both a "set" and a "get" word), so sub
// words are looked up within the group of their main word. Words match without regard to case.
//
// Thread-safety: constant data and pure functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "comlib/core/command_table.hpp"

inline constexpr std::size_t TM_API_MAIN_CMD_COUNT = 7;
inline constexpr std::size_t TM_API_SUB_CMD_COUNT = 40;

struct _TmAPIMainCmd_t {
    std::uint32_t id;
    char16_t name[TM_CONSOLE_CMD_NAME_LEN];
};
struct _TmAPISubCmd_t {
    std::uint32_t id;
    char16_t name[TM_CONSOLE_CMD_NAME_LEN];
};
static_assert(sizeof(_TmAPIMainCmd_t) == sizeof(_TmCMdConsoleCmd_t));
static_assert(sizeof(_TmAPISubCmd_t) == sizeof(_TmCMdConsoleCmd_t));

namespace comlib {

extern const _TmAPIMainCmd_t kApiMainCmdTable[TM_API_MAIN_CMD_COUNT];
extern const _TmAPISubCmd_t kApiSubCmdTable[TM_API_SUB_CMD_COUNT];

enum class ApiMain : std::uint32_t { connect, disconnect, openfile, rescandisk, play, set, get };

// The sub words by row. The "set" rows are 4 to 13 and 34, the "get" rows 14 to 33 and 35 to 39.
enum class ApiSub : std::uint32_t {
    start, stop, pause, resume,
    set_freq, set_gain, set_play_time_current, set_play_section, set_spec_inv, set_sample_rate,
    set_trigger_out_level, set_extclk, set_trigger_in, set_current_directory,
    get_play_status, get_openfile, get_freq, get_gain_min, get_gain_max, get_gain, get_rf_out_level,
    get_play_time_total, get_play_time_current, get_play_section, get_spec_inv, get_sample_rate,
    get_trigger_out_level, get_extclk, get_trigger_in, get_current_directory, get_file_count,
    get_filename, get_folder_count, get_foldername,
    set_power, get_power, get_power_min, get_power_max, get_freq_min, get_freq_max,
};

enum class ApiSubGroup { play, set, get };

// True when the two words are equal without regard to ASCII case.
bool same_word(std::u16string_view a, std::u16string_view b);
std::optional<ApiMain> find_api_main(std::u16string_view word);
std::optional<ApiSub> find_api_sub(std::u16string_view word, ApiSubGroup group);

}  // namespace comlib
