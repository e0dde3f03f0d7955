/*
 * Builds the exchanges the commands share on the link: send a request, then read packets until a
 * deadline set by the timeout option. wait_answer prints everything it reads and returns the first
 * acknowledgement or refusal of a wanted identifier; answered and start are built on it. connect
 * and ask_settings set second_generation_, which pick uses to choose between a CommandPair's
 * identifiers, so either must run before a pick. Failures go to err_ and yield kExitNoAnswer,
 * usage errors kExitUsage.
 */
#include "tools/remote/session.hpp"

#include "tools/remote/records.hpp"

namespace tamrel::remote {

using platform::Errc;
using platform::Status;

// Attaches this client; prints "connected". The generation comes from the reply's settings
// block unless --gen named one.
int Session::connect() {
    PacketBuffer packet;
    // The connect request carries the link's listen port as its 16-bit value; the encoder's result
    // is the size send takes.
    if (Status s = link_.send(packet, encode_u16(TM_CMD_CONNECT, 0, link_.listen_port(), packet)); !s) {
        return fail("send: " + s.describe());
    }
    auto answer = wait_answer({TM_CMD_CONNECT}, timeout_deadline());
    if (!answer) return fail("connect: " + answer.status().describe());
    if (answer->kind != TM_RW_ACK) return fail("connect: refused");
    // A reply too short for a settings block leaves second_generation_ as it was; --gen, applied
    // after, wins in either case.
    if (const auto block = read_settings_block(*answer)) second_generation_ = block->Generation >= 2;
    if (options_.generation > 0) second_generation_ = options_.generation == 2;
    line("connected");
    return kExitOk;
}

int Session::disconnect() {
    // The keep-alives are stopped before the disconnect request, so none follows it on the link.
    link_.stop_keep_alive();
    link_.ignore_interrupts();
    if (Status s = link_.send_bare(TM_CMD_DISCONNECT); !s) return fail("send: " + s.describe());
    auto answer = wait_answer({TM_CMD_DISCONNECT}, timeout_deadline());
    if (!answer) return fail("disconnect: " + answer.status().describe());
    if (answer->kind != TM_RW_ACK) return fail("disconnect: refused");
    line("disconnected");
    return kExitOk;
}

int Session::start(CommandPair pair, const std::string& what) {
    if (Status s = link_.send_bare(pick(pair)); !s) return fail("send: " + s.describe());
    return answered(pick(pair), what);
}

int Session::answered(std::uint32_t id, const std::string& what) {
    auto answer = wait_answer({id}, timeout_deadline());
    if (!answer) return fail(what + ": " + answer.status().describe());
    if (answer->kind != TM_RW_ACK) return fail(what + ": refused");
    return kExitOk;
}

platform::Result<Packet> Session::wait_answer(std::initializer_list<std::uint32_t> ids, Clock::time_point deadline) {
    while (true) {
        auto packet = link_.receive(deadline);
        if (!packet) return packet.status();
        print(*packet);
        // Reports, raw chunks and the answers to other identifiers are printed and passed over;
        // only an acknowledgement or a refusal of a wanted identifier ends the wait.
        if (packet->kind != TM_RW_ACK && packet->kind != TM_RW_NAK) continue;
        for (const std::uint32_t id : ids) {
            if (packet->cmd == id) return packet;
        }
    }
}

void Session::wait_reports(std::uint32_t cmd, std::uint32_t kind, std::size_t wanted, Clock::time_point deadline) {
    std::size_t seen = 0;
    while (seen < wanted) {
        auto packet = link_.receive(deadline);
        // A failed receive ends the wait without a message or status, whatever its cause.
        if (!packet) return;
        print(*packet);
        if (packet->cmd == cmd && packet->kind == kind) ++seen;
    }
}

std::size_t Session::print_until(Clock::time_point deadline) {
    std::size_t count = 0;
    while (true) {
        auto packet = link_.receive(deadline);
        if (!packet) {
            // Timeout and a closed link are the normal ends of a watch and go unreported; the
            // count so far is returned in every case.
            if (packet.status().code() != Errc::timeout && packet.status().code() != Errc::closed) {
                err_ << "receive: " << packet.status().describe() << std::endl;
            }
            return count;
        }
        print(*packet);
        ++count;
    }
}

int Session::follow_listing(const PacketBuffer& request, std::size_t size, std::uint32_t id, const std::string& what,
                            const std::function<void(const Packet&)>& each) {
    if (Status s = link_.send(request, size); !s) return fail("send: " + s.describe());
    const auto deadline = timeout_deadline();
    while (true) {
        auto got = link_.receive(deadline);
        if (!got) return fail(what + ": " + got.status().describe());
        // The end marker itself is handed to `each` too, before the check ends the loop.
        each(*got);
        if (got->cmd == id && got->kind == TM_RW_LIST_END) return kExitOk;
    }
}

platform::Result<_TmSettingBlock_t> Session::ask_settings() {
    if (Status s = link_.send_bare(TM_CMD_SYNCDATA); !s) return s;
    const auto deadline = timeout_deadline();
    while (true) {
        auto packet = link_.receive(deadline);
        if (!packet) return packet.status();
        // A refusal of syncdata is passed over as well, so only the deadline ends a wait the
        // instrument refuses.
        if (packet->cmd != TM_CMD_SYNCDATA || packet->kind != TM_RW_ACK) continue;
        const auto block = read_settings_block(*packet);
        if (!block) return Status(Errc::invalid_argument, "the settings block was cut short");
        // Same precedence as connect: a --gen of 1 or 2 overrides the block's Generation field.
        second_generation_ = options_.generation > 0 ? options_.generation == 2 : block->Generation >= 2;
        return *block;
    }
}

int Session::unheard(const std::string& what, const Status& status) {
    std::string message = what + ": " + status.describe();
    if (status.code() == Errc::timeout) {
        // Only a timeout gets the hint, since an instrument attached to another host stays silent
        // rather than refusing.
        message += " (the instrument answers the host it is connected to: connect this client first)";
    }
    return fail(message);
}

int Session::fail(const std::string& message) {
    // Flushing first puts any pending raw summary or open progress bar on its own line before the
    // error message.
    printer_.flush();
    err_ << "tamrel-remote: " << message << std::endl;
    return kExitNoAnswer;
}

int Session::usage(const std::string& message) {
    err_ << "tamrel-remote: " << message << std::endl;
    return kExitUsage;
}

}  // namespace tamrel::remote
