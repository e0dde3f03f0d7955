// The sockets and the sending side of the link: command packets, acknowledgements, error
// reports and raw data. Every call builds its datagram in its own stack buffer and sends it with
// one sendto, so the many threads that send never interleave and never allocate.

#include "comlib/remote/link.hpp"

#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "comlib/core/log_status.hpp"
#include "comlib/core/types.hpp"

namespace comlib {
namespace {

constexpr int kSendRetries = 5;
constexpr unsigned kRawDataLimit = 122'880;  // a preview block, until the spectrum size is known

void put_header(std::uint8_t* datagram, std::uint32_t cmd, std::uint32_t rw, std::uint32_t length) {
    const std::uint32_t header[5] = {TM_PACKET_MAGIC, cmd, rw, length, 0};
    std::memcpy(datagram, header, sizeof header);
}

}  // namespace

Link::Link(const SessionEnv& env, SessionState& state, const HostLines& lines, CommandQueue& queue,
           StopSignal& stop)
    : env_(env), state_(state), lines_(lines), queue_(queue), stop_(stop), raw_data_limit_(kRawDataLimit) {}

int Link::create_main_socket() { return open_bound(udp_socket_, kDevicePort); }

void Link::close_main_socket() {
    std::lock_guard lock(socket_mutex_);
    udp_socket_.close();
}

int Link::create_api_socket() { return open_bound(api_socket_, kPlayerApiPort); }

void Link::close_api_socket() {
    std::lock_guard lock(socket_mutex_);
    api_socket_.close();
}

int Link::open_bound(platform::UdpSocket& socket, std::uint16_t base_port) {
    // Opened and bound in one step: a packet sent from a socket not yet bound would give it a
    // port of the system's choosing, and the receive port could then never be bound.
    std::lock_guard lock(socket_mutex_);
    if (socket.is_open()) return 0;
    if (platform::Status opened = socket.open(); !opened) {
        return static_cast<int>(log_status("socket", opened, kSocketOpenFailed));
    }
    if (platform::Status bound = socket.bind(env_.net->bind_address(), env_.net->port(base_port)); !bound) {
        socket.close();
        return static_cast<int>(log_status("bind", bound, kSocketBindFailed));
    }
    return 0;
}

void Link::reset_host() {
    host_address_.store(htonl(INADDR_LOOPBACK));
    host_udp_port_.store(env_.net->port(kHostPort));
}

void Link::host_destination(sockaddr_in& to) const {
    to = sockaddr_in{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = host_address_.load();
    to.sin_port = htons(host_udp_port_.load());
}

unsigned Link::send(unsigned long address, TM_CMD_ID_e cmd, TM_RW_ID_e rw, unsigned length, const void* data) {
    std::uint16_t port = 0;
    if (cmd == TM_CMD_SEARCH) {
        port = env_.net->port(kHostSearchPort);
    } else {
        if (!state_.host_listens()) return 0;
        port = host_udp_port_.load();
    }
    if (!udp_socket_.is_open()) return 0;

    std::uint8_t datagram[TM_PACKET_HEADER_SIZE + TM_PACKET_MAX_CMD_DATA + 1] = {};
    std::uint32_t stored = 0;
    if (data != nullptr && length >= 1 && length <= TM_PACKET_MAX_CMD_DATA) {
        std::memcpy(datagram + TM_PACKET_HEADER_SIZE, data, length);
        stored = length;
    }
    put_header(datagram, cmd, rw, stored);
    const auto address_be = static_cast<std::uint32_t>(address);
    for (int attempt = 0; attempt <= kSendRetries; ++attempt) {
        if (udp_socket_.send_to(address_be, port, datagram, TM_PACKET_HEADER_SIZE + stored).ok()) break;
        env_.clock->sleep_ms(0);
    }
    return 0;
}

int Link::send_api(std::uint32_t address_be, std::uint16_t port, _TmPlayerRemoteCMD_e command, unsigned length,
                   const void* data) {
    if (!api_socket_.is_open()) return 0;
    // Sized for the header and the longest text a reply carries.
    std::uint8_t datagram[TM_API_HEADER_SIZE + TM_API_MAX_REPLY_TEXT] = {};
    std::uint32_t stored = 0;
    if (data != nullptr && length >= 1 && length <= TM_API_MAX_REPLY_TEXT) {
        std::memcpy(datagram + TM_API_HEADER_SIZE, data, length);
        stored = length;
    }
    const std::uint32_t header[3] = {TM_API_MAGIC, command, stored};
    std::memcpy(datagram, header, sizeof header);
    for (int attempt = 0; attempt <= kSendRetries; ++attempt) {
        if (api_socket_.send_to(address_be, port, datagram, TM_API_HEADER_SIZE + stored).ok()) break;
        env_.clock->sleep_ms(0);
    }
    return 0;
}

unsigned Link::error_report(unsigned status) {
    const std::uint32_t payload = status;
    return to_host(TM_CMD_ERROR_REPORT, TM_RW_VALUE, sizeof payload, &payload);
}

unsigned Link::send_raw_chunks(const sockaddr_in* destination, const void* data, int length, std::uint32_t cmd,
                               bool pace) {
    if (!state_.host_listens()) return 0;
    if (!udp_socket_.is_open() || length <= 0 || destination == nullptr || data == nullptr) return 0;

    const std::uint32_t address_be = destination->sin_addr.s_addr;
    const std::uint16_t port = ntohs(destination->sin_port);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const auto total = static_cast<std::size_t>(length);
    const std::size_t limit = raw_data_limit_.load();
    int retries_left = kSendRetries;
    std::uint8_t datagram[TM_PACKET_HEADER_SIZE + TM_PACKET_MAX_SEND_DATA];

    std::size_t sent = 0;
    for (std::uint32_t chunk = 0; sent < total && sent < limit; ++chunk) {
        const std::size_t size = std::min(TM_PACKET_MAX_SEND_DATA, total - sent);
        put_header(datagram, cmd, TM_RW_RAW_FIRST + chunk, static_cast<std::uint32_t>(size));
        std::memcpy(datagram + TM_PACKET_HEADER_SIZE, bytes + sent, size);
        // A failed chunk is reported and retried while the call's retry budget lasts; once it is
        // spent, a failing chunk is reported once and skipped.
        while (!udp_socket_.send_to(address_be, port, datagram, TM_PACKET_HEADER_SIZE + size).ok()) {
            lines_.status(u"sendto fail");
            if (retries_left == 0) break;
            --retries_left;
            env_.clock->sleep_ms(0);
        }
        sent += size;
        if (pace) env_.clock->sleep_ms(1);
        // A spectrum of the black box is followed, after its first chunk, by where it was taken.
        if (chunk == 0 && cmd != TM_CMD_FULLBAND_RAW && state_.mode.load() == TM_MODE_BBR_RECORD && black_box_status_) {
            const BlackBoxStatusRecord record = black_box_status_();
            to_host(TM_CMD_BBR_STATUS, TM_RW_BBR_INFO, static_cast<unsigned>(record.size()), record.data());
        }
    }
    return 0;
}

unsigned Link::send_raw(const sockaddr_in* destination, const void* data, int length, int pace) {
    const std::uint32_t cmd = state_.direction.load() != 0 ? TM_CMD_RAW_CAPTURE : TM_CMD_RAW_PLAY;
    return send_raw_chunks(destination, data, length, cmd, pace == 1);
}

unsigned Link::send_full_band_raw(const sockaddr_in* destination, const void* data, int length) {
    return send_raw_chunks(destination, data, length, TM_CMD_FULLBAND_RAW, true);
}

void Link::decrease_expire_count() {
    // A console connection has no remote host to send keep-alives: it never expires.
    if (!remote_host_attached_.load()) return;
    // The watchdog may reset the counter at the same moment; never step below zero.
    unsigned count = expire_count_.load();
    while (count != 0 && state_.connected() && !expire_count_.compare_exchange_weak(count, count - 1)) {
    }
}

bool Link::expired() {
    unsigned expected = 0;
    return expire_count_.compare_exchange_strong(expected, kExpireCount);
}

}  // namespace comlib
