#pragma once
// What a host program tells its operator about the console's command words: whether the console
// runs a command for a word of the command table, and the read and write forms the word's
// handler states. The forms are the handler's own usage reply, so a host's help and the console
// never disagree.
//
// Thread-safety: console_answers() reads constant tables only and may be called from any
// thread. console_forms() is for the host's thread and may be called while the session's
// threads run: it runs the word's handler on the calling thread, and only for the handlers whose
// reply to a malformed argument is their usage lines and nothing else (that branch reads the
// line, and for t2recordiqrate the limit set under its lock, and changes nothing). The reply goes
// to a window of the call's own, never to the host's windows.

#include <string>
#include <string_view>
#include <vector>

#include "comlib/core/export.hpp"

class CTamrelComMFC;

namespace comlib {

// True when the console runs a command for `word`; false for the words of the command table
// whose commands are not built yet (the console answers them "No Command(word)"), for "None"
// and for words that are not in the table.
TM_EXPORT bool console_answers(std::u16string_view word);

// The lines with which `session`'s console states the read and write forms of `word`, as its
// handler words them (e.g. "Usage(read) : t2record", "Usage(write) : t2record [0/1](Stop/Start)");
// empty for a word whose handler states none.
TM_EXPORT std::vector<std::u16string> console_forms(CTamrelComMFC& session, std::u16string_view word);

}  // namespace comlib
