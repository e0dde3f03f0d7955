// The second generation's record and play path settings: the capture centre frequency and input
// range (and autorange), the full-band sweep's range, and the play centre frequency, gain, I/Q
// rate, spectral inversion and noise injection. The frequencies, the range
// and the gain are checked against the limit set of the system mode; the usage lines are the
// commands' own, "[Min~Max]" and all.
//
// Compared with the commands' first design: t2fullbandfreq checks the sweep's ends against the
// full-band limits and wants the stop above the start, saying why before its usage line;
// t2playiqrate refuses a rate outside the system mode's I/Q rate limits (0 among them) and, like
// arb, keeps the rate it has when the board refuses the new one (the first design stored it
// while playing even when the board had refused it); both ends of the repeat range move to the
// new rate and play goes on from the repeat start, where the elapsed seconds say it is (the
// first design moved only the start and played on from the start of the recording).

#include <cstdint>

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "platform/text/format.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {

constexpr std::int64_t kMaxAwgnLevel = 16'384;

// The range on the board and in the block, its window, the line made with `range_format`, and
// the capture gain it gives.
void set_t2_range(Services& s, short range, const char16_t* range_format) {
    if (const unsigned status = s.dev().Tm2RecordSetRange(range)) s.link.error_report(status);
    s.state.settings.set(&_TmSettingBlock_t::CaptureRange, range);
    s.lines.set_static_text(TM_STATIC_CAPTURE_RANGE, platform::format(u"%d X 0.1dBm", static_cast<int>(range)));
    s.lines.status(platform::format(range_format, static_cast<int>(range)));
    report_capture_gain(s, u"Capture Gain:%.1f", true);
}

void awgn_line(const Services& s, std::uint32_t levels) {
    s.lines.status(platform::format(u"t2playawgnsn : S/N(%u/%u)", levels & 0xFFFFU, levels >> 16));
}

}  // namespace

void cmd_t2recordfreq(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (in.form == ArgumentForm::read) {
        unsigned hz = s.state.settings.get(&_TmSettingBlock_t::CaptureFreq);
        if (const unsigned status = s.dev().Tm2RecordGetFreq(hz)) s.link.error_report(status);
        s.lines.status(platform::format(u"t2recordfreq : %u hz", hz));
        return;
    }
    const Tm2LimitSet limits = s.device.limits();
    if (in.form != ArgumentForm::write || in.value < limits.freq_min || in.value > limits.freq_max) {
        s.lines.usage(u"Usage(read) : t2recordfreq", u"Usage(write) : t2recordfreq [Min~Max] (hz)");
        return;
    }
    const auto hz = static_cast<unsigned>(in.value);
    if (const unsigned status = s.dev().Tm2RecordSetFreq(hz)) s.link.error_report(status);
    s.state.settings.set(&_TmSettingBlock_t::CaptureFreq, hz);
    s.lines.set_static_text(TM_STATIC_CAPTURE_FREQ, platform::format(u"%u Hz", hz));
    s.lines.status(platform::format(u"t2recordfreq : %u hz", hz));
}

void cmd_t2recordrange(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (in.form == ArgumentForm::read) {
        short range = s.state.settings.get(&_TmSettingBlock_t::CaptureRange);
        if (const unsigned status = s.dev().Tm2RecordGetRange(range)) s.link.error_report(status);
        s.lines.status(platform::format(u"t2recordrange : %d x 0.1dBm", static_cast<int>(range)));
        return;
    }
    const Tm2LimitSet limits = s.device.limits();
    if (in.form == ArgumentForm::usage) {
        s.lines.usage(u"Usage(read) : t2recordrange", u"Usage(write) : t2recordrange [Min~Max] ( x 0.1dBm)");
        return;
    }
    if (in.value < limits.record_range_min || in.value > limits.record_range_max) {
        s.lines.usage(u"Usage(read) : t2recordrange",
                      platform::format(u"Usage(write) : t2recordrange [Min~%d] (x 0.1dBm)", limits.record_range_max)
                          .c_str());
        return;
    }
    set_t2_range(s, static_cast<short>(in.value), u"t2recordrange : %d x 0.1dBm");
}

void cmd_t2autorange(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    const Tm2LimitSet limits = s.device.limits();
    if (in.form != ArgumentForm::write || in.value < limits.record_range_min || in.value > limits.record_range_max) {
        s.lines.status(platform::format(u"Usage(write) : t2autorange [%d~%d] ( x 0.1dBm)", limits.record_range_min,
                                        limits.record_range_max));
        return;
    }
    set_t2_range(s, static_cast<short>(in.value), u"Capture Range: %d x 0.1dBm");
}

// The sweep's range. Both ends are checked against the full-band limits of the hardware variant
// and the stop must lie above the start: a sweep outside the band, or one whose stop lies at or
// below its start, would tune the board where it cannot go or never wrap.
void cmd_t2fullbandfreq(const Command& c) {
    Services& s = c.s;
    std::int64_t values[3] = {0, 0, 0};
    const int scanned = scan_numbers(argument_text(c.line, c.word_end), values, 3);
    const std::int64_t start = values[0];
    const std::int64_t stop = values[1];
    if (scanned != 2) {
        s.lines.status(u"Usage(write) : t2fullbandfreq min max");
        return;
    }
    const Tm2LimitSet limits = s.device.limits();
    if (start < limits.fullband_start_min || start > limits.fullband_start_max || stop < limits.fullband_stop_min ||
        stop > limits.fullband_stop_max || stop <= start) {
        s.lines.status(platform::format(u"t2fullbandfreq: start %u~%u Hz, stop %u~%u Hz and above the start",
                                        limits.fullband_start_min, limits.fullband_start_max,
                                        limits.fullband_stop_min, limits.fullband_stop_max));
        s.lines.status(u"Usage(write) : t2fullbandfreq min max");
        return;
    }
    s.engine.sweep.start_hz.store(static_cast<std::uint32_t>(start));
    s.engine.sweep.stop_hz.store(static_cast<std::uint32_t>(stop));
    s.engine.preview.full_band_segment.store(0);
    s.lines.status(platform::format(u"Full Band : %u ~ %u", static_cast<std::uint32_t>(start),
                                    static_cast<std::uint32_t>(stop)));
}

void cmd_t2playfreq(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (in.form == ArgumentForm::read) {
        unsigned hz = s.state.settings.get(&_TmSettingBlock_t::PlayFreq);
        if (const unsigned status = s.dev().Tm2PlayGetFreq(hz)) s.link.error_report(status);
        s.lines.status(platform::format(u"t2playfreq:%u", hz));
        return;
    }
    if (in.form == ArgumentForm::usage) {
        s.lines.usage(u"Usage(read) : t2playfreq", u"Usage(write) : t2playfreq freq");
        return;
    }
    const Tm2LimitSet limits = s.device.limits();
    if (in.value < limits.freq_min || in.value > limits.freq_max) {
        s.lines.usage(u"Usage(read) : t2playfreq", u"Usage(write) : t2playfreq Hz");
        return;
    }
    const auto hz = static_cast<unsigned>(in.value);
    s.state.settings.set(&_TmSettingBlock_t::PlayFreq, hz);
    if (const unsigned status = s.dev().Tm2PlaySetFreq(hz)) s.link.error_report(status);
    s.lines.status(u"t2playfreq:Ok");
    s.lines.set_static_text(TM_STATIC_PLAY_FREQ, platform::format(u"%u Hz", hz));
}

void cmd_t2playgain(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (in.form == ArgumentForm::read) {
        short gain = s.state.settings.get(&_TmSettingBlock_t::PlayGain);
        if (const unsigned status = s.dev().Tm2PlayGetUserGain(gain)) s.link.error_report(status);
        s.lines.status(platform::format(u"t2playgain : %d x 01dB", static_cast<int>(gain)));
        return;
    }
    if (in.form == ArgumentForm::usage) {
        s.lines.usage(u"Usage(read) : t2playgain", u"Usage(write) : t2playgain 01dB");
        return;
    }
    // The value is taken as a signed 16-bit number, as the field holds it.
    const auto gain = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(in.value) & 0xFFFFU));
    const Tm2LimitSet limits = s.device.limits();
    if (gain < limits.play_gain_min || gain > limits.play_gain_max) {
        s.lines.usage(u"Usage(read) : t2playgain", u"Usage(write) : t2playgain a(a x 01dB)");
        return;
    }
    // The follower hands the gain to the board while playing; nothing is said here.
    s.state.settings.set(&_TmSettingBlock_t::PlayGain, gain);
    s.lines.set_static_text(TM_STATIC_PLAY_GAIN, platform::format(u"%d X0.1dB", static_cast<int>(gain)));
}

void cmd_t2playspecinv(const Command& c) {
    switch_setting_command(c, {u"Usage(read) : t2playspecinv", u"Usage(wrtie) : t2playspecinv 0/1(Off/On)",
                               u"t2playspecinv:On", u"t2playspecinv:Off", &CTamrelAPI::Tm2PlaySetSpectralInv,
                               &_TmSettingBlock_t::PlaySpecInv, TM_STATIC_PLAY_SPECINV, false});
}

void cmd_t2playawgnenb(const Command& c) {
    switch_setting_command(c, {u"Usage(read) : t2playawgnenb", u"Usage(wrtie) : t2playawgnenb 0/1(Off/On)",
                               u"t2playawgnenb:On", u"t2playawgnenb:Off", &CTamrelAPI::Tm2PlaySetAwgnEnb,
                               &_TmSettingBlock_t::AwgnEnable, std::nullopt, false});
}

void cmd_t2playawgnsn(const Command& c) {
    Services& s = c.s;
    std::int64_t levels_in[2] = {0, 0};
    const int scanned = scan_numbers(argument_text(c.line, c.word_end), levels_in, 2);
    const std::int64_t signal = levels_in[0];
    const std::int64_t noise = levels_in[1];
    if (scanned == -1) {
        unsigned levels = s.state.settings.get(&_TmSettingBlock_t::AwgnSN);
        if (const unsigned status = s.dev().Tm2PlayGetAwgnSN(levels)) s.link.error_report(status);
        awgn_line(s, levels);
        return;
    }
    if (scanned != 2 || signal < 0 || signal > kMaxAwgnLevel || noise < 0 || noise > kMaxAwgnLevel) {
        s.lines.usage(u"Usage(read) : t2playawgnsn",
                      u"Usage(write) : t2playawgnsn Signal Noise ([Signal or Noise:0~16384])");
        return;
    }
    const auto levels = static_cast<std::uint32_t>(noise * 65'536 + signal);
    if (const unsigned status = s.dev().Tm2PlaySetAwgnSN(levels)) s.link.error_report(status);
    s.state.settings.set(&_TmSettingBlock_t::AwgnSN, levels);
    awgn_line(s, levels);
}

// The play rate, changed as arb changes it (change_play_rate): a rate the board refuses is not
// stored, and play goes on at the rate it has. The rate must lie within the I/Q rate limits of
// the system mode (as the player remote API's sample rate must): 0 would leave play without
// bytes per second to count positions with.
void cmd_t2playiqrate(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (in.form == ArgumentForm::read) {
        unsigned rate = s.state.settings.get(&_TmSettingBlock_t::PlayIQRate);
        if (const unsigned status = s.dev().Tm2PlayGetIQRate(rate)) s.link.error_report(status);
        s.lines.status(platform::format(u"t2playiqrate:%u", rate));
        return;
    }
    const Tm2LimitSet limits = s.device.limits();
    if (in.form != ArgumentForm::write || in.value < limits.record_iq_rate_min || in.value > limits.record_iq_rate_max) {
        s.lines.usage(u"Usage(read) : t2playiqrate", u"Usage(write) : t2playiqrate (Min ~ Max)");
        return;
    }
    const auto rate = static_cast<unsigned>(in.value);
    change_play_rate(
        s, s.board(true),
        [&](TmMode_e mode) {
            if (const unsigned status = s.dev().Tm2PlaySetIQRate(rate)) {
                s.link.error_report(status);
                if (mode == TM_MODE_INIT) s.lines.status(u"t2playiqrate:Fail");
            } else {
                s.state.settings.set(&_TmSettingBlock_t::PlayIQRate, rate);
            }
            return s.state.settings.get(&_TmSettingBlock_t::PlayIQRate);
        },
        [&](unsigned now) { s.lines.status(platform::format(u"t2playiqrate:%u", now)); });
}

}  // namespace comlib
