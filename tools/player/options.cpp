/*
 * Turns tamrel-player's arguments into PlayerOptions. One pass walks the arguments in order:
 * option names go to small lambdas that consume the next argument as their value and check its
 * range, and everything else is collected as request words. After the pass, the words and -i are
 * checked against each other. to_int and is_negative_number decide what counts as a number and
 * what counts as a word. player_usage returns the help text printed for --help.
 */
#include "tools/player/options.hpp"

#include <charconv>
#include <string_view>

#include "platform/net/ipv4_address.hpp"
#include "tools/player/request_text.hpp"

namespace tamrel::player {
namespace {

using platform::Errc;
using platform::Status;

// Accepts only a whole decimal int. For "12x", parsing stops early so ptr != end, and an
// out-of-range value sets ec; both give false.
bool to_int(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// "-5", "-0.5": request words such as a negative level, not options.
bool is_negative_number(std::string_view word) {
    // "-5" and "-.5" pass; "-i", "--host" and a lone "-" do not, the last because it is one
    // character long.
    return word.size() > 1 && word[0] == '-' && ((word[1] >= '0' && word[1] <= '9') || word[1] == '.');
}

Status bad(const std::string& message) { return Status(Errc::invalid_argument, message); }

}  // namespace

platform::Result<PlayerOptions> parse_player_options(const std::vector<std::string>& args) {
    PlayerOptions o;
    std::size_t i = 0;
    // Shares the loop's index by reference and advances it past the value, so the loop's own ++i
    // moves on to the argument after it; a name with nothing after it is refused.
    auto value = [&](const std::string& name, std::string& out) -> Status {
        if (i + 1 >= args.size()) return bad(name + " needs a value");
        out = args[++i];
        return {};
    };
    auto number = [&](const std::string& name, int& out, int least, int most, const std::string& range) -> Status {
        std::string text;
        if (Status s = value(name, text); !s) return s;
        if (!to_int(text, out) || out < least || out > most) return bad(name + ": bad value " + text + " (" + range + ")");
        return {};
    };
    bool options_ended = false;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        Status s;
        // Empty arguments, anything not starting with '-', and negative numbers become words, so
        // options may be mixed in among the words anywhere until "--".
        if (options_ended || a.empty() || a[0] != '-' || is_negative_number(a)) {
            o.words.push_back(a);
        } else if (a == "--") {
            options_ended = true;
        } else if (a == "--host") {
            s = value(a, o.host);
            if (s && !platform::parse_ipv4(o.host)) s = bad(a + ": not an IPv4 address: " + o.host);
        } else if (a == "--port-offset") {
            // The offset is checked against both ends: 15029 is refused since 50507 + 15029 passes
            // 65535, and -50504 is refused since 50504 - 50504 is 0.
            s = number(a, o.port_offset, kLowestOffset, kHighestOffset,
                       std::to_string(kLowestOffset) + " to " + std::to_string(kHighestOffset) +
                           " keep the ports 50504..50507 within 1..65535");
        } else if (a == "--listen-port") {
            s = number(a, o.listen_port, 1, 65535, "1 to 65535");
        } else if (a == "--timeout") {
            s = number(a, o.timeout_ms, 1, kLongestTimeoutMs, "1 to " + std::to_string(kLongestTimeoutMs) + " ms");
        } else if (a == "-i") {
            o.interactive = true;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
            // Returns at once, so later arguments are not parsed and the request checks below are
            // skipped: "--help --bogus" still gives help.
            return o;
        } else {
            s = bad("unknown option " + a);
        }
        if (!s) return s;
    }
    if (o.interactive && !o.words.empty()) return bad("-i reads the requests from standard input: give no request words with it");
    // Words are joined and trimmed before the check, so arguments that are empty or all blanks,
    // such as "" and " ", count as no request.
    if (!o.interactive && trim_blanks(join_words(o.words)).empty()) return bad("no request given (give its words, or -i to read requests from standard input)");
    return o;
}

std::string player_usage() {
    return "usage: tamrel-player [options] REQUEST WORDS...\n"
           "       tamrel-player [options] -i\n"
           "Sends requests to an instrument's player API (UDP port 50504 + offset) and prints each reply.\n"
           "\n"
           "options:\n"
           "  --host ADDR        the instrument's IPv4 address (127.0.0.1)\n"
           "  --port-offset N    added to the ports 50504..50507 (0)\n"
           "  --listen-port P    port this tool receives the replies on (50507 + offset)\n"
           "  --timeout MS       how long to wait for each reply, 1..600000 ms (2000)\n"
           "  -i                 read requests from standard input, one per line; blank lines and\n"
           "                     lines starting with '#' are skipped\n"
           "  -h, --help         this text\n"
           "  --                 every word after it belongs to the request\n"
           "\n"
           "A request is one line of blank-separated words; the words given on the command line are\n"
           "joined with single blanks. The reply is the request, one blank, and the result:\n"
           "  Received           the request was taken\n"
           "  Invalid Cmd        the instrument knows no such request\n"
           "  Invalid Param      a value is missing or out of range\n"
           "  Invalid Status     the instrument cannot do it now\n"
           "  VALUE              what a get request asks for, e.g. 474000000 (hz)\n"
           "A reply too long for one datagram prints as \"(reply too long to carry)\".\n"
           "\n"
           "The instrument sends its replies to port 50507 + offset, or to P after \"connect P\".\n"
           "\"connect\" alone is sent as \"connect\" and this tool's listen port.\n"
           "\n"
           "examples:\n"
           "  tamrel-player connect\n"
           "  tamrel-player get play_status\n"
           "  tamrel-player set freq 474 mhz\n"
           "  tamrel-player play start\n"
           "  tamrel-player --host 192.168.0.10 --timeout 500 'get freq'\n"
           "  printf 'connect\\nget play_status\\n' | tamrel-player -i\n"
           "\n"
           "exit status: 0 every request answered, 1 a request unanswered or refused locally (or the\n"
           "listen port could not be bound), 2 a usage error.\n";
}

}  // namespace tamrel::player
