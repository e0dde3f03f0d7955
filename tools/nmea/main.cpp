// tamrel-nmea: writes the NMEA stream of a GPS receiver to standard output, a file or a
// pseudo-terminal.

#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/nmea/run.hpp"

int main(int argc, char** argv) {
    // A reader of standard output that goes away makes a write fail with EPIPE, which ends the
    // stream, instead of killing the program.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    if (::sigaction(SIGPIPE, &ignore, nullptr) != 0) {
        std::cerr << "tamrel-nmea: cannot ignore SIGPIPE\n";
        return tamrel::nmea_tool::kExitFailed;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tamrel::nmea_tool::run_nmea(args, STDOUT_FILENO, std::cerr);
}
