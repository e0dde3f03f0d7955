// The two receive threads. The main one frames packet-protocol datagrams: the magic, the
// keep-alive, the true source address; the rest goes to the translation into console lines. The
// player-remote API thread frames the API's datagrams and hands their text to its processor.

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "comlib/remote/link.hpp"

namespace comlib {
namespace {
constexpr unsigned kReceiveErrorPauseMs = 10;

std::uint32_t read_u32(const std::uint8_t* bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}
}  // namespace

bool Link::open_sockets() {
    bool opened = true;
    for (int (Link::*create)() : {&Link::create_main_socket, &Link::create_api_socket}) {
        if (const int created = (this->*create)(); created != 0) {
            lines_.status(created == kSocketBindFailed ? u"bind() Error" : u"socket() Error");
            opened = false;
        }
    }
    return opened;
}

void Link::receive_loop(platform::UdpSocket& socket, DatagramHandler handle) {
    {
        // A socket that could not be opened was reported by open_sockets().
        std::lock_guard lock(socket_mutex_);
        if (!socket.is_open()) return;
    }
    alignas(8) std::uint8_t buffer[TM_PACKET_MAX_RECEIVE];
    while (!stop_.requested()) {
        // Zeroed before every datagram: nothing of an earlier one can be read.
        std::memset(buffer, 0, sizeof buffer);
        auto received = socket.receive(buffer, sizeof buffer);
        if (!received.ok()) {
            if (received.status().code() == platform::Errc::closed) break;
            stop_.idle_for(kReceiveErrorPauseMs);  // a transient error: do not spin
            continue;
        }
        // A source outside the --allow networks is not heard at all, not even its keep-alive.
        if (!env_.net->source_allowed(received->address_be)) continue;
        (this->*handle)(buffer, received->size, received->address_be);
    }
}

void Link::receive_main() { receive_loop(udp_socket_, &Link::handle_datagram); }

void Link::receive_api() { receive_loop(api_socket_, &Link::receive_api_datagram); }

void Link::handle_datagram(std::uint8_t* buffer, std::size_t size, std::uint32_t source_be) {
    // Nothing shorter than a header is a packet; the header fields are read only when received.
    if (size < TM_PACKET_HEADER_SIZE || read_u32(buffer, 0) != TM_PACKET_MAGIC) return;
    if (read_u32(buffer, 4) == TM_CMD_KEEP_ALIVE) {
        expire_count_.store(kExpireCount);
        return;
    }
    auto* packet = reinterpret_cast<_TmPacket_t*>(buffer);
    packet->address = source_be;
    // The translation reads no further than what arrived, whatever the header claims.
    packet->length = static_cast<std::uint32_t>(size - TM_PACKET_HEADER_SIZE);
    std::u16string line;
    if (translate(line, packet) != 0) return;
    if (queue_.push(line) != 0 && packet->cmd == TM_CMD_CONNECT) {
        connect_pending_.store(0);  // dropped by a full queue: the next connect may try again
    }
}

void Link::handle_api_request(const std::uint8_t* buffer, std::size_t size, std::uint32_t source_be) {
    // A request is at most 2,048 bytes; the header fields are read only when they arrived.
    size = std::min(size, TM_API_MAX_REQUEST);
    if (size < TM_API_HEADER_SIZE || read_u32(buffer, 0) != TM_API_MAGIC) return;
    const auto command = static_cast<_TmPlayerRemoteCMD_e>(read_u32(buffer, 4));
    if (command != TM_PLAYER_REMOTE_CMD_TEXT) {
        (void)reply_api(u"Invalid Cmd", source_be, host_udp_port_.load(), command);
        return;
    }
    // The text ends at its NUL, or at the datagram's end when it holds none (an odd last byte is
    // half a character and is left out).
    std::u16string text;
    for (std::size_t at = TM_API_HEADER_SIZE; at + 1 < size; at += 2) {
        const auto unit = static_cast<char16_t>(buffer[at] | (buffer[at + 1] << 8));
        if (unit == u'\0') break;
        text.push_back(unit);
    }
    if (api_processor_) api_processor_(text, source_be, TM_PLAYER_REMOTE_CMD_TEXT);
}

}  // namespace comlib
