/*
 * Gives the record-path and play-path benchmarks their shared setup. parse_path_options reads the
 * command line into PathOptions. set_up_drives_and_ports makes a drives folder and points the
 * platform's drive root, port offset and bind address at it. Session resets a simulated
 * instrument, opens it and drives it with console commands whose answers it waits for on a
 * recording window. wait_until polls a condition against a deadline, and gain_lines counts the
 * "$GAIN," lines of a project file.
 */
#include "comlib/core/ports.hpp"
#include "bench/support.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/fs/drive_table.hpp"
#include "platform/fs/text_line_reader.hpp"
#include "platform/net/net_settings.hpp"
#include "tamrelapi/sim/control.hpp"

namespace bench {
namespace {

// Each option takes the next argument as its value. An option given last, or --file-seconds when
// it is refused, falls to the failure branch. A repeated option overwrites the earlier value.
bool read_options(int argc, char** argv, FileSeconds file_seconds, PathOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--dir" && has_value) {
            o.dir = argv[++i];
        } else if (a == "--mib" && has_value) {
            // strtoull gives 0 for text that is not a number, and the final check then rejects it.
            // The atoi calls below give 0 the same way.
            o.mib = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--paced" && has_value) {
            o.paced = argv[++i];
        } else if (a == "--seconds" && has_value) {
            o.seconds = std::atoi(argv[++i]);
        } else if (a == "--file-seconds" && has_value && file_seconds == FileSeconds::taken) {
            o.file_seconds = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (a == "--port-offset" && has_value) {
            o.port_offset = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    // The port offset is not range-checked. --paced must be absent, "sim1" or "sim2". For example,
    // "--mib 0" parses but fails here.
    return o.mib > 0 && o.seconds > 0 && o.file_seconds > 0 &&
           (o.paced.empty() || o.paced == "sim1" || o.paced == "sim2");
}

}  // namespace

bool parse_path_options(int argc, char** argv, const char* program, FileSeconds file_seconds,
                        PathOptions& o) {
    if (read_options(argc, argv, file_seconds, o)) return true;
    // The --file-seconds part of the usage line appears only for benchmarks that take that option.
    std::fprintf(
        stderr,
        "usage: %s [--dir DIR] [--mib N] [--paced sim1|sim2] [--seconds N] %s[--port-offset N]\n",
        program, file_seconds == FileSeconds::taken ? "[--file-seconds N] " : "");
    return false;
}

std::optional<std::filesystem::path> set_up_drives_and_ports(const PathOptions& o) {
    // absolute() fixes the root against the current directory at this call.
    const std::filesystem::path root = std::filesystem::absolute(o.dir) / "drives";
    for (const char* drive : {"C", "D", "E"}) std::filesystem::create_directories(root / drive);
    // The || short-circuits, so a failed drive root leaves the port offset and bind address unset.
    if (!platform::set_process_drives_root(root.string()).ok() ||
        !comlib::set_port_offset(o.port_offset).ok() ||
        !platform::set_bind_address("127.0.0.1").ok()) {
        std::fprintf(stderr, "cannot set up the drives or ports\n");
        return std::nullopt;
    }
    return root;
}

bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    // done is always evaluated at least once. If it holds at a check made after the deadline, the
    // result is still true.
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool Session::open(tamrel::api::DeviceKind kind, const std::function<bool()>& before_threads) {
    // The simulator is reset before the new session object is made.
    tamrel::sim::control::reset(kind);
    session = std::make_unique<CTamrelComMFC>();
    session->SetMainWndHandle(&window);
    // before_threads runs only when TmOpenDevice returned 0, and before BeginThread, so its
    // failure means the threads are never begun.
    const bool opened = session->TmOpenDevice() == 0 && (!before_threads || before_threads());
    if (opened) session->BeginThread();
    // The connect command is sent only once the threads have begun, and its answer must be
    // "Connect:Ok".
    if (!opened || !command(u"connect", u"Connect:Ok")) {
        std::fprintf(stderr, "the simulated instrument did not open or connect\n");
        return false;
    }
    return true;
}

bool Session::command(const std::u16string& line, const std::u16string& answer) {
    // Clearing first stops text shown for an earlier command from satisfying this wait.
    window.clear();
    session->TmTypeEditAddCmd(line);
    return window.wait_for_text(answer, std::chrono::seconds(120));
}

int gain_lines(const std::string& project) {
    int n = 0;
    auto reader = platform::TextLineReader::open(project);
    if (!reader.ok()) return -1;
    while (true) {
        auto line = reader->next_line();
        // Reading stops on a read error as well as at end of file, so a file that opened but
        // failed partway returns the count so far rather than -1.
        if (!line.ok() || !line->has_value()) break;
        if ((*line)->starts_with(u"$GAIN,")) ++n;
    }
    return n;
}

}  // namespace bench
