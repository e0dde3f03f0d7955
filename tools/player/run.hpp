#pragma once
// What tamrel-player does with its command line: one request from the words given, or one per
// line of the input with -i; each reply printed on `out`, every failure on `err`. The streams
// are parameters so the whole program runs in-process in tests.
//
// Thread-safety: run from one thread.

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/player/client.hpp"

namespace tamrel::player {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUnanswered = 1;  // a request unanswered or refused, or no listen port
inline constexpr int kExitUsage = 2;

// Completes the request (a bare "connect" gets the listen port), warns when the instrument will
// send its replies elsewhere, sends it and prints its reply. True when the request was answered.
bool ask(PlayerClient& client, std::string_view request, std::ostream& out, std::ostream& err);

// One request per line of `in` (a trailing CR dropped, blanks trimmed); blank lines and lines
// starting with '#' are skipped. `prompt`: write "> " to `err` before each line (the input is a
// terminal). kExitOk when every request was answered, else kExitUnanswered.
int run_interactive(PlayerClient& client, std::istream& in, std::ostream& out, std::ostream& err, bool prompt);

// The whole program: args are argv[1..]; `in_is_terminal` tells whether `in` is a terminal.
int run_player(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
               bool in_is_terminal);

}  // namespace tamrel::player
