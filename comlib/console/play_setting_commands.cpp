// The first generation's play setting commands: centre frequency, gain, I/Q rate (arb) and
// spectral inversion. A new I/Q rate while play runs halts play, sets the board and lets the
// player move the repeat range and the position to the new rate before play goes on.

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "platform/text/format.hpp"
#include "tamrelapi/converters.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {

constexpr int kPlayFreqMin = 50'000'000;
constexpr int kPlayFreqMax = 1'000'000'000;
constexpr int kPlayGainLimit = 300;
constexpr unsigned kRate8MHz = 10'000'000;
constexpr unsigned kRate24MHz = 30'000'000;

}  // namespace

void cmd_playfreq(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    const ArgumentForm form = in.form;
    const std::int64_t value = in.value;
    const CTamrelAPI& device = s.dev();
    if (form == ArgumentForm::read) {
        unsigned hz = s.state.settings.get(&_TmSettingBlock_t::PlayFreq);
        if (const unsigned status = device.PlayGetCenterFreq(hz)) s.link.error_report(status);
        s.lines.status(platform::format(u"playfreq:%u", hz));
        return;
    }
    if (form != ArgumentForm::write || value < kPlayFreqMin || value > kPlayFreqMax) {
        s.lines.usage(u"Usage(read) : playfreq", u"Usage(write) : playfreq freq");
        return;
    }
    const auto hz = static_cast<std::uint32_t>(value);
    s.state.settings.set(&_TmSettingBlock_t::PlayFreq, hz);
    if (const unsigned status = device.PlaySetCenterFreq(hz)) {
        s.link.error_report(status);
        s.lines.status(u"playfreq:Fail");
        return;
    }
    s.lines.status(u"playfreq:Ok");
    s.lines.set_static_text(TM_STATIC_PLAY_FREQ, platform::format(u"%u Hz", hz));
}

void cmd_playgain(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    const ArgumentForm form = in.form;
    const std::int64_t value = in.value;
    const CTamrelAPI& device = s.dev();
    auto report_gain = [&] {
        short tenths = s.state.settings.get(&_TmSettingBlock_t::PlayGain);
        if (const unsigned status = device.PlayGetGain(tenths)) s.link.error_report(status);
        s.lines.status(platform::format(u"Play Gain : %d x 01dB", static_cast<int>(tenths)));
    };
    if (form == ArgumentForm::read) {
        report_gain();
        return;
    }
    if (form == ArgumentForm::usage) {
        s.lines.usage(u"Usage(read) : playgain", u"Usage(write) : playgain 01dB");
        return;
    }
    // The low 16 bits, taken as signed: what a remote controller's 16-bit field carries.
    const auto gain = static_cast<short>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFU));
    if (gain < -kPlayGainLimit || gain > kPlayGainLimit) {
        s.lines.usage(u"Usage(read) : playgain", u"Usage(write) : playgain a(a x 01dB)");
        return;
    }
    s.state.settings.set(&_TmSettingBlock_t::PlayGain, gain);
    if (const unsigned status = device.PlaySetGain(gain)) {
        s.link.error_report(status);
        s.lines.status(u"playgain:Fail");
    } else {
        s.lines.status(u"playgain:Ok");
    }
    report_gain();
    s.lines.set_static_text(TM_STATIC_PLAY_GAIN, platform::format(u"%d X0.1dB", static_cast<int>(gain)));
}

void cmd_arb(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    const ArgumentForm form = in.form;
    if (form == ArgumentForm::read) {
        unsigned rate = s.state.settings.get(&_TmSettingBlock_t::PlayIQRate);
        if (const unsigned status = s.env.arb_converter->GetArbSymRate(rate)) s.link.error_report(status);
        s.lines.status(platform::format(u"I/Q Rate:%u", rate));
        return;
    }
    // A rate beyond 32 bits is no rate: the usage reply, as for a wrong count.
    if (form != ArgumentForm::write || in.value < 0 || in.value > std::int64_t{UINT32_MAX}) {
        s.lines.usage(u"Usage(read) : arb", u"Usage(write) : arb a(2343751 ~ 30000000)");
        return;
    }
    const auto value = static_cast<unsigned>(in.value);
    const CTamrelAPI& device = s.dev();
    change_play_rate(
        s, s.board(s.state.second_generation()),
        [&](TmMode_e mode) {
            const unsigned type = value == kRate8MHz ? 0U : value == kRate24MHz ? 1U : 2U;
            // A rate the board refuses (0 included) is never stored, so the play arithmetic never
            // divides by it.
            if (const unsigned status = device.PlaySetBW(type, value)) {
                s.link.error_report(status);
                if (mode == TM_MODE_PLAY) s.lines.status(u"I/Q Rate:Fail");
            } else {
                s.state.settings.set(&_TmSettingBlock_t::PlayIQRate, value);
            }
            if (const unsigned status = device.PlaySetCenterFreq(s.state.settings.get(&_TmSettingBlock_t::PlayFreq))) {
                s.link.error_report(status);
            }
            unsigned rate = s.state.settings.get(&_TmSettingBlock_t::PlayIQRate);
            (void)device.PlayGetBW(rate);
            return rate;
        },
        [&](unsigned rate) { s.lines.status(platform::format(u"I/Q Rate:%d", static_cast<int>(rate))); });
}

void change_play_rate(Services& s, const BoardPort& board, const std::function<unsigned(TmMode_e)>& apply,
                      const std::function<void(unsigned)>& report) {
    // Play must not start, stop or move while the rate changes under it.
    auto lock = s.modes.lock();
    const TmMode_e mode = s.state.mode.load();
    if (mode != TM_MODE_INIT && mode != TM_MODE_PLAY) {
        s.lines.status(u"Invalid Play Mode!");
        s.link.set_raw_data_limit(s.engine.timing.total_raw_bytes_to_fft());
        return;
    }
    const bool playing = mode == TM_MODE_PLAY && s.state.run_status() == status::kRunPlaying;
    if (playing && !s.player.halt(board)) {
        s.link.error_report(status::kRefused);  // the rate stays; the engine said why
        return;
    }
    const unsigned reported = apply(mode);
    s.engine.figures.set_play_rate(s.state.settings.get(&_TmSettingBlock_t::PlayIQRate));
    // The new rate moves every byte position: both ends of the repeat range and the play
    // position are recomputed, so they still mark the same seconds (play that was halted goes
    // on from the start of the repeat range).
    s.player.follow_rate_change(board, playing);
    if (mode == TM_MODE_PLAY) report(reported);
    s.link.set_raw_data_limit(s.engine.timing.total_raw_bytes_to_fft());
}

void cmd_playspecinv(const Command& c) {
    switch_setting_command(c, {u"Usage(read) : playspecinv", u"Usage(wrtie) : playspecinv 0/1(Off/On)",
                               u"Spectral INV:On", u"Spectral INV:Off", &CTamrelAPI::PlaySetSpectralInv,
                               &_TmSettingBlock_t::PlaySpecInv, TM_STATIC_PLAY_SPECINV, false});
}

}  // namespace comlib
