// The "play" and "set" words: each checks the run status, the system mode and its value, then
// queues the console line of the instrument's generation.
//
// Compared with the protocol's first design: every value must be wholly a number (a word such
// as "abc" is refused instead of read as 0) and is range-checked before any conversion, so
// "set freq 1e30 hz" is refused instead of overflowing; "set play_section" wants both ends
// within the recording; the first generation has no trigger-out level command, so "set
// trigger_out_level" is answered "Invalid Cmd" there and nothing is queued (the first design
// queued a line no command answers and replied "Received").

#include <cstdint>

#include "comlib/core/status_codes.hpp"
#include "comlib/playerapi/api_results.hpp"
#include "comlib/playerapi/api_tables.hpp"
#include "comlib/playerapi/player_api.hpp"
#include "platform/fs/file_ops.hpp"
#include "platform/text/format.hpp"

namespace comlib {
namespace {

constexpr std::int64_t kFirstPlayFreqMin = 50'000'000;
constexpr std::int64_t kFirstPlayFreqMax = 1'000'000'000;
constexpr std::int64_t kFirstPlayRateMin = 4'687'502;
constexpr std::int64_t kFirstPlayRateMax = 30'000'000;

// The words of a switch: 0 for `off`, 1 for `on`, none for anything else.
std::optional<int> switch_word(std::u16string_view word, std::u16string_view off, std::u16string_view on) {
    if (same_word(word, off)) return 0;
    if (same_word(word, on)) return 1;
    return std::nullopt;
}

bool within(const std::optional<std::int64_t>& value, std::int64_t low, std::int64_t high) {
    return value && *value >= low && *value <= high;
}

// A switch's console row for each generation; 0 for the first generation's missing one.
struct SwitchRows {
    TM_CMD_ID_e first;
    TM_CMD_ID_e second;
    std::u16string_view off;
    std::u16string_view on;
};

}  // namespace

std::u16string PlayerApi::play(const ApiWords& words, bool second) {
    if (words.count != 2) return kInvalidParam;
    const std::optional<ApiSub> sub = find_api_sub(words.sub(), ApiSubGroup::play);
    if (!sub) return kInvalidCmd;
    const unsigned run = state_.run_status();
    const bool in_hd_radio = hd_radio_mode(second);
    // The row of the generation and system mode: first generation, second, HD Radio.
    auto row = [&](TM_CMD_ID_e first, TM_CMD_ID_e second_row, TM_CMD_ID_e hd_row) {
        return in_hd_radio ? hd_row : second ? second_row : first;
    };
    switch (*sub) {
        case ApiSub::start:
            if (run == status::kRunPlaying || run == status::kRunPaused) return kInvalidStatus;
            if (in_hd_radio ? !hd_radio().file_open : play_seconds() == 0) return kInvalidStatus;
            queue_line(row(TM_CMD_PLAY_START, TM_CMD_T2PLAY_START, TM_CMD_HDR_PLAY_START), u"1");
            return kReceived;
        case ApiSub::stop:
            if (run != status::kRunPlaying && run != status::kRunPaused) return kInvalidStatus;
            queue_line(row(TM_CMD_PLAY_START, TM_CMD_T2PLAY_START, TM_CMD_HDR_PLAY_START), u"0");
            return kReceived;
        case ApiSub::pause:
            if (run != status::kRunPlaying) return kInvalidStatus;
            queue_line(row(TM_CMD_PLAY_PAUSE, TM_CMD_T2PLAYPAUSE, TM_CMD_HDR_PAUSE));
            return kReceived;
        case ApiSub::resume:
            if (run != status::kRunPaused) return kInvalidStatus;
            queue_line(row(TM_CMD_PLAY_RESUME, TM_CMD_T2PLAYRESUME, TM_CMD_HDR_RESUME));
            return kReceived;
        default:
            return kInvalidCmd;
    }
}

std::u16string PlayerApi::set(std::u16string_view text, const ApiWords& words, bool second) {
    const bool directory = same_word(words.sub(), u"current_directory");
    if (words.count == 4 && !directory) {
        // With a unit, or a section's two ends.
        const std::optional<ApiSub> sub = find_api_sub(words.sub(), ApiSubGroup::set);
        if (sub != ApiSub::set_freq && sub != ApiSub::set_play_section && sub != ApiSub::set_sample_rate) {
            return kInvalidCmd;
        }
        return set_value(*sub, words, second);
    }
    if (words.count == 3 || directory) {
        const std::optional<ApiSub> sub = find_api_sub(words.sub(), ApiSubGroup::set);
        if (!sub) return kInvalidCmd;
        return *sub == ApiSub::set_current_directory ? set_directory(text, words, second) : set_value(*sub, words, second);
    }
    return kInvalidParam;
}

std::u16string PlayerApi::set_value(ApiSub sub, const ApiWords& words, bool second) {
    const bool in_hd_radio = hd_radio_mode(second);
    const bool four_words = words.count == 4;  // a unit, or a section's second end
    // A frequency or rate: with its unit, or a whole number (the second generation's frequency
    // counting a negative one as 0).
    auto scaled = [&]() -> std::optional<std::int64_t> {
        if (four_words) {
            return second ? second_generation_value(words.value1(), words.value2())
                          : first_generation_value(words.value1(), words.value2());
        }
        const std::optional<std::int64_t> value = whole_number(words.value1());
        if (second && sub == ApiSub::set_freq && value && *value < 0) return 0;
        return value;
    };
    const std::optional<std::int64_t> number = four_words ? std::nullopt : whole_number(words.value1());
    auto switch_line = [&](const SwitchRows& rows) -> std::u16string {
        const std::optional<int> on = switch_word(words.value1(), rows.off, rows.on);
        if (!on) return kInvalidParam;
        queue_line(second ? rows.second : rows.first, *on == 1 ? u"1" : u"0");
        return kReceived;
    };

    switch (sub) {
        case ApiSub::set_freq: {
            const std::optional<std::int64_t> hz = scaled();
            if (!second) {
                if (!within(hz, kFirstPlayFreqMin, kFirstPlayFreqMax)) return kInvalidParam;
                queue_line(TM_CMD_PLAYFREQ, platform::format(u"%d", static_cast<int>(*hz)));
                return kReceived;
            }
            const Tm2LimitSet limits = device_.limits();
            if (!within(hz, limits.freq_min, limits.freq_max)) return kInvalidParam;
            queue_line(TM_CMD_T2PLAYFREQ, platform::format(u"%u", static_cast<std::uint32_t>(*hz)));
            return kReceived;
        }
        case ApiSub::set_sample_rate: {
            if (in_hd_radio) return kInvalidStatus;
            const std::optional<std::int64_t> rate = scaled();
            if (!second) {
                if (!within(rate, kFirstPlayRateMin, kFirstPlayRateMax)) return kInvalidParam;
                queue_line(TM_CMD_ARB, platform::format(u"%u", static_cast<std::uint32_t>(*rate)));
                return kReceived;
            }
            const Tm2LimitSet limits = device_.limits();
            if (!within(rate, limits.record_iq_rate_min, limits.record_iq_rate_max)) return kInvalidParam;
            queue_line(TM_CMD_T2PLAYIQRATE, platform::format(u"%u", static_cast<std::uint32_t>(*rate)));
            return kReceived;
        }
        case ApiSub::set_gain:
            if (in_hd_radio) return kInvalidStatus;
            if (!within(number, player_.gain_range_min(), player_.gain_range_max())) return kInvalidParam;
            queue_line(second ? TM_CMD_T2PLAYGAIN : TM_CMD_PLAYGAIN, platform::format(u"%d", static_cast<int>(*number)));
            return kReceived;
        case ApiSub::set_play_time_current: {
            const std::uint32_t seconds = in_hd_radio ? hd_radio().file_seconds : play_seconds();
            if (!within(number, 0, seconds)) return kInvalidParam;
            const TM_CMD_ID_e row = in_hd_radio ? TM_CMD_HDR_PP : second ? TM_CMD_T2PP : TM_CMD_PP;
            queue_line(row, platform::format(u"%d", static_cast<int>(*number)));
            return kReceived;
        }
        case ApiSub::set_play_section: {
            if (!four_words) return kInvalidParam;  // it needs both ends
            if (in_hd_radio) return kInvalidStatus;
            const std::optional<std::int64_t> first = whole_number(words.value1());
            const std::optional<std::int64_t> last = whole_number(words.value2());
            const std::uint32_t seconds = play_seconds();
            if (!within(first, 0, seconds) || !within(last, 0, seconds)) return kInvalidParam;
            queue_line(second ? TM_CMD_T2PLAYREPEAT : TM_CMD_PLAYREPEAT,
                       platform::format(u"%d %d", static_cast<int>(*first), static_cast<int>(*last)));
            return kReceived;
        }
        case ApiSub::set_spec_inv:
            return switch_line({TM_CMD_PLAYSPECINV, TM_CMD_T2PLAYSPECINV, u"off", u"on"});
        case ApiSub::set_trigger_out_level:
            if (!second) return kInvalidCmd;  // the first generation has no trigger-out level command
            return switch_line({TM_CMD_T2TRGOUTLEVEL, TM_CMD_T2TRGOUTLEVEL, u"low", u"high"});
        case ApiSub::set_extclk:
            return switch_line({TM_CMD_EXTCLK, TM_CMD_T2REFCLK, u"off", u"on"});
        case ApiSub::set_trigger_in:
            return switch_line({TM_CMD_TRIGGER, TM_CMD_T2TRIGGER, u"off", u"on"});
        case ApiSub::set_power: {
            if (!second) return kInvalidCmd;
            if (!in_hd_radio) return kInvalidStatus;
            const std::int64_t offset = hd_radio().power_offset;
            if (!within(number, offset + player_.gain_range_min(), offset + player_.gain_range_max())) {
                return kInvalidParam;
            }
            queue_line(TM_CMD_HDR_GAIN, platform::format(u"%d", static_cast<int>(*number - offset)));
            return kReceived;
        }
        default:
            return kInvalidCmd;
    }
}

std::u16string PlayerApi::set_directory(std::u16string_view text, const ApiWords& words, bool second) {
    if (playing_or_paused()) return kInvalidStatus;
    std::u16string folder(words.rest_after(text, 1));
    if (folder.empty()) return kInvalidParam;
    // "D:\TamrelData\" is kept as "D:\TamrelData"; a drive root keeps its backslash.
    if (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
    if (folder.size() <= 2) return kInvalidParam;
    const platform::Result<bool> is_folder = platform::is_directory(*env_.drives, folder);
    if (!is_folder.ok() || !*is_folder) return kInvalidParam;
    {
        std::lock_guard lock(directory_mutex_);
        current_directory_ = folder;
    }
    const std::u16string arguments = u"1 " + folder;
    queue_line(TM_CMD_FOLDERLIST, arguments);
    queue_line(TM_CMD_FILELIST, arguments);
    if (second) queue_line(TM_CMD_HDR_FILELIST, arguments);
    return kReceived;
}

}  // namespace comlib
