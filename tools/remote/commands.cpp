// The commands of the search, the connection, console lines, record, play and the listings, and
// the dispatch of every command by its name.

#include "tools/remote/commands.hpp"

#include <optional>
#include <string>

#include "platform/text/utf.hpp"
#include "tools/remote/records.hpp"
#include "tools/remote/session.hpp"

namespace tamrel::remote {
namespace {

using platform::Status;

// Each action has a pair of identifiers; start and pick are given the whole pair, not a single
// identifier.
constexpr CommandPair kRecordStart{TM_CMD_RECORD_START, TM_CMD_T2RECORD_START};
constexpr CommandPair kRecordStop{TM_CMD_RECORD_STOP, TM_CMD_T2RECORD_STOP};
constexpr CommandPair kPlayFile{TM_CMD_PLAYFILEEX, TM_CMD_T2PLAYFILE};
constexpr CommandPair kPlayStart{TM_CMD_PLAY_START, TM_CMD_T2PLAY_START};
constexpr CommandPair kPlayStop{TM_CMD_PLAY_STOP, TM_CMD_T2PLAY_STOP};

// Gives nothing when the argument list is too short, so a missing optional trailing argument
// becomes nullopt instead of an out-of-range read.
std::optional<std::string> optional_arg(const std::vector<std::string>& args, std::size_t index) {
    return args.size() > index ? std::optional<std::string>(args[index]) : std::nullopt;
}

}  // namespace

int Session::search() {
    // Uses the search port, not a connection: search never calls connect or disconnect.
    if (Status s = link_.open_search_port(); !s) return fail("search port: " + s.describe());
    if (Status s = link_.send_bare(TM_CMD_SEARCH); !s) return fail("send: " + s.describe());
    // Set once, so packets skipped by the loop do not extend the wait.
    const auto deadline = timeout_deadline();
    while (true) {
        auto packet = link_.receive_search(deadline);
        if (!packet) return fail("search: " + packet.status().describe());
        // Anything other than a search ack is dropped without being printed.
        if (packet->cmd != TM_CMD_SEARCH || packet->kind != TM_RW_ACK) continue;
        const auto block = read_settings_block(*packet);
        // A search ack too short for the settings block is printed raw before the failure.
        if (!block) {
            print(*packet);
            return fail("search: the settings block was cut short");
        }
        std::string text = format_settings_block(*block);
        text.pop_back();  // the printer ends the last line
        line(text);
        return kExitOk;
    }
}

// Prints every packet until interrupted; `then_disconnect` ends the connection afterwards.
int Session::watch(bool then_disconnect) {
    if (int rc = connect(); rc != kExitOk) return rc;
    // The keep-alive runs for the whole watch and starts only after connect returned kExitOk.
    link_.start_keep_alive();
    // There is no deadline: only an interruption ends this wait.
    print_until(Clock::time_point::max());
    // The "connect" command stops here and leaves the connection open, while "watch" disconnects
    // and returns that status.
    if (!then_disconnect) return kExitOk;
    return disconnect();
}

int Session::send(const std::string& id_text, const std::optional<std::string>& value_text) {
    std::uint32_t id = 0;
    // send opens no connection; it sends on the link as it stands and reports whatever comes back.
    if (!to_number(id_text, id)) return usage("send: bad identifier " + id_text);
    PacketBuffer packet;
    std::size_t size = 0;
    if (value_text) {
        std::int32_t value = 0;
        if (!to_number(*value_text, value)) return usage("send: bad value " + *value_text);
        // With a value the packet carries one i32, without one it is bare; the kind is 0 either
        // way.
        size = encode_i32(id, 0, value, packet);
    } else {
        size = encode_bare(id, 0, packet);
    }
    if (Status s = link_.send(packet, size); !s) return fail("send: " + s.describe());
    // Success needs at least one packet printed before the timeout, whatever that packet is.
    return print_until(timeout_deadline()) > 0 ? kExitOk : fail("no answer");
}

// The instrument takes console lines only from an attached host, so the line is sent inside
// a connection of its own; the answers are printed until the timeout.
int Session::console_line(const std::string& text) {
    PacketBuffer packet;
    const std::size_t size = encode_text(TM_CMD_CONSOLE_LINE, 0, platform::from_utf8(text), packet);
    // encode_text returns 0 when the text does not fit. This is checked before connecting, so an
    // oversized line opens no connection.
    if (size == 0) return usage("line: the text is too long for one packet");
    if (int rc = connect(); rc != kExitOk) return rc;
    link_.start_keep_alive();
    int rc = kExitOk;
    if (Status s = link_.send(packet, size); !s) {
        rc = fail("send: " + s.describe());
    } else if (print_until(timeout_deadline()) == 0) {
        rc = fail("no answer");
    }
    // Disconnect is attempted on every path after a successful connect; its status is returned
    // only if the exchange itself succeeded.
    const int closing = disconnect();
    return rc != kExitOk ? rc : closing;
}

int Session::record(const std::string& seconds_text) {
    int seconds = 0;
    // Text that is not a number, or a value below 1, is a usage error before anything is sent.
    if (!to_number(seconds_text, seconds) || seconds < 1) return usage("record: bad seconds " + seconds_text);
    if (int rc = connect(); rc != kExitOk) return rc;
    link_.start_keep_alive();
    int rc = start(kRecordStart, "record");
    if (rc == kExitOk) {
        line("recording");
        // A gain line reports each completed second of samples; the instrument may take
        // longer than real time for them, so the wait allows the timeout on top.
        wait_reports(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN_LINE, static_cast<std::size_t>(seconds),
                     Clock::now() + std::chrono::seconds(seconds + options_.timeout_s));
        link_.ignore_interrupts();
        rc = start(kRecordStop, "record stop");
        if (rc == kExitOk) line("recording stopped");
    }
    const int closing = disconnect();
    return rc != kExitOk ? rc : closing;
}

// Plays `file`: for `seconds_text` elapsed seconds when given, else for the timeout.
int Session::play(const std::string& file, const std::optional<std::string>& seconds_text) {
    // seconds stays 0 when none was given, and that later selects the wait bounded by the timeout.
    int seconds = 0;
    if (seconds_text && (!to_number(*seconds_text, seconds) || seconds < 1)) {
        return usage("play: bad seconds " + *seconds_text);
    }
    if (int rc = connect(); rc != kExitOk) return rc;
    link_.start_keep_alive();
    PacketBuffer packet;
    const std::size_t size = encode_text(pick(kPlayFile), 0, platform::from_utf8(file), packet);
    if (size == 0) {
        // The connection is already open, so it is closed before the usage error is returned; the
        // disconnect status is dropped.
        disconnect();
        return usage("play: the file name is too long for one packet");
    }
    int rc = kExitOk;
    if (Status s = link_.send(packet, size); !s) {
        rc = fail("send: " + s.describe());
    } else {
        // Play starts only if this returns kExitOk; otherwise the flow goes straight to
        // disconnect.
        rc = answered(pick(kPlayFile), "open " + file);
    }
    if (rc == kExitOk) rc = start(kPlayStart, "play");
    if (rc == kExitOk) {
        line("playing");
        if (seconds > 0) {
            // Counts elapsed-time reports rather than gain lines, seconds of them, within seconds
            // plus the timeout.
            wait_reports(TM_CMD_GAIN_CHANNEL, TM_RW_GRAPH_TIME, static_cast<std::size_t>(seconds),
                         Clock::now() + std::chrono::seconds(seconds + options_.timeout_s));
        } else {
            print_until(timeout_deadline());
        }
        link_.ignore_interrupts();
        // The stop is sent only when play started; ignore_interrupts comes first, as in record.
        rc = start(kPlayStop, "play stop");
        if (rc == kExitOk) line("play stopped");
    }
    const int closing = disconnect();
    return rc != kExitOk ? rc : closing;
}

int Session::list(const std::string& folder) {
    // The folders option switches the same request between a folder and a file listing, and the
    // listing is followed under that same identifier.
    const std::uint32_t id = options_.folders ? TM_CMD_FOLDERLIST : TM_CMD_FILELIST;
    PacketBuffer packet;
    const std::size_t size = encode_folder_request(id, 0, platform::from_utf8(folder), packet);
    if (size == 0) return usage("list: the folder name is too long");
    if (int rc = connect(); rc != kExitOk) return rc;
    // Unlike the other connected commands, no keep-alive is started here; each listed record is
    // printed as it arrives.
    const int rc = follow_listing(packet, size, id, "list", [this](const Packet& p) { print(p); });
    const int closing = disconnect();
    return rc != kExitOk ? rc : closing;
}

int run_command(const RemoteOptions& options, std::ostream& out, std::ostream& err, bool out_is_terminal) {
    Session session(options, out, err, out_is_terminal);
    // A link that cannot be opened ends the run with kExitNoAnswer before any command name is
    // looked at.
    if (Status s = session.open(); !s) {
        err << "tamrel-remote: " << s.describe() << std::endl;
        return kExitNoAnswer;
    }
    const std::string& c = options.command;
    const auto& a = options.args;
    // Names match exactly and are case-sensitive. Commands that index a[0] need the options to
    // hold at least one argument for them.
    if (c == "search") return session.search();
    if (c == "connect") return session.watch(false);
    if (c == "watch") return session.watch(true);
    if (c == "disconnect") return session.disconnect();
    if (c == "send") return session.send(a[0], optional_arg(a, 1));
    if (c == "line") return session.console_line(a[0]);
    if (c == "record") return session.record(a[0]);
    if (c == "play") return session.play(a[0], optional_arg(a, 1));
    if (c == "list") return session.list(a[0]);
    if (c == "copy") return session.copy(a[0], optional_arg(a, 1));
    if (c == "cancel") return session.cancel();
    if (c == "delete") return session.delete_file(a[0]);
    if (c == "drives") return session.drives();
    if (c == "bbr") return session.bbr(a);
    if (c == "evt") return session.evt(a);
    if (c == "sweep") return session.sweep(optional_arg(a, 0));
    // An unmatched name has already opened the session; it returns kExitUsage.
    err << "tamrel-remote: unknown command " << c << std::endl;
    return kExitUsage;
}

}  // namespace tamrel::remote
