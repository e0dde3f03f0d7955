/*
 * Drives tamrel-player. run_player parses the options, then either prints help or opens one
 * PlayerClient and hands it to ask for a single request or to run_interactive for one request per
 * input line. ask completes each request, sends it through the client, prints the reply on out and
 * any failure on err, and returns whether it was answered. The callers turn that result into the
 * exit status.
 */
#include "tools/player/run.hpp"

#include "platform/text/utf.hpp"
#include "tools/player/request_text.hpp"

namespace tamrel::player {
namespace {

using platform::Errc;

constexpr std::string_view kName = "tamrel-player: ";

}  // namespace

bool ask(PlayerClient& client, std::string_view request, std::ostream& out, std::ostream& err) {
    const std::string text = complete_request(request, client.listen_port());
    // A bare connect was just completed with the listen port, so this warns only for an explicit
    // port, such as "connect 6000" while listening on 50507.
    if (const auto port = connect_port(text); port && *port != client.listen_port()) {
        err << kName << "warning: the instrument will send its replies to port " << *port
            << ", not to this tool's port " << client.listen_port() << std::endl;
    }
    auto answer = client.exchange(platform::from_utf8(text));
    if (!answer) {
        const platform::Status& s = answer.status();
        if (s.code() == Errc::timeout) {
            err << kName << "no reply from " << client.instrument() << " within " << client.timeout_ms() << " ms"
                << std::endl;
        } else if (s.code() == Errc::invalid_argument) {
            // Carries encode_request's message for a request too long for one datagram.
            err << kName << s.message() << std::endl;
        } else {
            err << kName << "request to " << client.instrument() << ": " << s.describe() << std::endl;
        }
        return false;
    }
    if (answer->kind == ReplyMatch::too_long) {
        out << "(reply too long to carry)" << std::endl;
    } else {
        out << platform::to_utf8(answer->text) << std::endl;
    }
    return true;
}

int run_interactive(PlayerClient& client, std::istream& in, std::ostream& out, std::ostream& err, bool prompt) {
    bool all_answered = true;
    std::string line;
    while (true) {
        if (prompt) err << "> " << std::flush;
        if (!std::getline(in, line)) break;
        // Drops the CR left by CRLF line endings, which the trimming next does not remove since it
        // strips only blanks and tabs.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string_view request = trim_blanks(line);
        if (request.empty() || request.front() == '#') continue;
        // A failure is remembered but reading goes on, so later lines are still sent.
        if (!ask(client, request, out, err)) all_answered = false;
    }
    // The shell's prompt starts on a line of its own after the end of input.
    if (prompt) err << std::endl;
    return all_answered ? kExitOk : kExitUnanswered;
}

int run_player(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
               bool in_is_terminal) {
    auto options = parse_player_options(args);
    if (!options) {
        err << kName << options.status().message() << "; try --help" << std::endl;
        return kExitUsage;
    }
    // Help is printed before any socket is opened.
    if (options->help) {
        out << player_usage() << std::flush;
        return kExitOk;
    }
    PlayerClient client;
    if (platform::Status s = client.open(*options); !s) {
        err << kName << "cannot receive replies on port " << options->reply_port() << ": " << s.describe()
            << std::endl;
        return kExitUnanswered;
    }
    if (options->interactive) return run_interactive(client, in, out, err, in_is_terminal);
    return ask(client, trim_blanks(join_words(options->words)), out, err) ? kExitOk : kExitUnanswered;
}

}  // namespace tamrel::player
