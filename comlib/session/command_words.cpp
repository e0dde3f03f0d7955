// The console's command words for a host's help: which words the console answers, and the forms
// a word's handler states, drawn from the handler itself by giving it a malformed argument.

#include "comlib/session/command_words.hpp"

#include <algorithm>
#include <array>

#include "comlib/console/command_line.hpp"
#include "comlib/console/command_services.hpp"
#include "comlib/core/command_table.hpp"
#include "comlib/core/host_lines.hpp"
#include "comlib/session/session_parts.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"

namespace comlib {
namespace {

// The rows whose handler answers a "?" where its number (for the listings: the parent) is due
// with its usage lines before it reads or changes anything else. A handler that takes a file
// argument, or none, would act on "?", so only these are ever run for their forms.
constexpr std::array kRowsWithForms = {
    TM_CMD_RECORD_START,     TM_CMD_PREVIEW_START,  TM_CMD_T2RECORD_START,  TM_CMD_T2PREVIEW_START,
    TM_CMD_PLAY_START,       TM_CMD_T2PLAY_START,   TM_CMD_PLAYREPEAT,      TM_CMD_T2PLAYREPEAT,
    TM_CMD_CAPTURESTOPTYPE,  TM_CMD_CAPTURETIME,    TM_CMD_CAPTUREBW,       TM_CMD_T2RECORDIQRATE,
    TM_CMD_CAPTUREFREQ,      TM_CMD_CAPTURERANGE,   TM_CMD_AUTORANGE,       TM_CMD_CAPTUREAMP,
    TM_CMD_CAPTURELOOP,      TM_CMD_CAPTUREAGC,     TM_CMD_CAPTUREAGCSPEED, TM_CMD_REMOTEUPDATESPEED,
    TM_CMD_RESBW,            TM_CMD_PLAYFREQ,       TM_CMD_PLAYGAIN,        TM_CMD_ARB,
    TM_CMD_PLAYSPECINV,      TM_CMD_EXTCLK,         TM_CMD_TRIGGER,         TM_CMD_FOLDERLIST,
    TM_CMD_FILELIST,         TM_CMD_STORAGE,        TM_CMD_DRIVE,           TM_CMD_COPYDSTDRIVE,
    TM_CMD_BBRRECORD_START,  TM_CMD_T2BBRRECORD_START, TM_CMD_BBRSET,       TM_CMD_BBREVENT,
    TM_CMD_FULLBANDPREVIEW_START, TM_CMD_T2FULLBANDPREVIEW_START, TM_CMD_FULLBANDREQUEST,
    TM_CMD_T2FULLBANDREQUEST, TM_CMD_EVTRECORD_START, TM_CMD_EVTCONFIG, TM_CMD_T2RECORDPLAYBACK,
    TM_CMD_T2RECORDAGC,      TM_CMD_T2RECORDAGCSPEED, TM_CMD_T2REFCLK, TM_CMD_T2TRIGGER, TM_CMD_T2TRGOUTLEVEL,
    TM_CMD_T2RECORDFREQ,     TM_CMD_T2RECORDRANGE,    TM_CMD_T2PLAYFREQ, TM_CMD_T2PLAYGAIN, TM_CMD_T2PLAYSPECINV,
    TM_CMD_T2AUTORANGE,      TM_CMD_T2FULLBANDFREQ,   TM_CMD_T2PLAYAWGNENB, TM_CMD_T2PLAYAWGNSN, TM_CMD_T2SYSMODE,
    TM_CMD_T2PLAYIQRATE,
};

// Collects the status lines of one call; only the calling thread writes to it.
class CollectingWindow final : public platform::HostWindow {
public:
    platform::LRESULT send_message(unsigned message, platform::WPARAM wparam, platform::LPARAM) override {
        const char16_t* text = platform::wparam_text(wparam);
        if (message == platform::kMsgStatusLine && text != nullptr) lines.emplace_back(text);
        return 0;
    }
    bool post_message(unsigned, platform::WPARAM, platform::LPARAM) override { return true; }
    void set_text(std::u16string_view) override {}

    std::vector<std::u16string> lines;
};

}  // namespace

bool console_answers(std::u16string_view word) { return command_handler(find_command_row(word)) != nullptr; }

std::vector<std::u16string> console_forms(CTamrelComMFC& session, std::u16string_view word) {
    const std::size_t row = find_command_row(word);
    const CommandHandler handler = command_handler(row);
    if (handler == nullptr || std::find(kRowsWithForms.begin(), kRowsWithForms.end(), row) == kRowsWithForms.end()) {
        return {};
    }
    CollectingWindow window;
    HostLines lines;
    lines.set_main_window(&window);
    const Services& s = parts_of(session).services;
    Services probe{s.env,      s.state,     lines,    s.queue,  s.link,  s.drives,   s.monitor, s.copier, s.engine,
                   s.recorder, s.black_box, s.events, s.player, s.modes, s.periodic, s.device,  s.gps};
    const std::u16string line = std::u16string(word) + u" ?";
    const std::u16string_view text = line;
    handler(Command{text, text.substr(0, word.size()), word.size(), static_cast<TM_CMD_ID_e>(row), probe});
    return std::move(window.lines);
}

}  // namespace comlib
