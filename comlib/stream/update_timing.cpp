#include "comlib/stream/update_timing.hpp"

#include <cmath>

#include "platform/text/format.hpp"

namespace comlib {
namespace {
constexpr unsigned kDefaultRate = 10'000'000U;
}  // namespace

unsigned UpdateTiming::direction_rate(bool full_band_as_capture) const {
    const unsigned direction = state_.direction.load();
    if (direction == 0) return state_.settings.get(&_TmSettingBlock_t::PlayIQRate);
    if (direction == 1 || (full_band_as_capture && direction == 3)) {
        if (state_.second_generation()) return state_.settings.get(&_TmSettingBlock_t::RecordIQRate);
        return state_.settings.get(&_TmSettingBlock_t::CaptureBW) == TM_BW_24MHZ ? 30'000'000U : kDefaultRate;
    }
    return kDefaultRate;
}

unsigned UpdateTiming::default_update_period() const {
    if (state_.second_generation()) return 85;
    unsigned rate = direction_rate();
    // A play rate of 0 would divide by zero; the period then follows the default 10 MS/s.
    if (rate == 0) rate = kDefaultRate;
    const float period = (10'000'000.0F / static_cast<float>(rate)) * 100.0F;
    return static_cast<unsigned>(period);
}

void UpdateTiming::set_remote_update_speed(unsigned speed) {
    if (speed > TM_REMOTE_UPDATE_SPEED_4) return;
    unsigned period = 0;
    if (state_.second_generation()) {
        static constexpr unsigned kPeriods[] = {55, 85, 115, 145, 185};
        period = kPeriods[speed];
    } else {
        static constexpr float kFactors[] = {80.0F, 100.0F, 130.0F, 160.0F, 200.0F};
        unsigned rate = direction_rate();
        if (rate == 0) rate = kDefaultRate;  // never divide by a zero play rate
        period = static_cast<unsigned>((10'000'000.0F / static_cast<float>(rate)) * kFactors[speed]);
    }
    state_.settings.set(&_TmSettingBlock_t::RemoteUpdateSpeed, speed);
    update_period_ms_.store(period);
    lines_.status(platform::format(u"Update Time : %u", period));
}

unsigned UpdateTiming::total_raw_bytes_to_fft() {
    const unsigned bytes = spectrum_bytes();
    if (state_.settings.get(&_TmSettingBlock_t::ResBW) > 3) return 0;  // nothing more is done
    set_remote_update_speed(state_.settings.get(&_TmSettingBlock_t::RemoteUpdateSpeed));
    return bytes;
}

unsigned UpdateTiming::spectrum_bytes() const {
    // In the HD Radio system mode the HD Radio player sizes the spectrum; it arrives with HD Radio
    // playback, until then that mode is sized like the others.
    static constexpr double kDivisors[] = {3000.0, 5000.0, 10000.0, 20000.0};
    const unsigned index = state_.settings.get(&_TmSettingBlock_t::ResBW);
    if (index > 3) return 0;
    auto samples = static_cast<unsigned>(std::lround(static_cast<double>(direction_rate(true)) / kDivisors[index]));
    if (samples % 2 != 0) ++samples;
    return samples * 4;
}

}  // namespace comlib
