// Opening a recording for play: a project file, a black-box set or an event set. An opener
// reads the recording's description, makes it the session's play selection, reads its gain and
// power tables, sets the play hardware to the recording and shows the host the first spectrum.
//
// Nothing of the previous selection changes until the description has been read whole: a file
// that is refused leaves the session's description, paths, tables and set list as they were.
// Openers run on the console thread while nothing plays (the commands check the run status).

#include <algorithm>

#include "comlib/core/tenths.hpp"
#include "comlib/files/file_manage.hpp"
#include "comlib/files/file_names.hpp"
#include "comlib/files/gain_lines.hpp"
#include "comlib/files/play_list.hpp"
#include "comlib/files/sample_file.hpp"
#include "comlib/play/player.hpp"
#include "platform/text/format.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace {

constexpr int kAgcGainSpeedMs = 250;
constexpr std::int32_t kGainRangeLimit = 300;   // 0.1 dB
constexpr std::int32_t kGainRangeFloor = -900;  // 0.1 dB
constexpr std::uint32_t kLowBandHz = 48'000'000;

// A recorded gain in dB as the board takes it: tenths of a dB, truncated toward zero, 16 bits,
// computed in double (comlib/core/tenths.hpp saturates what a hostile file could hold).
short board_tenths(float db) { return comlib::tenths_toward_zero(static_cast<double>(db)); }

}  // namespace

namespace comlib {

TM_CMD_ID_e Player::open_row(Opener opener) {
    switch (opener) {
    case Opener::play_file: return TM_CMD_PLAYFILE;
    case Opener::play_file_ex: return TM_CMD_PLAYFILEEX;
    case Opener::second: break;
    }
    return TM_CMD_T2PLAYFILE;
}

unsigned Player::open(Opener opener, const std::u16string& path, int kind) {
    const TM_CMD_ID_e row = open_row(opener);
    CTmFileManage& catalogue = *env_.catalogue;
    _TmFileInfo_t info{};
    bool read = false;
    switch (kind) {
    case TM_FILE_KIND_PROJECT: read = catalogue.parse_project_header(0, path, info); break;
    case TM_FILE_KIND_EVENT: read = catalogue.read_event_set(0, path, info, true); break;
    default: read = catalogue.read_black_box_set(0, path, info, true); break;
    }
    const std::vector<TmPlayListEntry>& files =
        kind == TM_FILE_KIND_EVENT ? catalogue.event_play_list() : catalogue.black_box_file_list();
    if (!read || (kind != TM_FILE_KIND_PROJECT && files.empty())) {
        link_.ack(status::kPlayFile, row);
        link_.error_report(status::kPlayFile);
        lines_.status(u"Playfile:Fail");
        return status::kPlayFile;
    }
    link_.ack(0, row);
    lines_.status(u"Tamrel Project File:Ok");
    // A set is played through its list; both of its paths are the set's own file.
    const std::u16string sample_path =
        kind == TM_FILE_KIND_PROJECT ? file_folder(path) + std::u16string(file_info_name(info.SampleName)) : path;
    {
        std::lock_guard lock(paths_mutex_);
        sample_path_ = sample_path;
        project_path_ = path;
        file_path_ = path;
        sample_paths_.clear();
        if (kind == TM_FILE_KIND_PROJECT) {
            sample_paths_.push_back(sample_path);
        } else {
            for (const TmPlayListEntry& member : files) sample_paths_.push_back(member.sample_path);
        }
    }
    info_ = info;
    kind_.store(kind);
    files_.set_kind(kind);
    agc_.store(info.AGC == 1 ? 1 : 0);
    select(&info_);
    link_.to_host(TM_CMD_GAIN_CHANNEL, TM_RW_GRAPH_RESET, 0, nullptr);
    link_.to_host(TM_CMD_GPS_CHANNEL, TM_RW_GRAPH_RESET, 0, nullptr);
    double max_power = static_cast<double>(kNoPower);
    unsigned max_position = 0;
    if (kind == TM_FILE_KIND_PROJECT) {
        // "playfile" also shows the host the whole recorded log at once.
        gains_from_project(path, opener == Opener::play_file, max_power, max_position);
    } else {
        gains_from_set(kind, max_power, max_position);
    }
    const unsigned frequency_status = set_play_hardware(opener, max_power, max_position);
    link_.set_raw_data_limit(engine_.timing.total_raw_bytes_to_fft());

    send_first_spectrum(kind == TM_FILE_KIND_PROJECT ? sample_path : files.front().sample_path);
    return frequency_status;
}

unsigned Player::select(const _TmFileInfo_t* description) {
    if (description == nullptr) return status::kRefused;
    const _TmFileInfo_t& d = *description;
    position_.elapsed_s.store(0);
    state_.settings.set(&_TmSettingBlock_t::PlayBW, static_cast<std::uint32_t>(d.Bandwidth));
    state_.settings.set(&_TmSettingBlock_t::PlayFreq, d.CenterFreq);
    state_.settings.set(&_TmSettingBlock_t::PlayIQRate, d.IQRate);
    state_.settings.set(&_TmSettingBlock_t::PlayFileLength, d.Duration);
    state_.settings.set(&_TmSettingBlock_t::PlayRepeatStart, 0U);
    state_.settings.set(&_TmSettingBlock_t::PlayRepeatEnd, d.Duration);
    position_.start_offset.store(d.StartOffset);
    position_.repeat_start_byte.store(d.StartOffset);
    position_.repeat_end_byte.store(d.StartOffset + bytes_per_second() * d.Duration);
    position_.set_both(d.StartOffset);
    lines_.status(platform::format(u"IQ Rate:%u Hz", d.IQRate).c_str());
    // The windows put their labels ("File Name:", "Frequency:", "BW:") before the values.
    lines_.set_static_text(TM_STATIC_PLAY_FILE, std::u16string(file_info_name(d.ProjectName)));
    lines_.set_static_text(TM_STATIC_PLAY_FREQ, platform::format(u"%u Hz", d.CenterFreq));
    const auto bandwidth_mhz = static_cast<float>(static_cast<double>(d.IQRate) * 0.8 / 1'000'000.0);
    lines_.set_static_text(TM_STATIC_PLAY_BW, platform::format(u"%.3f MHz", static_cast<double>(bandwidth_mhz)));
    return 0;
}

std::uint64_t Player::bytes_per_second() const {
    // 4 bytes per sample, (rate × 4.0 + 0.5) truncated: at most 280,000,000 for the highest
    // rate; a rate whose bytes would not fit 32 bits gives 0 rather than an undefined conversion.
    return iqw_bytes_per_second(state_.settings.get(&_TmSettingBlock_t::PlayIQRate));
}

unsigned Player::set_play_hardware(Opener opener, double max_power, unsigned max_position) {
        const std::uint32_t bandwidth = state_.settings.get(&_TmSettingBlock_t::PlayBW);
    const std::uint32_t rate = state_.settings.get(&_TmSettingBlock_t::PlayIQRate);
    const std::uint32_t centre = state_.settings.get(&_TmSettingBlock_t::PlayFreq);
    const std::uint32_t duration = state_.settings.get(&_TmSettingBlock_t::PlayFileLength);
    auto send_short = [&](TM_CMD_ID_e cmd, TM_RW_ID_e rw, short value) {
        link_.to_host(cmd, rw, sizeof value, &value);
    };
    auto send_range = [&](TM_RW_ID_e rw, std::int32_t maximum, std::int32_t minimum) {
        gain_range_max_.store(maximum);
        gain_range_min_.store(minimum);
        const std::int32_t range[2] = {maximum, minimum};
        link_.to_host(TM_CMD_INFO, rw, sizeof range, range);
    };
    auto reported = [this](unsigned status) {
        if (status != 0) link_.error_report(status);
        return status;
    };
    const CTamrelAPI& device = *env_.device;
    if (opener == Opener::second) {
        reported(device.Tm2PlaySetIQRate(rate));
        const float file_gain = gain_table_.empty() ? 0.0F : gain_table_[0];
        file_gain_db.store(file_gain);
        const short e = board_tenths(file_gain);
        const auto base = state_.settings.get(&_TmSettingBlock_t::PlayGain);
        device.Tm2PlaySetLogGain(saturated_short(std::int64_t{e} + base));
        device.Tm2PlaySetFilePowerGain(e);
        device.Tm2PlaySetUserGain(0);
        send_short(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN, e);
        send_short(TM_CMD_GAIN_CHANNEL, TM_RW_PLAY_GAIN, e);
        // The loudest recorded gain sets how far the operator may raise the play gain. A
        // recording without a whole second has no gain to go by: it counts as 0 dB.
        const std::size_t seconds = std::min<std::size_t>(duration, gain_table_.size());
        int k = 0;
        if (seconds > 0) {
            const float loudest = *std::max_element(gain_table_.begin(),
                                                    gain_table_.begin() + static_cast<std::ptrdiff_t>(seconds));
            k = tenths_toward_zero(loudest);  // in float, as the range always was
        }
        const int offset = offset_gain.load();
        const int minimum = std::max(kGainRangeFloor - offset - k, -kGainRangeLimit);
        const int headroom = centre < kLowBandHz ? 100 : 30;
        const int maximum = std::clamp(headroom + 200 - offset - k, 0, kGainRangeLimit);
        send_range(TM_RW_T2_PLAY_GAIN_RANGE, maximum, minimum);
        return reported(device.Tm2PlaySetFreq(centre));
    }

    // With AGC the recording's gain moved, so play follows it from the first second (the
    // follower takes over from there); without, the loudest second's gain is used, and the third
    // value is its power instead of a ramp speed.
    float file_gain = file_gain_db.load();
    int third = kAgcGainSpeedMs;
    if (info_.AGC == 1) {
        if (!gain_table_.empty()) file_gain = gain_table_[0];
        last_file_gain.store(file_gain);
    } else {
        if (max_position != 0 && max_position <= duration && max_position - 1 < gain_table_.size()) {
            file_gain = gain_table_[max_position - 1];
        }
        third = tenths_rounded(max_power);
    }
    file_gain_db.store(file_gain);
    const short g = board_tenths(file_gain);
    reported(device.PlaySetBW(bandwidth, rate));
    device.PlaySetCapturingGainOrSetCapturedGain(bandwidth, g, static_cast<unsigned>(third));
    send_short(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN, g);
    short read_back = g;
    device.PlayGetCapturingGainOrSetCapturedGain(read_back);
    send_short(TM_CMD_GAIN_CHANNEL, TM_RW_PLAY_GAIN, read_back);
    if (opener == Opener::play_file_ex) {
        std::int32_t maximum = kGainRangeLimit;
        std::int32_t minimum = -kGainRangeLimit;
        if (read_back > 0) maximum = kGainRangeLimit - read_back;
        if (read_back < 0) minimum = std::max(kGainRangeFloor - read_back, -kGainRangeLimit);
        send_range(TM_RW_PLAY_GAIN_RANGE, maximum, minimum);
    }
    return reported(device.PlaySetCenterFreq(centre));
}

void Player::send_full_path(const std::u16string& path) const {
    lines_.send_message(platform::kMsgPlayFilePath, platform::text_wparam(path.c_str()), 0);
}

unsigned Player::set_log_gain(float gain_db) const {
    const int base = state_.settings.get(&_TmSettingBlock_t::PlayGain);
    return env_.device->Tm2PlaySetLogGain(saturated_short(std::int64_t{base} + tenths_toward_zero(gain_db)));
}

}  // namespace comlib
