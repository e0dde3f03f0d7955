// The "get" words: answered at once from the session's fields, with the value text as the
// reply's result.
//
// Compared with the protocol's first design: "get rf_out_level", "get filename" and "get
// foldername" refuse a negative index, one that is not a number and one beyond their table or
// list with "Invalid Param" (the first design read outside them); the lists are read under the
// catalogue's lock, so a listing being rebuilt by the console is never seen half made.

#include <cmath>
#include <cstdint>

#include "comlib/core/status_codes.hpp"
#include "comlib/files/file_manage.hpp"
#include "comlib/playerapi/api_results.hpp"
#include "comlib/playerapi/api_tables.hpp"
#include "comlib/playerapi/player_api.hpp"
#include "platform/text/format.hpp"

namespace comlib {
namespace {

// The name of a Windows path: what follows its last backslash.
std::u16string name_of(const std::u16string& path) {
    const std::size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// An index word as a list position; none for a word that is not a number or is negative.
std::optional<std::size_t> list_index(std::u16string_view word) {
    const std::optional<std::int64_t> index = whole_number(word);
    if (!index || *index < 0) return std::nullopt;
    return static_cast<std::size_t>(*index);
}

}  // namespace

std::u16string PlayerApi::get(const ApiWords& words, bool second) const {
    if (words.count == 2) return get_value(words, second);
    if (words.count == 3) return get_entry(words, second);
    return kInvalidParam;
}

std::u16string PlayerApi::get_value(const ApiWords& words, bool second) const {
    const std::u16string other = second ? kInvalidCmd : kInvalidParam;
    const std::optional<ApiSub> sub = find_api_sub(words.sub(), ApiSubGroup::get);
    if (!sub) return other;
    const SettingStore& settings = state_.settings;
    const bool in_hd_radio = hd_radio_mode(second);
    auto off_on = [](std::uint32_t value) -> std::u16string { return value == 0 ? u"off" : u"on"; };
    auto tenths = [](std::int64_t value, const char16_t* unit) {
        return platform::format(u"%d (x 0.1%s)", static_cast<int>(value), unit);
    };
    switch (*sub) {
        case ApiSub::get_play_status: {
            const unsigned run = state_.run_status();
            return run == status::kRunPlaying ? u"play" : run == status::kRunPaused ? u"pause" : u"stop";
        }
        case ApiSub::get_openfile:
            return in_hd_radio ? hd_radio().file_name : name_of(player_.file_path());
        case ApiSub::get_freq:
            return platform::format(u"%u (hz)", settings.get(&_TmSettingBlock_t::PlayFreq));
        case ApiSub::get_gain_min:
            return in_hd_radio ? kInvalidStatus : tenths(player_.gain_range_min(), u"dB");
        case ApiSub::get_gain_max:
            return in_hd_radio ? kInvalidStatus : tenths(player_.gain_range_max(), u"dB");
        case ApiSub::get_gain:
            return in_hd_radio ? kInvalidStatus : tenths(settings.get(&_TmSettingBlock_t::PlayGain), u"dB");
        case ApiSub::get_play_time_total:
            return platform::format(u"%d (sec)", in_hd_radio ? hd_radio().file_seconds : play_seconds());
        case ApiSub::get_play_time_current:
            return platform::format(u"%u (sec)", player_.position().elapsed_s.load());
        case ApiSub::get_play_section:
            if (in_hd_radio) return kInvalidStatus;
            return platform::format(u"%d %d (sec)", settings.get(&_TmSettingBlock_t::PlayRepeatStart),
                                    settings.get(&_TmSettingBlock_t::PlayRepeatEnd));
        case ApiSub::get_spec_inv:
            return off_on(settings.get(&_TmSettingBlock_t::PlaySpecInv));
        case ApiSub::get_sample_rate:
            if (in_hd_radio) return kInvalidStatus;
            return platform::format(u"%u (hz)", settings.get(&_TmSettingBlock_t::PlayIQRate));
        case ApiSub::get_trigger_out_level:
            return settings.get(&_TmSettingBlock_t::TriggerOutLevel) == 0 ? u"low" : u"high";
        case ApiSub::get_extclk:
            return off_on(settings.get(&_TmSettingBlock_t::RefClock));
        case ApiSub::get_trigger_in:
            return off_on(settings.get(&_TmSettingBlock_t::Trigger));
        case ApiSub::get_current_directory:
            return current_directory();
        case ApiSub::get_file_count: {
            const std::size_t count = env_.catalogue->listed_file_count() + (second ? hd_radio_list_count() : 0);
            return platform::format(u"%d", static_cast<int>(count));
        }
        case ApiSub::get_folder_count:
            return platform::format(u"%d", static_cast<int>(env_.catalogue->listed_folder_count()));
        case ApiSub::get_power:
        case ApiSub::get_power_min:
        case ApiSub::get_power_max: {
            if (!second) return other;
            if (!in_hd_radio) return kInvalidStatus;
            const std::int64_t offset = hd_radio().power_offset;
            const std::int64_t gain = *sub == ApiSub::get_power     ? settings.get(&_TmSettingBlock_t::PlayGain)
                                      : *sub == ApiSub::get_power_min ? player_.gain_range_min()
                                                                      : player_.gain_range_max();
            return tenths(gain + offset, u"dBm");
        }
        case ApiSub::get_freq_min:
        case ApiSub::get_freq_max: {
            if (!second) return other;
            const Tm2LimitSet limits = device_.limits();
            return platform::format(u"%u (hz)", *sub == ApiSub::get_freq_min ? limits.freq_min : limits.freq_max);
        }
        default:
            return other;
    }
}

std::u16string PlayerApi::get_entry(const ApiWords& words, bool second) const {
    const std::optional<ApiSub> sub = find_api_sub(words.sub(), ApiSubGroup::get);
    const std::optional<std::size_t> index = list_index(words.value1());
    if (sub == ApiSub::get_rf_out_level) {
        if (hd_radio_mode(second)) return kInvalidStatus;
        if (!index || *index > play_seconds()) return kInvalidParam;
        const Player::GainEntry entry = player_.recorded_gain(*index);
        if (!entry.table) return kInvalidStatus;
        if (!entry.present || !std::isfinite(entry.gain_db)) return kInvalidParam;
        // The recorded gain in tenths, rounded half away from zero, plus the play gain. The
        // product is taken in float, as the table holds the gain, so that a gain read as 1.15
        // gives 11.5 tenths and rounds to 12.
        const long recorded = std::lround(entry.gain_db * 10.0F);
        const std::int64_t level = recorded + state_.settings.get(&_TmSettingBlock_t::PlayGain);
        return platform::format(u"%d (x 0.1dBm)", static_cast<int>(level));
    }
    if (sub == ApiSub::get_filename) {
        if (!index) return kInvalidParam;
        const std::size_t files = env_.catalogue->listed_file_count();
        std::optional<std::u16string> name = env_.catalogue->listed_file_name(*index);
        // On the second generation the HD Radio file list follows the file list.
        if (!name && second && *index >= files) name = hd_radio_list_name(*index - files);
        return name ? *name : std::u16string(kInvalidParam);
    }
    if (sub == ApiSub::get_foldername) {
        if (!index) return kInvalidParam;
        const std::optional<std::u16string> name = env_.catalogue->listed_folder_name(*index);
        return name ? *name : std::u16string(kInvalidParam);
    }
    return kInvalidCmd;
}

}  // namespace comlib
