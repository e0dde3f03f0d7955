// evt: the event recorder of a second-generation instrument - start and stop it, set its record
// time and the recordings it keeps per event, ask how much of the record drive it has, generate
// an event, and follow its notices.
//
// Like bbr, these commands work inside the connection the instrument already has with this
// client's port and neither connect nor disconnect (a disconnect stops the recording); they send
// keep-alives while they wait. The recorder's rows exist in the second generation's command set
// only, so a first-generation instrument is refused before anything is sent.
//
// "evtrecord" with 1 travels as row 126 and with 0 as row 127, each acknowledged under its own
// row; "evtconfig" as row 128 with its two numbers; "evtready" as row 129, answered with the
// 72-byte ready record; "evtgen" as row 130 with its text. "evtconfig" and "evtgen" answer with
// status lines at the instrument's console, which no packet carries: an event generated is seen
// by its notice (131/178), a refused one only by the absence of that notice.

#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/text/utf.hpp"
#include "tools/remote/evt_records.hpp"
#include "tools/remote/session.hpp"

namespace tamrel::remote {
namespace {

using platform::Errc;
using platform::Status;

// A record time or save count: a whole number from 1 up that the console's %d reads unchanged.
bool positive_i32(const std::string& text, std::int32_t& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end && out > 0;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : " ") + words[i];
    return text;
}

std::size_t encode_evt_config(std::int32_t record_time, std::int32_t save_count,
                              PacketBuffer& out) {
    std::array<std::uint8_t, 8> payload{};
    for (int i = 0; i < 4; ++i) {
        payload[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(record_time) >> (8 * i));
        payload[static_cast<std::size_t>(4 + i)] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(save_count) >> (8 * i));
    }
    return encode_packet(TM_CMD_EVTCONFIG, 0, payload, out);
}

}  // namespace

int Session::evt(const std::vector<std::string>& args) {
    const std::string& action = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (action == "config") return evt_config(rest);
    if (action == "gen") return evt_gen(rest);
    if (!rest.empty()) return usage("evt " + action + ": wrong number of arguments");
    if (action == "start")
        return evt_record(TM_CMD_EVTRECORD_START, "evt start", "event recording");
    if (action == "stop")
        return evt_record(TM_CMD_EVTRECORD_STOP, "evt stop", "event recording stopped");
    if (action == "ready") return evt_ready();
    if (action == "watch") return evt_watch();
    return usage("evt: unknown action " + action + " (start, stop, config, ready, gen or watch)");
}

// The instrument answers the settings request only to the host it is connected to, which shows
// that this client is that host, and tells its generation.
int Session::evt_attached(const std::string& what) {
    if (auto block = ask_settings(); !block) return unheard(what, block.status());
    if (!second_generation_) {
        return fail(what +
                    ": the event recorder is second generation only, and the instrument is first "
                    "generation (by its settings, or --gen 1)");
    }
    link_.start_keep_alive();
    return kExitOk;
}

int Session::evt_acknowledged(std::uint32_t id, const std::string& what,
                              const std::function<int(const Packet&)>& on_ack) {
    const auto deadline = timeout_deadline();
    while (true) {
        auto packet = link_.receive(deadline);
        if (!packet) return fail(what + ": " + packet.status().describe());
        print(*packet);
        if (is_error_report(*packet)) {
            const auto status = read_u32(*packet, 0);
            return fail(what + " failed: " +
                        (status ? "status " + std::to_string(*status) : "status not reported"));
        }
        if (packet->cmd != id) continue;
        if (packet->kind == TM_RW_ACK) return on_ack(*packet);
        if (packet->kind == TM_RW_NAK) return fail(what + ": refused");
    }
}

// "evtrecord 1" (row 126) or "evtrecord 0" (row 127); a failing start or stop sends an error
// report instead of the acknowledgement.
int Session::evt_record(std::uint32_t id, const std::string& what, const std::string& done) {
    if (int rc = evt_attached(what); rc != kExitOk) return rc;
    if (Status s = link_.send_bare(id); !s) return fail("send: " + s.describe());
    return evt_acknowledged(id, what, [&](const Packet&) {
        line(done);
        return kExitOk;
    });
}

// Without arguments the read form, which only a whole console line can carry: row 128 always
// carries two numbers, and zeros would set them.
int Session::evt_config(const std::vector<std::string>& args) {
    if (args.size() == 1 || args.size() > 2)
        return usage("evt config: give RECORD_TIME SAVE_COUNT, or nothing to read them");
    std::int32_t record_time = 0;
    std::int32_t save_count = 0;
    if (args.size() == 2) {
        if (!positive_i32(args[0], record_time))
            return usage("evt config: bad record time " + args[0] + " (seconds, 1 or more)");
        if (!positive_i32(args[1], save_count))
            return usage("evt config: bad save count " + args[1] + " (1 or more)");
    }
    if (int rc = evt_attached("evt config"); rc != kExitOk) return rc;
    PacketBuffer packet;
    const std::size_t size = args.empty()
                                 ? encode_text(TM_CMD_CONSOLE_LINE, 0, u"evtconfig", packet)
                                 : encode_evt_config(record_time, save_count, packet);
    if (Status s = link_.send(packet, size); !s) return fail("send: " + s.describe());
    if (args.empty()) {
        line("evtconfig sent: the instrument shows its record time and save count at its "
             "console only");
    } else {
        line("evtconfig " + args[0] + " " + args[1] + " sent: recordings of " + args[0] + " s, " +
             args[1] + " kept per event (the instrument confirms it at its console only)");
    }
    return kExitOk;
}

// The instrument checks the record drive, recomputes the budgets and answers with the ready
// record; it is what a host sends before starting the recorder.
int Session::evt_ready() {
    if (int rc = evt_attached("evt ready"); rc != kExitOk) return rc;
    if (Status s = link_.send_bare(TM_CMD_EVTREADY); !s) return fail("send: " + s.describe());
    return evt_acknowledged(TM_CMD_EVTREADY, "evt ready", [&](const Packet& p) {
        const auto info = read_evt_ready_info(p);
        if (!info) return fail("evt ready: the ready record is malformed");
        std::string text = format_evt_ready_info(*info);
        text.pop_back();  // the printer ends the last line
        line(text);
        return kExitOk;
    });
}

// evt gen [TEXT...]: the words are the event's text, joined by blanks. An event may have no
// text: its event file then names it.
int Session::evt_gen(const std::vector<std::string>& args) {
    std::string text = joined(args);
    if (text.find_first_not_of(' ') == std::string::npos) text.clear();
    PacketBuffer packet;
    const std::size_t size = encode_text(TM_CMD_EVTGEN, 0, platform::from_utf8(text), packet);
    if (size == 0) return usage("evt gen: the text is too long for one packet");
    if (int rc = evt_attached("evt gen"); rc != kExitOk) return rc;
    if (Status s = link_.send(packet, size); !s) return fail("send: " + s.describe());
    const auto deadline = timeout_deadline();
    while (true) {
        auto got = link_.receive(deadline);
        if (!got) {
            if (got.status().code() != Errc::timeout)
                return fail("evt gen: " + got.status().describe());
            return fail("evt gen: no event was generated within the time limit (the instrument "
                        "generates one only while it records events and no event is pending, "
                        "and otherwise answers \"evtevent Fail(" + text + ")\" at its console)");
        }
        print(*got);
        if (is_evt_notice(*got, TM_RW_EVT_GENERATED)) {
            const auto name = read_evt_generated(*got);
            line(name ? "event generated: " + *name : "event generated, its name malformed");
            return kExitOk;
        }
    }
}

// Prints the recorder's notices and error reports until interrupted.
int Session::evt_watch() {
    link_.start_keep_alive();
    while (true) {
        auto packet = link_.receive(Clock::time_point::max());
        if (!packet) {
            if (packet.status().code() == Errc::closed) return kExitOk;
            return fail("evt watch: " + packet.status().describe());
        }
        if (packet->cmd == TM_CMD_EVT_NOTICE || is_error_report(*packet)) print(*packet);
    }
}

}  // namespace tamrel::remote
