/*
 * Parses the host's command-line arguments into HostOptions and supplies the --help text. Parsing
 * starts from the device configuration the environment gives. It then applies each argument left
 * to right, so a later option replaces an earlier one, except --allow, which accumulates. The
 * first bad option or value stops parsing, and its status is returned instead of the options.
 */
#include "host/options.hpp"

#include <algorithm>
#include <charconv>

namespace {

// The refusals from this file's own checks carry invalid_argument and a message that names the
// option or value.
platform::Status bad(const std::string& message) {
    return {platform::Errc::invalid_argument, message};
}

}  // namespace

// The text is returned whole; main prints it to standard output and returns 0 when --help was
// given.
std::string host_usage() {
    return "Usage: tamrel-host [options]\n"
           "Drives the instrument through the session library: type commands, see status lines.\n"
           "\n"
           "  --drives DIR          folder holding the drive folders C, D, E ... (default ./drives;\n"
           "                        created with C, D and E on first use)\n"
           "  --device KIND         sim2 (default), sim1 or none\n"
           "  --sim-speed X         pace of the simulated instrument's capture and play: a factor above 0\n"
           "                        (1 = real time) or 'unpaced'\n"
           "  --port-offset N       added to the UDP ports 50504 to 50507 (default 0)\n"
           "  --bind ADDR           local IPv4 address the UDP sockets bind to (default any)\n"
           "  --allow NETS          take packets only from these sources: a.b.c.d or a.b.c.d/n,\n"
           "                        comma-separated, repeatable (default: from any source)\n"
           "  --gps-tty PATH        serial device of the GPS receiver (first generation), e.g. the\n"
           "                        pseudo-terminal of 'tamrel-nmea --pty' (docs/nmea-tool.md)\n"
           "  --rescan-command CMD  what 'rescandisk' runs to make the system look for disks again:\n"
           "                        a program and its arguments separated by blanks, run without a\n"
           "                        shell, stopped after 60 s (default: none; 'rescandisk' says so)\n"
           "  --echo                print each command as it is executed, as '# line'\n"
           "  --windows             print status-window changes as '[Label:value]'\n"
           "  --exit-on-eof         end at the end of input (default: keep serving remote hosts\n"
           "                        until SIGINT or SIGTERM)\n"
           "  --help                this text\n"
           "  --version             the program's version\n"
           "\n"
           "A drive is a folder under --drives (D is DIR/D). Removing or renaming a drive folder while\n"
           "the host runs pulls the drive out: within a second the session hears of it and stops what\n"
           "used the drive (a recording on it is closed). Create the folder again to put it back.\n"
           "\n"
           "Remote hosts reach the session over UDP: the packet protocol on port 50505 and the player\n"
           "remote API's text requests on 50504 (plus the offset); tamrel-player is a client of the\n"
           "API (docs/player-api.md).\n"
           "\n"
           "Type 'help' for the command words (the console's, grouped, and the host's own), 'help WORD'\n"
           "for the read and write forms of a command; Tab completes a command word at a terminal.\n"
           "Type 'quit' to end; 'sink' shows what the simulated board's play output received\n"
           "('sink clear', 'sink check': compare it with the recording selected for play); 'stats' the\n"
           "loss counts of the current and last run. 'sim trigger' raises the simulated board's trigger\n"
           "input (latched: it reads 1 until the session rearms it): during black-box recording the\n"
           "host marks a TRIGGER event there, during event recording it generates an event. 'sim\n"
           "status' shows the simulated board: device, open or not, trigger input, capture content,\n"
           "pacing and counts, and on sim2 the record and play settings the session gave it.\n"
           "Lines read while the session's command queue (5,000 lines) is full wait in the host, in\n"
           "order, and piped input is not read meanwhile; none is dropped.\n"
           "\n"
           "Environment: TAMREL_DEVICE=sim1|sim2|none is the default of --device. The simulated\n"
           "board's identification can be changed with TAMREL_SIM_FPGA_VERSION,\n"
           "TAMREL_SIM_PUMP_FPGA_VERSION, TAMREL_SIM_DSP_NIOS_VERSION (a.b.c.d),\n"
           "TAMREL_SIM_PCB_VERSION (a number) and TAMREL_SIM_SERIAL (up to 10 characters);\n"
           "e.g. TAMREL_SIM_PUMP_FPGA_VERSION=2.1.0.0 gives a board whose pump flash needs an update.\n"
           "TAMREL_SIM_GPS chooses what the simulated sim2 board's GPS receiver sends: unset, an RMC\n"
           "and a GGA sentence per second at a fixed position; 'off', nothing; a file path, that NMEA\n"
           "log replayed one second per second (tamrel-nmea --seconds N -o FILE writes one).\n";
}

platform::Result<HostOptions> parse_host_options(const std::vector<std::string>& args) {
    HostOptions options;
    // An invalid environment setting fails parsing before any argument is looked at, --help
    // included.
    if (auto from_env = tamrel::api::device_config_from_environment(); from_env.ok()) {
        options.device = from_env.value();
    } else {
        return from_env.status();
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as this option's value and advances i past it, so the loop does
        // not read it as an option; an option at the end of the list with no value is refused.
        auto value = [&](const char* name) -> platform::Result<std::string> {
            if (i + 1 >= args.size()) return bad(std::string(name) + " needs a value");
            return args[++i];
        };
        // --help and --version only set flags, and the remaining arguments are still parsed, so a
        // bad later option is still reported.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--echo") {
            options.echo = true;
        } else if (arg == "--windows") {
            options.windows = true;
        } else if (arg == "--exit-on-eof") {
            options.exit_on_eof = true;
        } else if (arg == "--drives") {
            auto v = value("--drives");
            if (!v) return v.status();
            // An explicit empty value is refused rather than falling back to the default folder.
            if (v->empty()) return bad("--drives needs a folder");
            options.drives = *v;
        } else if (arg == "--device") {
            auto v = value("--device");
            if (!v) return v.status();
            // Only the kind changes: pacing from the environment or from an earlier --sim-speed is
            // kept.
            auto kind = tamrel::api::parse_device_kind(*v);
            if (!kind) return kind.status();
            options.device.kind = *kind;
        } else if (arg == "--sim-speed") {
            auto v = value("--sim-speed");
            if (!v) return v.status();
            auto pacing = tamrel::api::parse_sim_speed(*v);
            if (!pacing) return pacing.status();
            options.device.pacing = *pacing;
        } else if (arg == "--port-offset") {
            auto v = value("--port-offset");
            if (!v) return v.status();
            int offset = 0;
            // from_chars must consume the whole value: "12x" stops at 'x' and is refused, and so
            // is a number outside int's range; "-3" is accepted, a leading '+' is not.
            const auto [end, error] = std::from_chars(v->data(), v->data() + v->size(), offset);
            if (error != std::errc() || end != v->data() + v->size()) {
                return bad("--port-offset needs a whole number, not '" + *v + "'");
            }
            options.port_offset = offset;
        } else if (arg == "--bind") {
            auto v = value("--bind");
            if (!v) return v.status();
            // The address is stored as given; main passes it on only when it is not empty.
            options.bind_address = *v;
        } else if (arg == "--allow") {
            auto v = value("--allow");
            if (!v) return v.status();
            // Each --allow appends its networks after those of earlier ones, and one bad entry
            // refuses the whole option.
            auto networks = platform::parse_ipv4_networks(*v);
            if (!networks) return bad("--allow: " + networks.status().describe());
            options.allowed_sources.insert(options.allowed_sources.end(), networks->begin(), networks->end());
        } else if (arg == "--rescan-command") {
            auto v = value("--rescan-command");
            if (!v) return v.status();
            std::vector<std::string> words;
            std::size_t at = 0;
            // Splits on spaces and tabs with no quoting: "rescan --all  now" gives "rescan",
            // "--all" and "now", and a run of blanks makes no empty word.
            while (at < v->size()) {
                const std::size_t start = v->find_first_not_of(" \t", at);
                if (start == std::string::npos) break;
                // find_first_of gives npos for the last word, and min clamps it to the value's
                // end.
                const std::size_t end = std::min(v->find_first_of(" \t", start), v->size());
                words.push_back(v->substr(start, end - start));
                at = end;
            }
            // A value made only of blanks leaves no words and is refused.
            if (words.empty()) return bad("--rescan-command needs a program");
            options.rescan_command = std::move(words);
        } else if (arg == "--gps-tty") {
            auto v = value("--gps-tty");
            if (!v) return v.status();
            options.gps_tty = *v;
        } else {
            // Any other argument, a bare word included, is refused with its text quoted.
            return bad("unknown option '" + arg + "' (see --help)");
        }
    }
    return options;
}
