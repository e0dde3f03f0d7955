/*
 * Turns the remote client's argument words into a RemoteOptions in one pass. Each option is
 * consumed with its value, if it takes one; the first other word becomes the command and every
 * later one an argument. Three local lambdas share the loop index, so an option with a value moves
 * it past that value. After the pass, the command must be listed by arity_of and its argument
 * count must lie in that entry's range. remote_usage is the matching help text.
 */
#include "tools/remote/options.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace tamrel::remote {
namespace {

using platform::Errc;
using platform::Status;

// Succeeds only when from_chars consumes the whole text: "12" gives 12, while "12x", " 12", "+12"
// and "" fail, and so does "-1" for an unsigned T. A value outside T's range also fails through
// the error code.
template <typename T>
bool to_number(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// "A,B,C": three numbers, each a finite double.
bool to_three_values(const std::string& text, std::array<double, 3>& out) {
    // Each pass takes the text up to the next comma, and only the third value must lack one.
    // "1,2,3" fills all three, "1,2" fails at the second value and "1,2,3,4" at the third.
    // isfinite is needed because from_chars for double also accepts "inf" and "nan". On failure,
    // earlier entries may already hold new values.
    std::string_view rest = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t comma = rest.find(',');
        const bool last = i + 1 == out.size();
        if (last != (comma == std::string_view::npos)) return false;
        if (!to_number(rest.substr(0, comma), out[i]) || !std::isfinite(out[i])) return false;
        if (!last) rest.remove_prefix(comma + 1);
    }
    return true;
}

// How many arguments each command takes: {least, most}.
struct Arity {
    // Both bounds are inclusive: {1, 2} allows one or two arguments.
    std::size_t least;
    std::size_t most;
};

// No vector size exceeds this, so a command with this bound is never refused for having too many
// words.
inline constexpr std::size_t kAnyCount = std::numeric_limits<std::size_t>::max();

// Linear scan of a fixed table; false for any unlisted command, which the parser reports as
// unknown. Only argument counts are known here, not which subcommand words are valid.
bool arity_of(const std::string& command, Arity& arity) {
    static const std::pair<const char*, Arity> table[] = {
        {"search", {0, 0}}, {"connect", {0, 0}}, {"disconnect", {0, 0}}, {"send", {1, 2}},
        {"line", {1, 1}},   {"record", {1, 1}},  {"play", {1, 2}},       {"list", {1, 1}},
        {"watch", {0, 0}},  {"copy", {1, 2}},    {"cancel", {0, 0}},     {"delete", {1, 1}},
        {"drives", {0, 0}}, {"bbr", {1, 4}},     {"sweep", {0, 1}},
        // evt gen takes its text as any number of words.
        {"evt", {1, kAnyCount}},
    };
    for (const auto& [name, a] : table) {
        if (command == name) {
            arity = a;
            return true;
        }
    }
    return false;
}

}  // namespace

platform::Result<RemoteOptions> parse_remote_options(const std::vector<std::string>& args) {
    RemoteOptions o;
    std::size_t i = 0;
    auto value = [&](const std::string& name, std::string& out) -> Status {
        if (i + 1 >= args.size()) return Status(Errc::invalid_argument, name + " needs a value");
        out = args[++i];
        return {};
    };
    // The bounds are inclusive; unreadable text and an out-of-range number give the same "bad
    // value" message.
    auto number = [&](const std::string& name, int& out, int least, int most) -> Status {
        std::string text;
        if (Status s = value(name, text); !s) return s;
        if (!to_number(text, out) || out < least || out > most) {
            return Status(Errc::invalid_argument, name + ": bad value " + text);
        }
        return {};
    };
    // Any u32 is accepted, zero included, with no range check.
    auto hertz = [&](const std::string& name, std::optional<std::uint32_t>& out) -> Status {
        std::string text;
        if (Status s = value(name, text); !s) return s;
        std::uint32_t hz = 0;
        if (!to_number(text, hz)) return Status(Errc::invalid_argument, name + ": bad value " + text);
        out = hz;
        return {};
    };
    // Options and positional words may interleave: "send --timeout 2 7" gives command send with
    // argument 7. Every word starting with "--" is taken as an option, so no argument can begin
    // with it.
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        Status s;
        if (a == "--device") {
            s = value(a, o.device);
        } else if (a == "--port-offset") {
            // These bounds keep every shifted port within 0..65535: the lowest, 50504, reaches 0
            // at -50504, and the highest, 50507, reaches 65535 at 15028.
            s = number(a, o.port_offset, -50504, 15028);
        } else if (a == "--listen-port") {
            s = number(a, o.listen_port, 1, 65535);
        } else if (a == "--timeout") {
            s = number(a, o.timeout_s, 1, 3600);
        } else if (a == "--gen") {
            s = number(a, o.generation, 1, 2);
        } else if (a == "--folders") {
            o.folders = true;
        } else if (a == "--wait") {
            o.wait = true;
        } else if (a == "--values") {
            std::string text;
            s = value(a, text);
            if (s && !to_three_values(text, o.values)) s = Status(Errc::invalid_argument, a + ": bad value " + text);
        } else if (a == "--bw") {
            int mhz = 0;
            // The range check catches non-numbers, and the next line narrows 8..24 to its two
            // ends, so 16 is refused. bandwidth_mhz is set only when both checks pass.
            s = number(a, mhz, 8, 24);
            if (s && mhz != 8 && mhz != 24) s = Status(Errc::invalid_argument, a + ": bad value " + std::to_string(mhz));
            if (s) o.bandwidth_mhz = mhz;
        } else if (a == "--sweep-start") {
            s = hertz(a, o.sweep_start_hz);
        } else if (a == "--offset") {
            s = hertz(a, o.sweep_offset_hz);
        } else if (a == "--step") {
            s = hertz(a, o.sweep_step_hz);
        } else if (a == "--help" || a == "-h") {
            // Returns at once, so no command or argument count is checked and later words are
            // ignored.
            o.help = true;
            return o;
        } else if (a.starts_with("--")) {
            return Status(Errc::invalid_argument, "unknown option " + a);
        } else if (o.command.empty()) {
            o.command = a;
        } else {
            o.args.push_back(a);
        }
        // Flag branches leave s as constructed, which counts as success here.
        if (!s) return s;
    }
    // The checks come after every word was read, so options may also follow the command's
    // arguments.
    if (o.command.empty()) return Status(Errc::invalid_argument, "no command given");
    Arity arity{};
    if (!arity_of(o.command, arity)) return Status(Errc::invalid_argument, "unknown command " + o.command);
    // For example, "send" with three words fails, since its range is {1, 2}, while "evt" accepts
    // one word or more.
    if (o.args.size() < arity.least || o.args.size() > arity.most) {
        return Status(Errc::invalid_argument, o.command + ": wrong number of arguments");
    }
    return o;
}

// The defaults listed for --device and --timeout match RemoteOptions' initializers, and the
// argument forms match arity_of's table; a change to either belongs here too.
std::string remote_usage() {
    return "usage: tamrel-remote [options] COMMAND [args]\n"
           "options:\n"
           "  --device ADDR      instrument address (127.0.0.1)\n"
           "  --port-offset N    added to the ports 50504..50507 (0)\n"
           "  --listen-port P    port this client receives on (50507 + offset)\n"
           "  --timeout S        seconds to wait for an answer (5)\n"
           "  --gen 1|2          command set of the instrument (from its settings)\n"
           "  --folders          list folders instead of files\n"
           "  --wait             bbr event: wait until the instrument saved the event\n"
           "  --values A,B,C     bbr event: the three measurement values (0,0,0)\n"
           "  --bw 8|24          sweep, first generation: capture bandwidth in MHz (the instrument's)\n"
           "  --sweep-start HZ   sweep, second generation: the sweep's start (48000000)\n"
           "  --offset HZ        sweep, second generation: first centre above the start (by the hardware)\n"
           "  --step HZ          sweep, second generation: centre step (by the hardware)\n"
           "commands:\n"
           "  search             print the instrument's settings\n"
           "  connect            connect and print every packet until interrupted\n"
           "  disconnect         end the instrument's connection\n"
           "  send ID [VALUE]    send one packet, print the answers\n"
           "  line TEXT          connect, send a whole console line, print the answers\n"
           "  record SECONDS     record for SECONDS and print the progress\n"
           "  play FILE [SECONDS] play a recording for SECONDS (else the timeout) or until interrupted\n"
           "  list FOLDER        list the recordings (or folders) of FOLDER\n"
           "  watch              connect and print every packet until interrupted\n"
           "  copy SRC [DRIVE]   copy the recording SRC to DRIVE (E, E: or 4; D..Y), show the progress;\n"
           "                     interrupting it cancels the copy\n"
           "  cancel             cancel the instrument's copy\n"
           "  delete PATH        delete the file PATH on the instrument\n"
           "  drives             list the instrument's drives (D: and up)\n"
           "  bbr start|stop     start or stop black-box recording\n"
           "  bbr event [TYPE [INDEX POSITION]] mark an event at ring file INDEX, byte POSITION, else\n"
           "                     where the next spectrum lies; TYPE a mask name or 0..7 (TRIGGER)\n"
           "  bbr watch          print the black-box notices, mark an event at each trigger input\n"
           "  sweep [STEPS]      restart the running full-band preview's sweep, step it STEPS times (12)\n"
           "  evt start|stop     start or stop event recording (second generation)\n"
           "  evt config [T N]   set the event recorder's record time T (s) and save count N; without\n"
           "                     them, have the instrument show them at its console\n"
           "  evt ready          check the record drive and print the event recorder's sizes and budgets\n"
           "  evt gen TEXT       generate an event named TEXT and wait for its notice\n"
           "  evt watch          print the event recorder's notices until interrupted\n"
           "bbr, evt and sweep work in the connection the instrument has with this client's port (made by\n"
           "connect, which leaves it when interrupted, or at the instrument's console): they neither\n"
           "connect nor disconnect, since a disconnect stops the recording or the preview.\n";
}

}  // namespace tamrel::remote
