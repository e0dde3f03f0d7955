// The first generation's settings that the board records and the session reads back: the play
// gain, rate and spectral inversion, the capture path (centre frequency, input range, pre-amp,
// loop-through, AGC) and the board as a whole (mode, 10 MHz reference, trigger). The play
// bandwidth and centre frequency setters are in instrument_play.cpp.
//
// A setter refuses a value outside its range with status_invalid_argument and changes nothing.

#include "tamrelapi/sim/arguments.hpp"
#include "tamrelapi/sim/instrument.hpp"
#include "tamrelapi/sim/system_mode_ranges.hpp"
#include "tamrelapi/status.hpp"

namespace tamrel::sim {

// Play

unsigned Instrument::PlayGetCenterFreq(unsigned& hz) {
    return get("PlayGetCenterFreq", Needs::first_open, hz,
               [this] { return play_settings_.get().center_freq; });
}

unsigned Instrument::PlaySetGain(short gain) {
    return put("PlaySetGain", Needs::first_open, arg("gain", gain), is_play_gain(gain),
               [&] { play_settings_.update([gain](PlaySettings& s) { s.gain = gain; }); });
}

unsigned Instrument::PlayGetGain(short& gain) {
    return get("PlayGetGain", Needs::first_open, gain,
               [this] { return play_settings_.get().gain; });
}

unsigned Instrument::PlayGetBW(unsigned& iq_rate) {
    return get("PlayGetBW", Needs::first_open, iq_rate,
               [this] { return play_settings_.get().iq_rate; });
}

unsigned Instrument::PlaySetSpectralInv(unsigned on) {
    return put("PlaySetSpectralInv", Needs::first_open, arg("on", on), is_switch(on), [&] {
        play_settings_.update([on](PlaySettings& s) { s.spectral_inversion = on; });
    });
}

// The play DAC's symbol rate is the play rate PlaySetBW set.
unsigned Instrument::CAD9789_GetArbSymRate(unsigned& rate) {
    return get("CAD9789::GetArbSymRate", Needs::first_open, rate,
               [this] { return play_settings_.get().iq_rate; });
}

// Capture

unsigned Instrument::CaptureSetCenterFreq(unsigned hz) {
    return put("CaptureSetCenterFreq", Needs::first_open, arg("hz", hz), is_capture_center_freq(hz),
               [&] { capture_settings_.update([hz](CaptureSettings& s) { s.center_freq = hz; }); });
}

unsigned Instrument::CaptureGetCenterFreq(unsigned& hz) {
    return get("CaptureGetCenterFreq", Needs::first_open, hz,
               [this] { return capture_settings_.get().center_freq; });
}

// The range sets the capture gain the board reports (and the capture source's signal level
// follows it); a gain set afterwards through the control interface overrides it until the next
// range.
unsigned Instrument::CaptureSetRange(short range) {
    return put("CaptureSetRange", Needs::first_open, arg("range", range), is_capture_range(range),
               [&] {
                   capture_settings_.update([range](CaptureSettings& s) { s.range = range; });
                   readings_.update(
                       [range](Readings& r) { r.capture_gain = capture_gain_of_range(range); });
               });
}

unsigned Instrument::CaptureGetRange(short& range) {
    return get("CaptureGetRange", Needs::first_open, range,
               [this] { return capture_settings_.get().range; });
}

unsigned Instrument::CaptureSetPreAmp(unsigned on) {
    return put("CaptureSetPreAmp", Needs::first_open, arg("on", on), is_switch(on),
               [&] { capture_settings_.update([on](CaptureSettings& s) { s.pre_amp = on; }); });
}

unsigned Instrument::CaptureGetPreAmp(unsigned& on) {
    return get("CaptureGetPreAmp", Needs::first_open, on,
               [this] { return capture_settings_.get().pre_amp; });
}

unsigned Instrument::CaptureSetLoopThr(unsigned on) {
    return put("CaptureSetLoopThr", Needs::first_open, arg("on", on), is_switch(on), [&] {
        capture_settings_.update([on](CaptureSettings& s) { s.loop_through = on; });
    });
}

unsigned Instrument::CaptureSetAGC(unsigned on) {
    return put("CaptureSetAGC", Needs::first_open, arg("on", on), is_switch(on),
               [&] { capture_settings_.update([on](CaptureSettings& s) { s.agc = on; }); });
}

unsigned Instrument::CaptureSetAGCSpeed(unsigned ms) {
    return put("CaptureSetAGCSpeed", Needs::first_open, arg("ms", ms), is_agc_speed(ms),
               [&] { capture_settings_.update([ms](CaptureSettings& s) { s.agc_speed = ms; }); });
}

unsigned Instrument::CaptureGetAGCSpeed(unsigned& ms) {
    return get("CaptureGetAGCSpeed", Needs::first_open, ms,
               [this] { return capture_settings_.get().agc_speed; });
}

// System

unsigned Instrument::SetCapturePlayMode(unsigned mode) {
    return put(
        "SetCapturePlayMode", Needs::first_open, arg("mode", mode), is_board_mode(mode),
        [&] { system_settings_.update([mode](SystemSettings& s) { s.board_mode = mode; }); });
}

unsigned Instrument::SetRef10M(unsigned external) {
    return put("SetRef10M", Needs::first_open, arg("external", external), is_switch(external), [&] {
        system_settings_.update([external](SystemSettings& s) { s.ref_10m = external; });
    });
}

unsigned Instrument::GetRef10M(unsigned& external) {
    return get("GetRef10M", Needs::first_open, external,
               [this] { return system_settings_.get().ref_10m; });
}

unsigned Instrument::SetTrigger(unsigned on) {
    return put("SetTrigger", Needs::first_open, arg("on", on), is_switch(on),
               [&] { system_settings_.update([on](SystemSettings& s) { s.trigger = on; }); });
}

unsigned Instrument::GetTrigger(unsigned& on) {
    return get("GetTrigger", Needs::first_open, on,
               [this] { return system_settings_.get().trigger; });
}

}  // namespace tamrel::sim

namespace tamrel::sim {

// The second generation's record and system settings: the same switches and values the first
// generation's board keeps (one board, one reference and one trigger), and the trigger output
// level, which only the second generation has.

unsigned Instrument::Tm2RecordSetPlayBackEnb(unsigned on) {
    return put("Tm2RecordSetPlayBackEnb", Needs::second_open, arg("on", on), is_switch(on), [&] {
        capture_settings_.update([on](CaptureSettings& s) { s.loop_through = on; });
    });
}

unsigned Instrument::Tm2RecordSetAGCState(unsigned on) {
    return put("Tm2RecordSetAGCState", Needs::second_open, arg("on", on), is_switch(on),
               [&] { capture_settings_.update([on](CaptureSettings& s) { s.agc = on; }); });
}

unsigned Instrument::Tm2RecordGetAGCSpeed(unsigned& ms) {
    return get("Tm2RecordGetAGCSpeed", Needs::second_open, ms, [this] { return capture_settings_.get().agc_speed; });
}

unsigned Instrument::Tm2RecordSetAGCSpeed(unsigned ms) {
    return put("Tm2RecordSetAGCSpeed", Needs::second_open, arg("ms", ms), is_agc_speed(ms),
               [&] { capture_settings_.update([ms](CaptureSettings& s) { s.agc_speed = ms; }); });
}

unsigned Instrument::Tm2SystemGetRef10MHz(unsigned& external) {
    return get("Tm2SystemGetRef10MHz", Needs::second_open, external, [this] { return system_settings_.get().ref_10m; });
}

unsigned Instrument::Tm2SystemSetRef10MHz(unsigned external) {
    return put("Tm2SystemSetRef10MHz", Needs::second_open, arg("external", external), is_switch(external), [&] {
        system_settings_.update([external](SystemSettings& s) { s.ref_10m = external; });
    });
}

unsigned Instrument::Tm2SystemGetTrigger(unsigned& on) {
    return get("Tm2SystemGetTrigger", Needs::second_open, on, [this] { return system_settings_.get().trigger; });
}

unsigned Instrument::Tm2SystemSetTrigger(unsigned on) {
    return put("Tm2SystemSetTrigger", Needs::second_open, arg("on", on), is_switch(on),
               [&] { system_settings_.update([on](SystemSettings& s) { s.trigger = on; }); });
}

unsigned Instrument::Tm2SystemGetTriggerOutLevel(unsigned& level) {
    return get("Tm2SystemGetTriggerOutLevel", Needs::second_open, level,
               [this] { return system_settings_.get().trigger_out_level; });
}

unsigned Instrument::Tm2SystemSetTriggerOutLevel(unsigned level) {
    return put("Tm2SystemSetTriggerOutLevel", Needs::second_open, arg("level", level), is_switch(level), [&] {
        system_settings_.update([level](SystemSettings& s) { s.trigger_out_level = level; });
    });
}

}  // namespace tamrel::sim

namespace tamrel::sim {

// The second generation's capture range sets the capture gain as the first generation's does;
// its play spectral inversion is the board's one switch.

unsigned Instrument::Tm2RecordSetRange(short range) {
    const SystemModeRanges mode = ranges_of_system_mode(transfer_.get().system_mode);
    return put("Tm2RecordSetRange", Needs::second_open, arg("range", range),
               within(range, mode.range_min, mode.range_max), [&] {
        capture_settings_.update([range](CaptureSettings& s) { s.range = range; });
        readings_.update([range](Readings& r) { r.capture_gain = capture_gain_of_range(range); });
    });
}

unsigned Instrument::Tm2RecordGetRange(short& range) {
    return get("Tm2RecordGetRange", Needs::second_open, range, [this] { return capture_settings_.get().range; });
}

unsigned Instrument::Tm2PlayGetFreq(unsigned& hz) {
    return get("Tm2PlayGetFreq", Needs::second_open, hz,
               [this] { return play_settings_.get().tm2_freq.value_or(tm2_power_on_play_freq); });
}

unsigned Instrument::Tm2PlayGetIQRate(unsigned& rate) {
    return get("Tm2PlayGetIQRate", Needs::second_open, rate,
               [this] { return play_settings_.get().tm2_iq_rate.value_or(tm2_power_on_play_rate); });
}

unsigned Instrument::Tm2PlayGetUserGain(short& tenth_db) {
    return get("Tm2PlayGetUserGain", Needs::second_open, tenth_db,
               [this] { return play_settings_.get().user_gain.value_or(short{0}); });
}

unsigned Instrument::Tm2PlaySetSpectralInv(unsigned on) {
    return put("Tm2PlaySetSpectralInv", Needs::second_open, arg("on", on), is_switch(on),
               [&] { play_settings_.update([on](PlaySettings& s) { s.spectral_inversion = on; }); });
}

}  // namespace tamrel::sim

namespace tamrel::sim {

// Noise injection: the board keeps the switch and the levels; the samples played are not changed
// (the play output stays comparable byte for byte), the settings show what the board was told.

unsigned Instrument::Tm2PlaySetAwgnEnb(unsigned on) {
    return put("Tm2PlaySetAwgnEnb", Needs::second_open, arg("on", on), is_switch(on),
               [&] { play_settings_.update([on](PlaySettings& s) { s.awgn_enable = on; }); });
}

unsigned Instrument::Tm2PlayGetAwgnSN(unsigned& levels) {
    return get("Tm2PlayGetAwgnSN", Needs::second_open, levels, [this] { return play_settings_.get().awgn_levels; });
}

unsigned Instrument::Tm2PlaySetAwgnSN(unsigned levels) {
    return put("Tm2PlaySetAwgnSN", Needs::second_open, arg("levels", levels), is_awgn_levels(levels),
               [&] { play_settings_.update([levels](PlaySettings& s) { s.awgn_levels = levels; }); });
}

}  // namespace tamrel::sim
