#pragma once
// A remote host's side of the packet protocol (docs/protocol.md) for process tests: a UDP socket
// on the loopback address that sends packets to the instrument's ports and collects the packets
// the instrument sends, every wait bounded by a deadline.
//
// Thread-safety: none; one thread uses a peer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace tamrel::test {

inline constexpr std::uint32_t kPacketMagic = 0x057B51B8;
inline constexpr std::size_t kPacketHeaderBytes = 20;

// One packet as it arrived: the header's identifier and kind, and the payload.
struct PeerPacket {
    std::uint32_t cmd = 0;
    std::uint32_t kind = 0;
    std::vector<std::uint8_t> payload;

    // The payload's first 4 bytes as a little-endian number (0 when shorter).
    std::uint32_t value() const {
        std::uint32_t v = 0;
        if (payload.size() >= sizeof v) std::memcpy(&v, payload.data(), sizeof v);
        return v;
    }
};

// A well-formed packet: header (address 0) and payload.
inline std::vector<std::uint8_t> make_packet(std::uint32_t cmd, std::uint32_t kind,
                                             const std::vector<std::uint8_t>& payload = {}) {
    const std::uint32_t header[5] = {kPacketMagic, cmd, kind, static_cast<std::uint32_t>(payload.size()), 0};
    std::vector<std::uint8_t> bytes(kPacketHeaderBytes);
    std::memcpy(bytes.data(), header, sizeof header);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

class UdpPeer {
public:
    // Bound to 127.0.0.1 at `port` (0: a free port the system picks). ok() says whether it was.
    explicit UdpPeer(std::uint16_t port = 0) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        at.sin_port = htons(port);
        socklen_t length = sizeof at;
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        port_ = ntohs(at.sin_port);
    }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;
    ~UdpPeer() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool ok() const { return fd_ >= 0; }
    std::uint16_t port() const { return port_; }

    // Sends one datagram to 127.0.0.1 at `port`; false when it was not sent whole.
    bool send_to(std::uint16_t port, const void* data, std::size_t size) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        const ssize_t sent = ::sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        return sent == static_cast<ssize_t>(size);
    }
    bool send_to(std::uint16_t port, const std::vector<std::uint8_t>& bytes) const {
        return send_to(port, bytes.data(), bytes.size());
    }

    // Receives packets until one satisfies `match` (returned) or `limit` passes (nothing). Every
    // packet received, matching or not, is kept in seen().
    std::optional<PeerPacket> wait_for(const std::function<bool(const PeerPacket&)>& match,
                                       std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() < 0) return std::nullopt;
            std::optional<PeerPacket> packet = receive(left);
            if (packet && match(*packet)) return packet;
        }
    }
    std::optional<PeerPacket> wait_for(std::uint32_t cmd, std::uint32_t kind, std::chrono::milliseconds limit) {
        return wait_for([&](const PeerPacket& p) { return p.cmd == cmd && p.kind == kind; }, limit);
    }
    // Receives until nothing arrives for `quiet`, keeping everything in seen().
    void drain(std::chrono::milliseconds quiet) {
        while (receive(quiet)) {
        }
    }
    // One packet (at least a header), or nothing when none arrived within `limit`.
    std::optional<PeerPacket> receive(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (fd_ >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(std::max<long long>(0, left.count()))) != 1) return std::nullopt;
            std::vector<std::uint8_t> buffer(65536);
            const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (got < static_cast<ssize_t>(kPacketHeaderBytes)) continue;  // not a packet
            PeerPacket packet;
            std::memcpy(&packet.cmd, buffer.data() + 4, 4);
            std::memcpy(&packet.kind, buffer.data() + 8, 4);
            packet.payload.assign(buffer.begin() + kPacketHeaderBytes, buffer.begin() + got);
            seen_.push_back(packet);
            return packet;
        }
        return std::nullopt;
    }
    const std::vector<PeerPacket>& seen() const { return seen_; }
    // How many packets seen so far have this identifier and kind (and, when given, this value).
    std::size_t count(std::uint32_t cmd, std::uint32_t kind, std::optional<std::uint32_t> value = {}) const {
        std::size_t n = 0;
        for (const PeerPacket& p : seen_) {
            if (p.cmd == cmd && p.kind == kind && (!value || p.value() == *value)) ++n;
        }
        return n;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::vector<PeerPacket> seen_;
};

}  // namespace tamrel::test
