// copy and cancel: copying a recording to another drive of the instrument, and cancelling a copy.
//
// A copy runs in a worker of the instrument: it reports its progress as packets 19, kind 2,
// with the percentage (a u32), and ends with 100; a copy that fails ends with an error report
// (45, kind 1) instead. A cancelled copy ends with 100 too. A disconnect cancels a running copy,
// so the client disconnects only after the copy ended or its end was awaited.

#include <optional>
#include <string>

#include "platform/text/utf.hpp"
#include "tools/remote/progress.hpp"
#include "tools/remote/session.hpp"

namespace tamrel::remote {
namespace {

using platform::Errc;
using platform::Status;

// The percentage of a progress report; nothing for any other packet.
std::optional<std::uint32_t> copy_progress(const Packet& packet) {
    if (packet.cmd != TM_CMD_COPYSRCFILE || packet.kind != TM_RW_ACK) return std::nullopt;
    return read_u32(packet, 0);
}

}  // namespace

int Session::copy(const std::string& source, const std::optional<std::string>& drive_text) {
    std::optional<std::int32_t> drive;
    if (drive_text) {
        drive = parse_copy_drive(*drive_text);
        if (!drive) return usage("copy: bad drive " + *drive_text + " (D to Y, or 3 to 24)");
    }
    PacketBuffer request;
    const std::size_t size = encode_text(TM_CMD_COPYSRCFILE, 0, platform::from_utf8(source), request);
    if (size == 0) return usage("copy: the file name is too long for one packet");
    if (int rc = connect(); rc != kExitOk) return rc;
    link_.start_keep_alive();
    int rc = drive ? choose_destination(*drive) : kExitOk;
    if (rc == kExitOk) {
        if (Status s = link_.send(request, size); !s) {
            rc = fail("send: " + s.describe());
        } else {
            rc = follow_copy();
        }
    }
    const int closing = disconnect();
    return rc != kExitOk ? rc : closing;
}

// Names the destination drive; the instrument answers with its free space in MiB.
int Session::choose_destination(std::int32_t drive) {
    const std::string what = "destination " + drive_name(drive);
    PacketBuffer packet;
    if (Status s = link_.send(packet, encode_i32(TM_CMD_COPYDSTDRIVE, 0, drive, packet)); !s) {
        return fail("send: " + s.describe());
    }
    auto answer = wait_answer({TM_CMD_COPYDSTDRIVE}, timeout_deadline());
    if (!answer) return fail(what + " " + answer.status().describe());
    if (answer->kind != TM_RW_ACK) return fail(what + " refused");
    if (const auto free_mib = read_u32(*answer, 0)) {
        line(what + " " + std::to_string(*free_mib) + " MiB free");
    } else {
        line(what + " (free space not reported)");
    }
    return kExitOk;
}

// Draws the progress until the copy ends. Each progress report starts the wait for the next one
// afresh. A copy can be silent for longer than the timeout (a black-box file copies between 50
// and 100, a big copy is synced after 99): after a silent timeout the client asks for the
// settings (syncdata) and waits on while the instrument answers; giving up would disconnect,
// and a disconnect cancels the copy.
int Session::follow_copy() {
    auto deadline = timeout_deadline();
    bool asked = false;  // a syncdata is waiting for its answer
    while (true) {
        auto packet = link_.receive(deadline);
        if (!packet) {
            if (packet.status().code() == Errc::closed) return cancel_copy();
            if (packet.status().code() != Errc::timeout || asked) {
                return fail("copy: no progress, and the instrument does not answer: " + packet.status().describe());
            }
            if (Status s = link_.send_bare(TM_CMD_SYNCDATA); !s) return fail("send: " + s.describe());
            asked = true;
            deadline = timeout_deadline();
            continue;
        }
        if (packet->cmd == TM_CMD_SYNCDATA && packet->kind == TM_RW_ACK) {
            asked = false;  // still there: the copy goes on
            deadline = timeout_deadline();
            continue;
        }
        if (const auto percent = copy_progress(*packet)) {
            printer_.progress(*percent);
            if (*percent >= 100) {
                line("copied");
                return kExitOk;
            }
            asked = false;
            deadline = timeout_deadline();
            continue;
        }
        print(*packet);
        if (is_error_report(*packet)) {
            const auto status = read_u32(*packet, 0);
            return fail("copy failed: " + (status ? "status " + std::to_string(*status) : "status not reported"));
        }
        if (packet->cmd == TM_CMD_COPYSRCFILE && packet->kind == TM_RW_NAK) return fail("copy: refused");
    }
}

// SIGINT or SIGTERM during a copy: asks the instrument to cancel it and waits for the end the
// worker reports (its 100, or an error report), so the disconnect that follows comes after it.
int Session::cancel_copy() {
    link_.ignore_interrupts();
    printer_.flush();
    if (Status s = link_.send_bare(TM_CMD_COPYCANCLE); !s) return fail("send: " + s.describe());
    const auto deadline = timeout_deadline();
    while (true) {
        auto packet = link_.receive(deadline);
        if (!packet) {
            fail("cancel: the copy did not report its end: " + packet.status().describe());
            break;
        }
        if (const auto percent = copy_progress(*packet)) {
            if (*percent >= 100) break;
            continue;  // the bar is not drawn on while the copy is being cancelled
        }
        print(*packet);
        if (is_error_report(*packet)) break;
    }
    line("cancelled");
    return kExitNoAnswer;
}

// Sends the cancel of a copy within a connection of its own; the instrument does not answer it
// (a copy it cancels reports its end to the host attached at the time).
int Session::cancel() {
    if (int rc = connect(); rc != kExitOk) return rc;
    int rc = kExitOk;
    if (Status s = link_.send_bare(TM_CMD_COPYCANCLE); !s) {
        rc = fail("send: " + s.describe());
    } else {
        line("cancelled");
    }
    const int closing = disconnect();
    return rc != kExitOk ? rc : closing;
}

}  // namespace tamrel::remote
