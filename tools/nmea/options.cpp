/*
 * Turns tamrel-nmea's arguments into NmeaOptions in one pass over the list. Each option that takes
 * a value consumes the next argument through the `value` helper and checks it against its range.
 * The first refused argument ends the parse with Errc::invalid_argument and a message naming it.
 * Numbers are read with std::from_chars, which must consume the whole text, so '12x' or ' 12' are
 * refused. The output target is settled only after the loop, because -o and --pty may come in
 * either order.
 */
#include "tools/nmea/options.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace tamrel::nmea_tool {
namespace {

using platform::Errc;
using platform::Status;

Status bad(const std::string& message) { return Status(Errc::invalid_argument, message); }

// Refuses empty text, trailing characters, out-of-range results, and the NaN or infinity that
// from_chars reads from 'nan' or 'inf'; e.g. '51.4779' passes, while '51.4779N' stops at 'N' and
// fails.
bool to_double(std::string_view text, double& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end && std::isfinite(out);
}

// Uses the same whole-text rule for integers. ec is result_out_of_range when the value does not
// fit T, so '99999999999' into an int is refused rather than wrapped, and a leading '-' into an
// unsigned T is refused.
template <typename T>
bool to_integer(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Digits at [at, at + count) of `text` as a number; false unless all are digits.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    // A field that would run past the end is refused before any character is read.
    if (at + count > text.size()) return false;
    // Each character is checked to be a digit first, because from_chars would accept a leading '-'
    // for int: '-1' in a two-digit field would otherwise parse.
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return to_integer(text.substr(at, count), out);
}

}  // namespace

platform::Result<std::chrono::sys_seconds> parse_start_time(const std::string& text) {
    // The one refusal is built once and returned for every failure, so the caller sees the
    // expected form whatever was wrong.
    const Status refused =
        bad("--start: bad time '" + text + "' (expected YYYY-MM-DDThh:mm:ssZ, UTC, years 1970 to 2199)");
    // YYYY-MM-DDThh:mm:ssZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return refused;
    }
    platform::nmea::UtcTime t;
    // The fields lie between the separators checked above: year at 0-3, month at 5-6, day at 8-9,
    // hour at 11-12, minute at 14-15, second at 17-18.
    if (!digits(text, 0, 4, t.year) || !digits(text, 5, 2, t.month) || !digits(text, 8, 2, t.day) ||
        !digits(text, 11, 2, t.hour) || !digits(text, 14, 2, t.minute) || !digits(text, 17, 2, t.second)) {
        return refused;
    }
    // A leap second has no time point of its own; the years keep a paced stream's clock within
    // the system clock's range.
    if (!platform::nmea::check_utc_time(t).ok() || t.second == 60 || t.year < 1970 || t.year > 2199) {
        return refused;
    }
    using namespace std::chrono;
    // The date is already checked, so the year/month/day converts directly. For example,
    // "2026-06-15T08:30:15Z" gives midnight of 2026-06-15 plus 28800 + 1800 + 15 = 30615 seconds.
    const sys_days day{year{t.year} / month{static_cast<unsigned>(t.month)} / std::chrono::day{static_cast<unsigned>(t.day)}};
    return day + hours{t.hour} + minutes{t.minute} + seconds{t.second};
}

// `i` is shared with the lambdas: `value` advances it onto the value it takes, so the loop's ++i
// then moves to the next option.
platform::Result<NmeaOptions> parse_nmea_options(const std::vector<std::string>& args) {
    NmeaOptions o;
    bool to_file = false;
    std::size_t i = 0;
    // Refuses the option when it is the last argument. Otherwise the next argument is taken as it
    // is, even one starting with '-', so '--lat -33.8' reads -33.8 as the value.
    auto value = [&](const std::string& name, std::string& out) -> Status {
        if (i + 1 >= args.size()) return bad(name + " needs a value");
        out = args[++i];
        return {};
    };
    // `most` bounds the value on both sides, and the message prints it as an int; e.g. '--lat 91'
    // gives "--lat: bad value '91' (degrees, -90 to 90)".
    auto degrees = [&](const std::string& name, double& out, double most) -> Status {
        std::string text;
        if (Status s = value(name, text); !s) return s;
        if (!to_double(text, out) || out < -most || out > most) {
            return bad(name + ": bad value '" + text + "' (degrees, -" + std::to_string(static_cast<int>(most)) +
                       " to " + std::to_string(static_cast<int>(most)) + ")");
        }
        return {};
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        Status s;
        // Help returns at once, so later arguments, even bad ones, are not checked.
        if (a == "-h" || a == "--help") {
            o.help = true;
            return o;
        } else if (a == "-o" || a == "--output") {
            s = value(a, o.path);
            // An empty file name is refused. The target itself is only noted in to_file here and
            // is resolved after the loop.
            if (s && o.path.empty()) s = bad(a + " needs a file name");
            to_file = true;
        } else if (a == "--pty") {
            o.target = Target::pty;
        } else if (a == "--seconds") {
            std::string text;
            s = value(a, text);
            std::uint64_t n = 0;
            // from_chars into uint64 refuses a leading '-', and the lower bound of 1 refuses 0.
            if (s && (!to_integer(text, n) || n < 1 || n > kMostSeconds)) {
                s = bad(a + ": bad value '" + text + "' (1 to " + std::to_string(kMostSeconds) + ")");
            }
            if (s) o.seconds = n;
        } else if (a == "--lat") {
            s = degrees(a, o.position.latitude_deg, 90.0);
        } else if (a == "--lon") {
            s = degrees(a, o.position.longitude_deg, 180.0);
        } else if (a == "--alt") {
            std::string text;
            s = value(a, text);
            double metres = 0.0;
            if (s && (!to_double(text, metres) || metres < -9999.9 || metres > 99999.9)) {
                s = bad(a + ": bad value '" + text + "' (metres, -9999.9 to 99999.9)");
            }
            if (s) o.position.altitude_m = metres;
        } else if (a == "--start") {
            std::string text;
            s = value(a, text);
            if (s) {
                // A refusal from parse_start_time is passed on with its own message.
                auto start = parse_start_time(text);
                if (start) {
                    o.start = *start;
                } else {
                    s = start.status();
                }
            }
        } else if (a == "--tick-ms") {
            std::string text;
            s = value(a, text);
            int ms = 0;
            if (s && (!to_integer(text, ms) || ms < 1 || ms > kMostTickMs)) {
                s = bad(a + ": bad value '" + text + "' (1 to " + std::to_string(kMostTickMs) + ")");
            }
            if (s) o.tick = std::chrono::milliseconds(ms);
        } else if (!a.empty() && a[0] == '-') {
            s = bad("unknown option " + a);
        } else {
            s = bad("unexpected argument '" + a + "' (the output file goes after -o)");
        }
        // The first refused argument ends the parse. A repeated option is not refused; it
        // overwrites the earlier value.
        if (!s) return s;
    }
    // This runs after the loop, so '-o f --pty' and '--pty -o f' are both refused.
    if (to_file && o.target == Target::pty) return bad("-o and --pty exclude each other: choose one output");
    if (to_file) o.target = Target::file;
    return o;
}

// The ranges in the text are built from kMostSeconds and kMostTickMs, so they stay equal to the
// limits the parser checks.
std::string nmea_usage() {
    return "usage: tamrel-nmea [options]\n"
           "Writes the NMEA stream of a GPS receiver with a fix: per second one $GPRMC and one $GPGGA\n"
           "sentence, with valid checksums, the current UTC time and a fixed position.\n"
           "\n"
           "options:\n"
           "  -o, --output FILE  write to FILE (replaced) instead of standard output\n"
           "  --pty              create a pseudo-terminal, print its device path as the first line of\n"
           "                     standard output, then write to it one second of sentences per second\n"
           "                     (nothing is lost when no one has it open: the sentences are dropped)\n"
           "  --seconds N        N seconds of sentences, 1.." + std::to_string(kMostSeconds) + ": to a file or standard output\n"
           "                     all at once without waiting (a log); with --pty, for N seconds.\n"
           "                     Without it: one second per second until SIGINT or SIGTERM\n"
           "  --lat DEG          latitude in degrees, north positive (51.4779)\n"
           "  --lon DEG          longitude in degrees, east positive (-0.0015)\n"
           "  --alt M            altitude above sea level in metres (46.0)\n"
           "  --start TIME       the time of the first second, YYYY-MM-DDThh:mm:ssZ, 1970..2199 (now);\n"
           "                     later seconds follow it, for reproducible logs and tests\n"
           "  --tick-ms MS       wall time of one second of the stream, 1.." + std::to_string(kMostTickMs) + " (1000), for tests\n"
           "  -h, --help         this text\n"
           "\n"
           "The default position is the Royal Observatory, Greenwich (51.4779 N, 0.0015 W, 46 m).\n"
           "\n"
           "A first-generation instrument reads its GPS receiver on a serial port; tamrel-host's\n"
           "--gps-tty points it at one. $(tamrel-nmea --pty) cannot give the path, because the tool\n"
           "keeps running; start it in the background and read the first line of its output:\n"
           "  tamrel-nmea --pty > /tmp/gps-tty &\n"
           "  sleep 0.2\n"
           "  tamrel-host --device sim1 --gps-tty \"$(head -1 /tmp/gps-tty)\"\n"
           "  kill %1\n"
           "\n"
           "examples:\n"
           "  tamrel-nmea --seconds 600 -o drive.nmea     ten minutes of log, written at once\n"
           "  tamrel-nmea --lat -33.8688 --lon 151.2093   a live stream on standard output\n"
           "  TAMREL_SIM_GPS=drive.nmea tamrel-host       the simulated board replays the log\n"
           "\n"
           "exit status: 0 done (or stopped by SIGINT/SIGTERM, or the reader of standard output went\n"
           "away), 1 the output could not be created or written, 2 a usage error.\n";
}

}  // namespace tamrel::nmea_tool
