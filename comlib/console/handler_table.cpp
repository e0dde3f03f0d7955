// Which table rows have a command handler. Rows without one (the "None" rows, the second row of
// every repeated name, and the rows whose commands are not built yet) are answered by the string
// commands.

#include <array>

#include "comlib/console/command_services.hpp"
#include "comlib/core/command_table.hpp"
#include "comlib/console/handlers.hpp"

namespace comlib {

// Looks up the handler for a command-table row and returns nullptr both for rows left empty below
// and for any row at or past TM_CONSOLE_CMD_COUNT, so a caller can treat both cases the same way.
CommandHandler command_handler(std::size_t row) {
    // The lambda fills the table only on the first call, and C++ runs a function-local static's
    // initialiser once even if several first calls race; every later call only reads it.
    static const std::array<CommandHandler, TM_CONSOLE_CMD_COUNT> kHandlers = [] {
        // The empty braces value-initialise every entry to nullptr, which is what marks a row as
        // having no handler unless a line below assigns it.
        std::array<CommandHandler, TM_CONSOLE_CMD_COUNT> table{};
        // Each assignment indexes by a TM_CMD_ id without a bounds check, so every id used here
        // must be below TM_CONSOLE_CMD_COUNT; if a row were assigned twice, the later handler
        // would win.
        table[TM_CMD_SEARCH] = &cmd_search;
        table[TM_CMD_CONNECT] = &cmd_connect;
        table[TM_CMD_DISCONNECT] = &cmd_disconnect;
        // Start rows carry the whole command: cmd_record goes to mode_command, whose 0/1 argument
        // either stops or starts recording, so there is no separate stop row to fill.
        table[TM_CMD_RECORD_START] = &cmd_record;
        table[TM_CMD_PREVIEW_START] = &cmd_preview;
        table[TM_CMD_SYNCDATA] = &cmd_syncdata;
        table[TM_CMD_CAPTURESTOPTYPE] = &cmd_capturestoptype;
        table[TM_CMD_CAPTURETIME] = &cmd_capturetime;
        table[TM_CMD_CAPTUREBW] = &cmd_capturebw;
        table[TM_CMD_T2RECORDIQRATE] = &cmd_t2recordiqrate;
        // A "t2" handler differs from its first-generation twin only in passing second=true, so
        // mode_command acts through the second board port.
        table[TM_CMD_T2RECORD_START] = &cmd_t2record;
        table[TM_CMD_T2PREVIEW_START] = &cmd_t2preview;
        table[TM_CMD_PLAY_START] = &cmd_play;
        table[TM_CMD_PLAY_PAUSE] = &cmd_playpause;
        table[TM_CMD_PLAY_RESUME] = &cmd_playresume;
        // cmd_pp and cmd_t2pp both call play_seek_command, differing only in the generation flag,
        // which chooses the board port, the acknowledgement row and the "pp"/"t2pp" status text.
        table[TM_CMD_PP] = &cmd_pp;
        table[TM_CMD_PLAYREPEAT] = &cmd_playrepeat;
        table[TM_CMD_PLAYFILE] = &cmd_playfile;
        // cmd_playfile, cmd_playfileex and cmd_t2playfile all reach play_file_command with which
        // 0, 1 and 2, which decides the opener and how a failure is reported.
        table[TM_CMD_PLAYFILEEX] = &cmd_playfileex;
        table[TM_CMD_LOGREQUEST] = &cmd_logrequest;
        table[TM_CMD_BBRRECORD_START] = &cmd_bbrrecord;
        table[TM_CMD_BBRSET] = &cmd_bbrset;
        table[TM_CMD_BBREVENT] = &cmd_bbrevent;
        table[TM_CMD_FULLBANDPREVIEW_START] = &cmd_fullbandpreview;
        table[TM_CMD_FULLBANDREQUEST] = &cmd_fullbandrequest;
        table[TM_CMD_T2BBRRECORD_START] = &cmd_t2bbrrecord;
        table[TM_CMD_T2FULLBANDPREVIEW_START] = &cmd_t2fullbandpreview;
        table[TM_CMD_T2FULLBANDREQUEST] = &cmd_t2fullbandrequest;
        table[TM_CMD_FOLDERLIST] = &cmd_folderlist;
        table[TM_CMD_FILELIST] = &cmd_filelist;
        table[TM_CMD_CAPTUREFILE] = &cmd_capturefile;
        table[TM_CMD_DELETEFILE] = &cmd_deletefile;
        table[TM_CMD_DELETEFILEEX] = &cmd_deletefileex;
        table[TM_CMD_RENAMESRCFILE] = &cmd_renamesrcfile;
        table[TM_CMD_RENAMEDSTFILE] = &cmd_renamedstfile;
        table[TM_CMD_STORAGE] = &cmd_storage;
        table[TM_CMD_DRIVE] = &cmd_drive;
        table[TM_CMD_RESCANDISK] = &cmd_rescandisk;
        table[TM_CMD_COPYDSTDRIVE] = &cmd_copydstdrive;
        table[TM_CMD_COPYSRCFILE] = &cmd_copysrcfile;
        table[TM_CMD_COPYCANCLE] = &cmd_copycancle;
        table[TM_CMD_T2PLAY_START] = &cmd_t2play;
        table[TM_CMD_T2PLAYPAUSE] = &cmd_t2playpause;
        table[TM_CMD_T2PLAYRESUME] = &cmd_t2playresume;
        table[TM_CMD_T2PLAYFILE] = &cmd_t2playfile;
        table[TM_CMD_T2PP] = &cmd_t2pp;
        table[TM_CMD_T2PLAYREPEAT] = &cmd_t2playrepeat;
        table[TM_CMD_REMOTEUPDATESPEED] = &cmd_remoteupdatespeed;
        table[TM_CMD_RESBW] = &cmd_resbw;
        table[TM_CMD_CAPTUREGAIN] = &cmd_capturegain;
        table[TM_CMD_CAPTUREFREQ] = &cmd_capturefreq;
        table[TM_CMD_CAPTURERANGE] = &cmd_capturerange;
        table[TM_CMD_AUTORANGE] = &cmd_autorange;
        table[TM_CMD_CAPTUREAMP] = &cmd_captureamp;
        table[TM_CMD_CAPTURELOOP] = &cmd_captureloop;
        table[TM_CMD_CAPTUREAGC] = &cmd_captureagc;
        table[TM_CMD_CAPTUREAGCSPEED] = &cmd_captureagcspeed;
        table[TM_CMD_PLAYFREQ] = &cmd_playfreq;
        table[TM_CMD_PLAYGAIN] = &cmd_playgain;
        table[TM_CMD_ARB] = &cmd_arb;
        table[TM_CMD_PLAYSPECINV] = &cmd_playspecinv;
        table[TM_CMD_EXTCLK] = &cmd_extclk;
        table[TM_CMD_TRIGGER] = &cmd_trigger;
        table[TM_CMD_MODECHANGE] = &cmd_modechange;
        table[TM_CMD_T2RECORDFREQ] = &cmd_t2recordfreq;
        table[TM_CMD_T2RECORDRANGE] = &cmd_t2recordrange;
        table[TM_CMD_T2PLAYFREQ] = &cmd_t2playfreq;
        table[TM_CMD_T2PLAYGAIN] = &cmd_t2playgain;
        table[TM_CMD_T2PLAYSPECINV] = &cmd_t2playspecinv;
        table[TM_CMD_T2AUTORANGE] = &cmd_t2autorange;
        table[TM_CMD_T2FULLBANDFREQ] = &cmd_t2fullbandfreq;
        table[TM_CMD_T2PLAYAWGNENB] = &cmd_t2playawgnenb;
        table[TM_CMD_T2PLAYAWGNSN] = &cmd_t2playawgnsn;
        table[TM_CMD_T2SYSMODE] = &cmd_t2sysmode;
        table[TM_CMD_T2PLAYIQRATE] = &cmd_t2playiqrate;
        table[TM_CMD_T2RECORDPLAYBACK] = &cmd_t2recordplayback;
        table[TM_CMD_T2RECORDAGC] = &cmd_t2recordagc;
        table[TM_CMD_T2RECORDAGCSPEED] = &cmd_t2recordagcspeed;
        table[TM_CMD_T2REFCLK] = &cmd_t2refclk;
        table[TM_CMD_T2TRIGGER] = &cmd_t2trigger;
        table[TM_CMD_T2TRGOUTLEVEL] = &cmd_t2trgoutlevel;
        table[TM_CMD_EVTRECORD_START] = &cmd_evtrecord;
        table[TM_CMD_EVTCONFIG] = &cmd_evtconfig;
        table[TM_CMD_EVTREADY] = &cmd_evtready;
        table[TM_CMD_EVTGEN] = &cmd_evtgen;
        return table;
    }();
    // For example, a row equal to TM_CONSOLE_CMD_COUNT fails the comparison and yields nullptr
    // instead of reading one past the array's end.
    return row < TM_CONSOLE_CMD_COUNT ? kHandlers[row] : nullptr;
}

}  // namespace comlib
