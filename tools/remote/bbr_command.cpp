// bbr: the black-box recorder - start and stop it, mark events in its ring, and follow its
// notices.
//
// A disconnect stops whatever the instrument runs, recording included, so these commands work
// inside the connection the instrument already has with this client's port (made by "connect",
// which leaves it in place when interrupted, or at the instrument's console) and neither connect
// nor disconnect. They send keep-alives while they wait.
//
// The recorder reports under identifier 63: after each spectrum sent, where its first sample
// lies in the ring (157); each ring file opened (158); each event file saved (159); the trigger input
// (160). An event request (packet 65) is taken without a reply; the instrument accepts it even
// from a host that is not connected.

#include <optional>
#include <string>
#include <vector>

#include "tools/remote/bbr_records.hpp"
#include "tools/remote/session.hpp"

namespace tamrel::remote {
namespace {

using platform::Errc;
using platform::Status;

constexpr CommandPair kBbrStart{TM_CMD_BBRRECORD_START, TM_CMD_T2BBRRECORD_START};
constexpr CommandPair kBbrStop{TM_CMD_BBRRECORD_STOP, TM_CMD_T2BBRRECORD_STOP};

// Packets after which no event can be saved any more: the recording stopped, the connection
// ended, or the watchdog dropped it.
bool recording_ended(const Packet& p) {
    const bool stopped = (p.cmd == TM_CMD_BBRRECORD_STOP || p.cmd == TM_CMD_T2BBRRECORD_STOP ||
                          p.cmd == TM_CMD_DISCONNECT) &&
                         p.kind == TM_RW_ACK;
    return stopped || p.cmd == TM_CMD_WATCHDOG_EXPIRED;
}

std::string where(std::int32_t file_index, std::int64_t position) {
    return "file " + std::to_string(file_index) + ", position " + std::to_string(position);
}

}  // namespace

int Session::bbr(const std::vector<std::string>& args) {
    const std::string& action = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (action == "event") return bbr_event(rest);
    if (!rest.empty()) return usage("bbr " + action + ": wrong number of arguments");
    if (action == "start") return bbr_run(kBbrStart, "bbr start", "black-box recording");
    if (action == "stop") return bbr_run(kBbrStop, "bbr stop", "black-box recording stopped");
    if (action == "watch") return bbr_watch();
    return usage("bbr: unknown action " + action + " (start, stop, event or watch)");
}

// Sends the start (or stop) row of the generation and waits for its acknowledgement; a failing
// start or stop sends an error report instead.
int Session::bbr_run(CommandPair pair, const std::string& what, const std::string& done) {
    if (auto block = ask_settings(); !block) return unheard(what, block.status());
    link_.start_keep_alive();
    const std::uint32_t id = pick(pair);
    if (Status s = link_.send_bare(id); !s) return fail("send: " + s.describe());
    const auto deadline = timeout_deadline();
    while (true) {
        auto packet = link_.receive(deadline);
        if (!packet) return fail(what + ": " + packet.status().describe());
        print(*packet);
        if (is_error_report(*packet)) {
            const auto status = read_u32(*packet, 0);
            return fail(what + " failed: " + (status ? "status " + std::to_string(*status) : "status not reported"));
        }
        if (packet->cmd != id) continue;
        if (packet->kind == TM_RW_ACK) {
            line(done);
            return kExitOk;
        }
        if (packet->kind == TM_RW_NAK) return fail(what + ": refused");
    }
}

// bbr event [TYPE [INDEX POSITION]]
int Session::bbr_event(const std::vector<std::string>& args) {
    if (args.size() == 2 || args.size() > 3) return usage("bbr event: give TYPE, or TYPE INDEX POSITION");
    BbrEventRequest request;
    request.values = options_.values;
    if (!args.empty()) {
        const auto type = parse_mask_type(args[0]);
        if (!type) return usage("bbr event: bad type " + args[0] + " (a mask name or 0 to 7)");
        request.mask_type = *type;
    }
    const bool at_next_spectrum = args.size() < 3;
    if (!at_next_spectrum) {
        if (!to_number(args[1], request.file_index) || request.file_index < 0) {
            return usage("bbr event: bad file index " + args[1]);
        }
        if (!to_number(args[2], request.position) || request.position < 0) {
            return usage("bbr event: bad position " + args[2]);
        }
    }
    if (at_next_spectrum || options_.wait) link_.start_keep_alive();
    if (at_next_spectrum) {
        auto info = next_spectrum_position();
        if (!info) {
            if (info.status().code() != Errc::timeout) return fail("bbr event: " + info.status().describe());
            return fail("bbr event: no spectrum position from the recorder within the time limit (it sends one with "
                        "each spectrum while it records, to the host the instrument is connected to)");
        }
        request.file_index = info->file_index;
        request.position = info->position;
    }
    if (Status s = send_event(request); !s) return fail("send: " + s.describe());
    line("bbr event " + mask_type_name(request.mask_type) + " sent at " + where(request.file_index, request.position));
    return options_.wait ? wait_event_saved(request.file_index) : kExitOk;
}

// The next spectrum's position in the ring, within the timeout; that notice is printed.
platform::Result<BbrSpectrumInfo> Session::next_spectrum_position() {
    const auto deadline = timeout_deadline();
    while (true) {
        auto packet = link_.receive(deadline);
        if (!packet) return packet.status();
        if (is_error_report(*packet)) print(*packet);
        if (const auto info = read_bbr_spectrum_info(*packet)) {
            print(*packet);
            return *info;
        }
    }
}

// Waits, until interrupted, for the notice that the event taken at ring file `file_index` was
// saved: the first event-saved notice whose kept files include that file (an earlier event may
// be saved first). That comes when the group's last file is complete, minutes later perhaps.
// The recorder's other notices but the spectrum positions, and error reports, are printed on
// the way; the end of the recording ends the wait, since the event can no longer be saved. The
// instrument does not report a refused event, so an interrupt is the only end of that wait.
int Session::wait_event_saved(std::int32_t file_index) {
    while (true) {
        auto packet = link_.receive(Clock::time_point::max());
        if (!packet) {
            if (packet.status().code() == Errc::closed) return fail("bbr event: interrupted before the event was saved");
            return fail("bbr event: " + packet.status().describe());
        }
        const Packet& p = *packet;
        const bool shown = (p.cmd == TM_CMD_BBR_STATUS && p.kind != TM_RW_BBR_INFO) || is_error_report(p) ||
                           recording_ended(p);
        if (shown) print(p);
        if (const auto saved = read_bbr_event_saved(p); saved && saved->keeps(file_index)) {
            line("bbr event saved");
            return kExitOk;
        }
        if (recording_ended(p)) return fail("bbr event: the recording ended before the event was saved");
    }
}

// Prints the recorder's notices (and error reports) until interrupted, and marks an event of
// type TRIGGER at each trigger input, where the newest spectrum lies.
int Session::bbr_watch() {
    link_.start_keep_alive();
    std::optional<BbrSpectrumInfo> newest;
    while (true) {
        auto packet = link_.receive(Clock::time_point::max());
        if (!packet) {
            if (packet.status().code() == Errc::closed) return kExitOk;
            return fail("bbr watch: " + packet.status().describe());
        }
        const Packet& p = *packet;
        if (p.cmd != TM_CMD_BBR_STATUS && !is_error_report(p)) continue;
        print(p);
        if (const auto info = read_bbr_spectrum_info(p)) newest = *info;
        if (is_bbr_trigger_in(p)) mark_trigger(newest);
    }
}

void Session::mark_trigger(const std::optional<BbrSpectrumInfo>& newest) {
    if (!newest) {
        line("trigger: no spectrum position seen yet, the trigger could not be marked");
        return;
    }
    BbrEventRequest request;
    request.mask_type = kMaskTrigger;
    request.file_index = newest->file_index;
    request.position = newest->position;
    if (Status s = send_event(request); !s) {
        printer_.flush();
        err_ << "tamrel-remote: trigger: the event could not be sent: " << s.describe() << std::endl;
        return;
    }
    line("trigger: bbr event TRIGGER sent at " + where(request.file_index, request.position));
}

Status Session::send_event(const BbrEventRequest& request) {
    PacketBuffer packet;
    return link_.send(packet, encode_bbr_event(request, packet));
}

}  // namespace tamrel::remote
