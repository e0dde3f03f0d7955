// The commands that select a recording for play (playfile, playfileex, t2playfile) and page its
// gain log (logrequest). The argument is the rest of the line, names with blanks included. The
// player opens the file; each command names its opener (which acknowledgement row it answers and
// how the play hardware is set).
//
// An opener that refuses a file has told the host so itself (acknowledgement, error report and
// "Playfile:Fail"); the command adds those only for what it refuses itself, so the host hears of
// each failure once.

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "comlib/files/file_info.hpp"
#include "comlib/files/file_names.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/fs/file_ops.hpp"

namespace comlib {

void play_file_command(const Command& c, int which) {
    Services& s = c.s;
    const std::u16string path = file_argument(c.line, c.word_end);
    if (path.empty() || s.state.run_status() != 0) {
        s.lines.status(u"Playfile:" + s.player.file_path());
        return;
    }
    const TM_CMD_ID_e row = which == 0 ? TM_CMD_PLAYFILE : which == 1 ? TM_CMD_PLAYFILEEX : TM_CMD_T2PLAYFILE;
    auto refuse = [&](unsigned status) {
        s.link.ack(status, row);
        s.link.error_report(status);
        s.lines.status(u"Playfile:Fail");
    };
    if (!platform::path_present(*s.env.drives, path)) {
        if (which != 0) refuse(status::kPlayFile);  // "playfile" answers a missing file with nothing
        return;
    }
    const Player::Opener opener = which == 0   ? Player::Opener::play_file
                                  : which == 1 ? Player::Opener::play_file_ex
                                               : Player::Opener::second;
    const std::u16string extension = lower_extension(path);
    unsigned result = status::kPlayFile;
    bool opened = true;
    if (extension == u"bbr") {
        result = s.player.open(opener, path, TM_FILE_KIND_BLACK_BOX);
    } else if (extension == u"wpj") {
        result = s.player.open(opener, path, TM_FILE_KIND_PROJECT);
    } else if (extension == u"wev" && which == 2) {
        result = s.player.open(Player::Opener::second, path, TM_FILE_KIND_EVENT);
    } else {
        opened = false;
    }
    if (result == 0) return;
    if (opened && result == status::kPlayFile) return;  // the opener said so already
    // "playfile" reports every failure as a play-file failure; the others pass the status on.
    refuse(which == 0 ? status::kPlayFile : result);
}

void cmd_playfile(const Command& c) { play_file_command(c, 0); }

void cmd_playfileex(const Command& c) { play_file_command(c, 1); }

void cmd_t2playfile(const Command& c) { play_file_command(c, 2); }

void cmd_logrequest(const Command& c) {
    Services& s = c.s;
    switch (s.player.kind()) {
    case TM_FILE_KIND_PROJECT: s.player.log_request_project(s.player.project_path()); break;
    case TM_FILE_KIND_BLACK_BOX: s.player.log_request_set(TM_FILE_KIND_BLACK_BOX); break;
    case TM_FILE_KIND_EVENT: s.player.log_request_set(TM_FILE_KIND_EVENT); break;
    default: break;
    }
    s.lines.status(u"log request:Ok");
}

}  // namespace comlib
