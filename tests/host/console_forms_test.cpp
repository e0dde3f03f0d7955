// What the session tells a host's help about a command word: whether the console answers it, and
// the read and write forms its handler states, drawn without running the command.

#include "comlib/session/command_words.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comlib/core/command_table.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"
#include "platform/host/recording_host_window.hpp"
#include "platform/text/utf.hpp"

namespace {

using Forms = std::vector<std::u16string>;

TEST(ConsoleWords, TellsWhichWordsTheConsoleAnswers) {
    struct Case {
        const char16_t* word;
        bool answered;
    };
    const Case cases[] = {{u"record", true},         {u"t2record", true},  {u"connect", true},
                          {u"playfile", true},       {u"t2recordplayback", true}, {u"t2pp", true}, {u"hdr_gain", false}, {u"hdr_play", false},
                          {u"None", false},          {u"nosuchword", false},   {u"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(comlib::console_answers(c.word), c.answered) << platform::to_utf8(c.word);
    }
}

TEST(ConsoleWords, FormsAreTheUsageLinesOfTheWordsHandler) {
    CTamrelComMFC session;
    struct Case {
        const char16_t* word;
        Forms forms;
    };
    const Case cases[] = {
        {u"t2record", {u"Usage(read) : t2record", u"Usage(write) : t2record [0/1](Stop/Start)"}},
        {u"record", {u"Usage(read) : record", u"Usage(write) : record [0/1](Stop/Start)"}},
        {u"capturetime", {u"Usage(read) : capturetime", u"Usage(write) : capturetime [1~7200]([1~7200]sec)"}},
        {u"playrepeat", {u"Usage(read)  : playrepeat", u"Usage(write) : playrepeat start_sec end_sec"}},
        {u"folderlist", {u"Usage(read) : folderlist Parent"}},
        {u"copydstdrive", {u"Usage(write) : copydstdrive 0/1/2/3/4...(A/B/C/D...)"}},
        {u"t2recordfreq", {u"Usage(read) : t2recordfreq", u"Usage(write) : t2recordfreq [Min~Max] (hz)"}},
        // Commands whose handler states no forms, words not built yet, and no command at all.
        {u"connect", {}},
        {u"playfile", {}},
        {u"deletefile", {}},
        {u"hdr_gain", {}},
        {u"nosuchword", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(comlib::console_forms(session, c.word), c.forms)
            << platform::to_utf8(c.word);
    }
}

// Drawing the forms of every word of the table shows nothing in the host's windows and changes
// none of the session's settings: only usage branches are ever run.
TEST(ConsoleWords, DrawingTheFormsOfEveryWordChangesNothing) {
    CTamrelComMFC session;
    platform::RecordingHostWindow window;
    session.SetMainWndHandle(&window);
    session.TmFlagInit();
    window.clear();
    const _TmSettingBlock_t before = session.SettingBlock();
    std::size_t words_with_forms = 0;
    for (const _TmCMdConsoleCmd_t& row : gt_TmCACC) {
        const Forms forms = comlib::console_forms(session, row.name);
        if (!forms.empty()) ++words_with_forms;
        for (const std::u16string& form : forms) {
            EXPECT_EQ(form.rfind(u"Usage", 0), 0U) << "row " << row.id;
        }
    }
    EXPECT_GE(words_with_forms, 30U);
    EXPECT_EQ(window.size(), 0U);
    const _TmSettingBlock_t after = session.SettingBlock();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

}  // namespace
