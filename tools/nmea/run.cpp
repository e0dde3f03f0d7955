/*
 * Runs tamrel-nmea: parses the arguments, then dispatches by target to standard output, a file or
 * a pseudo-terminal. Each target writes through an FdSink, either all at once or paced by a
 * SignalPace. Every path turns its final Status into an exit code through `outcome`. Usage errors
 * give kExitUsage; failures to create or write give kExitFailed with a one-line message on `err`.
 */
#include "tools/nmea/run.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "tools/nmea/options.hpp"
#include "tools/nmea/pace.hpp"
#include "tools/nmea/pty.hpp"
#include "tools/nmea/sink.hpp"
#include "tools/nmea/stream.hpp"

namespace tamrel::nmea_tool {
namespace {

int failed(std::ostream& err, const std::string& what, const platform::Status& status) {
    err << "tamrel-nmea: " << what << ": " << status.message() << "\n";
    return kExitFailed;
}

// The stream's end: a reader of standard output that went away ends it as done.
int outcome(std::ostream& err, const platform::Status& status) {
    if (status.ok() || status.sys_errno() == EPIPE) return kExitDone;
    return failed(err, "output", status);
}

int write_stream(const NmeaOptions& o, SentenceSink& sink, std::ostream& err) {
    if (!o.paced()) {
        // Unpaced implies o.seconds has a value (see paced()), which the dereference below needs.
        // Without --start the first second is the current UTC second, rounded down.
        const auto first = o.start.value_or(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
        return outcome(err, write_seconds(sink, first, *o.seconds, o.position));
    }
    // The pace lives until the function returns; its destructor restores the signal mask that was
    // in force before it.
    SignalPace pace(o.start, o.tick);
    return outcome(err, write_paced(sink, pace, o.seconds, o.position));
}

int serve_pty(const NmeaOptions& o, int out_fd, std::ostream& err) {
    // Signals are blocked before anything is announced, so a SIGTERM right after the path is
    // read ends the stream cleanly.
    SignalPace pace(o.start, o.tick);
    PseudoTerminal pty;
    if (platform::Status opened = pty.open(); !opened) return failed(err, "cannot create a pseudo-terminal", opened);
    FdSink announce(out_fd, FdSink::Mode::every_byte);
    if (platform::Status said = announce.write(pty.slave_path() + "\n"); !said) {
        return failed(err, "cannot print the terminal's path", said);
    }
    // From here, an absent or slow reader of the terminal makes sentences dropped rather than the
    // stream fail.
    FdSink sink(pty.master_fd(), FdSink::Mode::drop_when_unread);
    return outcome(err, write_paced(sink, pace, o.seconds, o.position));
}

int write_file(const NmeaOptions& o, std::ostream& err) {
    const int fd = ::open(o.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failed(err, "cannot create " + o.path, platform::Status::from_errno(errno, "open"));
    FdSink sink(fd, FdSink::Mode::every_byte);
    const int code = write_stream(o, sink, err);
    // close can report an error the writes did not. It turns a finished run into a failure, but
    // the code of an earlier failure is kept.
    if (::close(fd) != 0 && code == kExitDone) {
        return failed(err, "cannot write " + o.path, platform::Status::from_errno(errno, "close"));
    }
    return code;
}

}  // namespace

int run_nmea(const std::vector<std::string>& args, int out_fd, std::ostream& err) {
    const auto parsed = parse_nmea_options(args);
    if (!parsed) {
        err << "tamrel-nmea: " << parsed.status().message() << "\n"
            << "try 'tamrel-nmea --help'\n";
        return kExitUsage;
    }
    const NmeaOptions& o = *parsed;
    if (o.help) {
        FdSink out(out_fd, FdSink::Mode::every_byte);
        return outcome(err, out.write(nmea_usage()));
    }
    switch (o.target) {
        case Target::pty: return serve_pty(o, out_fd, err);
        case Target::file: return write_file(o, err);
        case Target::standard_output: {
            FdSink out(out_fd, FdSink::Mode::every_byte);
            return write_stream(o, out, err);
        }
    }
    // This is reached only with a Target value outside the three enumerators.
    return kExitFailed;
}

}  // namespace tamrel::nmea_tool
