#pragma once
// The console's command handlers (console/*_commands.cpp) and the helpers several of them share.
// Private to the console: the handler table and the tests reach the handlers through here; the
// rest of the session knows only command_services.hpp.
//
// Thread-safety: every handler runs on the console thread (or a test's), one at a time.

#include <functional>
#include <optional>

#include "comlib/console/command_line.hpp"
#include "comlib/console/command_services.hpp"
#include "comlib/core/types.hpp"

namespace comlib {

// ---- Connection (connection_commands.cpp).
void cmd_search(const Command& c);
void cmd_connect(const Command& c);
void cmd_disconnect(const Command& c);
void cmd_syncdata(const Command& c);

// ---- Recording and its capture-time limit (mode_commands.cpp).
void cmd_record(const Command& c);
void cmd_preview(const Command& c);
void cmd_t2record(const Command& c);
void cmd_t2preview(const Command& c);
void cmd_capturestoptype(const Command& c);
void cmd_capturetime(const Command& c);
// A mode command: read form prints the current mode; 1 stops what runs and starts `mode`, 0
// stops `mode`, each through the board port of the generation the command belongs to.
void mode_command(const Command& c, bool second, TmMode_e mode, const char16_t* read_help,
                  const char16_t* write_help);

// ---- The black-box recorder (black_box_commands.cpp).
void cmd_bbrrecord(const Command& c);
void cmd_t2bbrrecord(const Command& c);
void cmd_bbrset(const Command& c);
void cmd_bbrevent(const Command& c);
void cmd_t2recordfreq(const Command& c);
void cmd_t2recordrange(const Command& c);
void cmd_t2playfreq(const Command& c);
void cmd_t2playgain(const Command& c);
void cmd_t2playspecinv(const Command& c);
void cmd_t2autorange(const Command& c);
void cmd_t2fullbandfreq(const Command& c);
void cmd_t2playawgnenb(const Command& c);
void cmd_t2playawgnsn(const Command& c);
void cmd_t2sysmode(const Command& c);
// A play-rate change as arb and t2playiqrate make it, under the mode controller's lock: only
// while idle or playing ("Invalid Play Mode!" otherwise). Play that runs is halted; `apply` hands
// the rate to the board, stores it when the board takes it and returns the rate to report; every
// byte position then follows the new rate, halted play goes on from the start of the repeat
// range, `report` says the rate while in PLAY, and the raw-data limit follows.
void change_play_rate(Services& s, const BoardPort& board, const std::function<unsigned(TmMode_e)>& apply,
                      const std::function<void(unsigned)>& report);
void cmd_t2playiqrate(const Command& c);
void cmd_t2recordplayback(const Command& c);
void cmd_t2recordagc(const Command& c);
void cmd_t2recordagcspeed(const Command& c);
void cmd_t2refclk(const Command& c);
void cmd_t2trigger(const Command& c);
void cmd_t2trgoutlevel(const Command& c);
void cmd_evtrecord(const Command& c);
void cmd_evtconfig(const Command& c);
void cmd_evtready(const Command& c);
void cmd_evtgen(const Command& c);

// ---- The full-band preview and its sweep (full_band_commands.cpp).
void cmd_fullbandpreview(const Command& c);
void cmd_t2fullbandpreview(const Command& c);
void cmd_fullbandrequest(const Command& c);
void cmd_t2fullbandrequest(const Command& c);

// ---- Capture rate (capture_rate_commands.cpp).
void cmd_capturebw(const Command& c);
void cmd_t2recordiqrate(const Command& c);

// ---- First-generation capture settings (capture_setting_commands.cpp).
void cmd_capturefreq(const Command& c);
void cmd_capturerange(const Command& c);
void cmd_autorange(const Command& c);
void cmd_captureamp(const Command& c);
void cmd_captureloop(const Command& c);
void cmd_captureagc(const Command& c);
void cmd_captureagcspeed(const Command& c);
// The capture gain read from the board (the last one known when the read fails), as a status
// line made with `format` ("%.1f" for the dB value), through the board port of `second`.
void report_capture_gain(Services& s, const char16_t* format, bool second = false);
// With loop-through on, the play path compensates the capture gain.
void compensate_loop_through(Services& s);
// The range on the board and in the block, the range read back (with `range_format`) and the
// capture gain it gives.
void set_capture_range(Services& s, short range, const char16_t* range_format);

// The AGC speed of either generation, 10 to 1,000 ms: read from the board; a write is stored
// (and shown) whether or not the board took it. `format` makes the line from the speed.
struct AgcSpeedWords {
    const char16_t* read_help;
    const char16_t* write_help;
    const char16_t* format;
    unsigned (CTamrelAPI::*get)(unsigned&) const;
    unsigned (CTamrelAPI::*set)(unsigned) const;
};
void agc_speed_command(const Command& c, const AgcSpeedWords& w);

// ---- 0/1 switches of either generation (switch_commands.cpp).
// True for the read form and a write of 0 or 1; else the usage lines `read_help`, `write_help`.
bool switch_argument(const Services& s, const NumberArgument& in, const char16_t* read_help,
                     const char16_t* write_help);
// A switch kept in the settings block (loop-through, AGC, spectral inversion, noise injection):
// its words, its device call, its field, its window (none for some), and whether a write holds
// the gain/trigger follower meanwhile. The write stores the value only when the board took it;
// both forms end with the line of the stored value, and a write sets the window.
struct SettingSwitch {
    const char16_t* read_help;
    const char16_t* write_help;
    const char16_t* on_line;
    const char16_t* off_line;
    unsigned (CTamrelAPI::*set)(unsigned) const;
    std::uint32_t _TmSettingBlock_t::*field;
    std::optional<TmStaticWinType_e> window;
    bool holds_follower;
};
void switch_setting_command(const Command& c, const SettingSwitch& w);

// ---- Settings without a mode change (setting_commands.cpp).
void cmd_remoteupdatespeed(const Command& c);
void cmd_resbw(const Command& c);
void cmd_capturegain(const Command& c);

// ---- First-generation play settings (play_setting_commands.cpp).
void cmd_playfreq(const Command& c);
void cmd_playgain(const Command& c);
void cmd_arb(const Command& c);
void cmd_playspecinv(const Command& c);

// ---- First-generation system commands (system_commands.cpp).
void cmd_extclk(const Command& c);
void cmd_trigger(const Command& c);
void cmd_modechange(const Command& c);

// ---- Play (play_commands.cpp).
void cmd_play(const Command& c);
void cmd_playpause(const Command& c);
void cmd_playresume(const Command& c);
void cmd_pp(const Command& c);
void cmd_playrepeat(const Command& c);
void cmd_t2play(const Command& c);
void cmd_t2playpause(const Command& c);
void cmd_t2playresume(const Command& c);
void cmd_t2pp(const Command& c);
void cmd_t2playrepeat(const Command& c);
// Seek and repeat-range changes of both generations ("pp", "playrepeat", "t2pp", ...).
void play_seek_command(const Command& c, bool second);
void play_repeat_command(const Command& c, bool second);

// ---- Selecting a recording for play and its gain log (play_file_commands.cpp).
void cmd_playfile(const Command& c);
void cmd_playfileex(const Command& c);
void cmd_t2playfile(const Command& c);
void cmd_logrequest(const Command& c);
// The play-file commands: `which` 0 "playfile", 1 "playfileex", 2 "t2playfile".
void play_file_command(const Command& c, int which);

// ---- Listings (listing_commands.cpp).
void cmd_folderlist(const Command& c);
void cmd_filelist(const Command& c);

// ---- Naming, deleting and renaming recordings (file_commands.cpp).
void cmd_capturefile(const Command& c);
void cmd_deletefile(const Command& c);
void cmd_deletefileex(const Command& c);
void cmd_renamesrcfile(const Command& c);
void cmd_renamedstfile(const Command& c);

// ---- Storage and the working drive (drive_commands.cpp).
void cmd_storage(const Command& c);
void cmd_drive(const Command& c);
void cmd_rescandisk(const Command& c);

// ---- The copy worker's requests (copy_commands.cpp).
void cmd_copydstdrive(const Command& c);
void cmd_copysrcfile(const Command& c);
void cmd_copycancle(const Command& c);

}  // namespace comlib
