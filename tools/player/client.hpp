#pragma once
// One instrument's player API as this tool talks to it: a socket bound to the listen port, from
// which requests go to the API port and on which the replies arrive. A reply is taken only from
// the instrument's address and one of its two ports (it may answer from either), and only when
// it matches the request waiting for it; anything else (a late reply to an earlier request, a
// malformed datagram) is dropped while the wait goes on.
//
// Thread-safety: none; one thread owns a client.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/udp_socket.hpp"
#include "platform/status.hpp"
#include "tools/player/api_datagram.hpp"
#include "tools/player/options.hpp"

namespace tamrel::player {

struct Answer {
    ReplyMatch kind = ReplyMatch::answer;  // answer, too_long or invalid_command
    std::u16string text;                   // the reply's text (empty for too_long)
};

class PlayerClient {
public:
    PlayerClient() = default;
    PlayerClient(const PlayerClient&) = delete;
    PlayerClient& operator=(const PlayerClient&) = delete;

    // Takes the address, ports and time-out from the options and binds the listen port.
    // Errc::invalid_argument for an address that is not IPv4; the bind's status otherwise.
    platform::Status open(const PlayerOptions& options);

    std::uint16_t listen_port() const { return listen_port_; }
    // "ADDR:PORT" of the API port, for messages.
    std::string instrument() const;
    int timeout_ms() const { return static_cast<int>(timeout_.count()); }

    // Sends the request and waits up to the time-out for its reply. Errc::invalid_argument for a
    // request too long for one datagram (nothing is sent), Errc::timeout when no reply matched
    // in time, a socket's status when sending or receiving failed.
    platform::Result<Answer> exchange(std::u16string_view request);

private:
    bool from_instrument(const platform::Datagram& datagram) const;

    platform::UdpSocket socket_;
    std::string host_;
    std::uint32_t address_ = 0;
    std::uint16_t api_port_ = 0;
    std::uint16_t main_port_ = 0;
    std::uint16_t listen_port_ = 0;
    std::chrono::milliseconds timeout_{kDefaultTimeoutMs};
    // Larger than any reply (at most 12 + 999 bytes), so a truncated datagram is no reply.
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(4096);
};

}  // namespace tamrel::player
