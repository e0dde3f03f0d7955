#pragma once
// The host's "help" command, for an operator who does not know the command words yet.
//
//   help        the console's command words, from the session's command table and grouped as
//               the table lays them out ("*" marks the words whose commands are not built yet:
//               the console answers them "No Command"), then the host's own commands
//   help WORD   WORD's read and write forms as the console states them, or what a host command
//               does; a word that is no command is said to be unknown
//
// Thread-safety: called on the host's main thread only.

#include <string>
#include <vector>

#include "host/output_queue.hpp"

class CTamrelComMFC;

// True when `line` was a help command (and was answered on `out`).
bool run_help_command(const std::string& line, CTamrelComMFC& session, OutputQueue& out);

// True when `line`'s command word is a host command that reports what the session did (sink,
// stats) or acts on the simulated board under it (sim): the host answers it only once the console
// has run every line typed before it, so "sim trigger" typed after the line that starts a
// recording reaches the recording it started. "help" tells nothing of the session's state and is answered at once.
bool reports_session_state(const std::string& line);

// Every command word, the console's and the host's, for Tab completion.
std::vector<std::string> all_command_words();
