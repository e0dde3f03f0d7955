// The second generation's system mode (t2sysmode) and its record and system switches: record
// playback (loop-through), AGC and its speed, and the trigger output level. The record switches
// are switch_setting_command rows (switch_commands.cpp); the AGC speed, t2refclk and t2trigger
// share the first generation's commands (capture_setting_commands.cpp, system_commands.cpp),
// with only the words and the device calls differing. Each reads its setting back from the
// board or the settings block; a failing device call is reported and, unless the command says
// otherwise, the command goes on.

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "comlib/core/settings_block.hpp"
#include "platform/text/format.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {

constexpr std::uint32_t kSystemModes = 8;
constexpr std::uint32_t kFirstPlayMode = 6;  // 6 PLAY and 7 HD Radio play; 0 to 5 capture
constexpr std::uint32_t kFullBandMode = 5;

const char16_t* system_mode_line(std::uint32_t mode) {
    static constexpr const char16_t* kLines[kSystemModes] = {
        u"T2 Mode : IDLE", u"T2 Mode : HF_HP",         u"T2 Mode : HF_LP", u"T2 Mode : LF",
        u"T2 Mode : LF_AM", u"T2 Mode : FULL_BAND_HF_HP", u"T2 Mode : PLAY",  u"T2 Mode : HD Radio"};
    return mode < kSystemModes ? kLines[mode] : nullptr;
}

// Entering a system mode retunes the board's capture path into the mode's band and ranges: the
// block and the windows take the centre and input range the board now works at, so that
// recordings say where they were made (a value the board cannot report stays as stored). The
// record I/Q rate stays the operator's: the next capture start puts it on the board, or takes
// the board's when the board refuses it.
void adopt_board_capture_path(Services& s) {
    const CTamrelAPI& device = s.dev();
    if (unsigned hz = 0; device.Tm2RecordGetFreq(hz) == 0) {
        s.state.settings.set(&_TmSettingBlock_t::CaptureFreq, hz);
        s.lines.set_static_text(TM_STATIC_CAPTURE_FREQ, platform::format(u"%u Hz", hz));
    }
    if (short range = 0; device.Tm2RecordGetRange(range) == 0) {
        s.state.settings.set(&_TmSettingBlock_t::CaptureRange, range);
        s.lines.set_static_text(TM_STATIC_CAPTURE_RANGE, platform::format(u"%d X 0.1dBm", static_cast<int>(range)));
    }
}

// Stops whatever runs, as a system-mode change does (from idle this only clears the run
// status); a failure is not reported.
void stop_current_mode(Services& s, const BoardPort& board) {
    (void)s.modes.play_record(board, s.state.mode.load(), 0);
}

}  // namespace

// The read form ends with "T2 System : %u hz": the centre frequency the board works at in its
// system mode, as the board reports it (entering a mode may retune it): the capture centre in a
// capture mode, the play centre in a play mode. When the board cannot say, the stored centre.
void cmd_t2sysmode(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (in.form == ArgumentForm::read) {
        unsigned mode = 0;
        if (const unsigned status = s.dev().Tm2GetSystemMode(mode)) {
            s.link.error_report(status);
            return;
        }
        if (const char16_t* line = system_mode_line(mode)) s.lines.status(line);
        const bool play = mode >= kFirstPlayMode && mode < kSystemModes;
        unsigned hz = 0;
        if ((play ? s.dev().Tm2PlayGetFreq(hz) : s.dev().Tm2RecordGetFreq(hz)) != 0) {
            hz = s.state.settings.get(play ? &_TmSettingBlock_t::PlayFreq : &_TmSettingBlock_t::CaptureFreq);
        }
        s.lines.status(platform::format(u"T2 System : %u hz", hz));
        return;
    }
    if (in.form != ArgumentForm::write) return;  // no usage lines: a surplus value is not answered
    // A value no 32-bit field holds is no system mode: it is not wrapped into one (a negative one
    // is stored as its 32 bits, a value above 7).
    if (in.value < std::int64_t{INT32_MIN} || in.value > std::int64_t{UINT32_MAX}) return;
    const auto mode = static_cast<std::uint32_t>(in.value);
    s.state.settings.set(&_TmSettingBlock_t::SystemMode, mode);
    if (mode < kSystemModes) {
        s.state.direction.store(mode < kFirstPlayMode ? 1U : 0U);
        s.lines.status(system_mode_line(mode));
    }
    (void)s.device.init_limits(static_cast<_Tm2SystemMode_e>(mode));
    if (mode >= kSystemModes) return;
    const BoardPort& board = s.board(true);
    s.periodic.stop_follower();
    stop_current_mode(s, board);
    (void)s.dev().Tm2SetSystemMode(mode);
    adopt_board_capture_path(s);
    if (mode == 0) return;
    if (mode < kFirstPlayMode) {
        (void)s.modes.play_record(board, TM_MODE_RECORD_PREVIEW, 1);
        s.link.set_raw_data_limit(s.engine.timing.spectrum_bytes());  // at the rate the preview took
        if (mode != kFullBandMode) s.periodic.start_follower();  // the full-band mode leaves it off
        return;
    }
    s.periodic.start_follower();
    const Tm2LimitSet limits = s.device.limits();
    std::uint32_t play_hz = s.state.settings.get(&_TmSettingBlock_t::PlayFreq);
    if (play_hz < limits.freq_min) play_hz = limits.freq_min;
    if (play_hz > limits.freq_max) play_hz = limits.freq_max;
    s.state.settings.set(&_TmSettingBlock_t::PlayFreq, play_hz);
    s.link.set_raw_data_limit(s.engine.timing.spectrum_bytes());  // the play direction's size
    s.player.offset_gain_work.store(mode == kFirstPlayMode ? s.player.offset_gain.load()
                                                           : s.player.offset_gain_dac.load());
}

void cmd_t2recordplayback(const Command& c) {
    switch_setting_command(c, {u"Usage(read) : t2recordplayback", u"Usage(wrtie) : t2recordplayback 0/1(Off/On)",
                               u"t2recordplayback:On", u"t2recordplayback:Off", &CTamrelAPI::Tm2RecordSetPlayBackEnb,
                               &_TmSettingBlock_t::CaptureLoopThrough, TM_STATIC_CAPTURE_LOOP, true});
}

void cmd_t2recordagc(const Command& c) {
    switch_setting_command(c, {u"Usage(read) : t2recordagc", u"Usage(wrtie) : t2recordagc 0/1(Off/On)",
                               u"t2recordagc:On", u"t2recordagc:Off", &CTamrelAPI::Tm2RecordSetAGCState,
                               &_TmSettingBlock_t::CaptureAGC, TM_STATIC_CAPTURE_AGC, false});
}

void cmd_t2recordagcspeed(const Command& c) {
    agc_speed_command(c, {u"Usage(read) : t2recordagcspeed", u"Usage(write) : t2recordagcspeed [10~500]([10~500]ms)",
                          u"t2recordagcspeed : %u ms", &CTamrelAPI::Tm2RecordGetAGCSpeed,
                          &CTamrelAPI::Tm2RecordSetAGCSpeed});
}

void cmd_t2trgoutlevel(const Command& c) {
    Services& s = c.s;
    const NumberArgument in = scan_number(argument_text(c.line, c.word_end));
    if (!switch_argument(s, in, u"Usage(read) : t2trgoutlevel", u"Usage(write) : t2trgoutlevel 0/1(low/high)")) return;
    const CTamrelAPI& device = s.dev();
    if (in.form == ArgumentForm::write) {
        if (const unsigned status = device.Tm2SystemSetTriggerOutLevel(static_cast<unsigned>(in.value))) {
            s.link.error_report(status);
        }
        s.state.settings.set(&_TmSettingBlock_t::TriggerOutLevel, static_cast<std::uint32_t>(in.value));
    }
    unsigned level = s.state.settings.get(&_TmSettingBlock_t::TriggerOutLevel);
    if (const unsigned status = device.Tm2SystemGetTriggerOutLevel(level)) s.link.error_report(status);
    s.lines.status(level == 0 ? u"t2trgoutlevel:low" : u"t2trgoutlevel:high");
}

}  // namespace comlib
