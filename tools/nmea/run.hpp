#pragma once
// tamrel-nmea as a whole: parse the command line, then write the stream where it asks. Help goes
// to `out_fd`, as does the stream on standard output and the pseudo-terminal's path; messages go
// to `err`.
//
// Thread-safety: run it on the program's only thread (a live stream blocks SIGINT and SIGTERM on
// it while it runs).

#include <ostream>
#include <string>
#include <vector>

namespace tamrel::nmea_tool {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int run_nmea(const std::vector<std::string>& args, int out_fd, std::ostream& err);

}  // namespace tamrel::nmea_tool
