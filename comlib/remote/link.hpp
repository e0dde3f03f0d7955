#pragma once
// Link: the session's two UDP sockets and everything that travels over them — command packets,
// acknowledgements, error reports and raw spectrum data to the host, the player-remote API's
// datagrams, and the receive threads that turn the host's packets into console lines and hand
// the API's requests to its processor. It owns the host's address and port, the search
// requester, the connect slot, the keep-alive counter and the kept black-box event request.
//
// Thread-safety: sending may be done from any thread; each datagram is built in the caller's
// stack buffer and sent with one sendto. Socket creation and closing take socket_mutex_. The
// receive loops run on the session's two receive threads. The API processor is set once, before
// the threads start. Every other word is an atomic; the black-box event request has its own
// mutex.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "comlib/core/command_queue.hpp"
#include "comlib/core/host_lines.hpp"
#include "comlib/core/packet.hpp"
#include "comlib/core/player_api_wire.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/core/stop_signal.hpp"
#include "platform/net/udp_socket.hpp"

struct sockaddr_in;

namespace comlib {

class Link {
public:
    static constexpr std::size_t kBlackBoxEventRequestBytes = 56;
    using BlackBoxStatusRecord = std::array<std::uint8_t, 16>;
    static constexpr unsigned kExpireCount = 60;
    // Results of creating a socket.
    static constexpr int kSocketOpenFailed = 1;
    static constexpr int kSocketBindFailed = 2;

    Link(const SessionEnv& env, SessionState& state, const HostLines& lines, CommandQueue& queue,
         StopSignal& stop);

    // ---- Sockets: 0, or which step failed.
    int create_main_socket();
    void close_main_socket();
    int create_api_socket();
    void close_api_socket();
    // Both sockets, before any session thread starts: a line that sends (a "connect" typed
    // first) must find the main socket open. A failure is reported as a status line; false then.
    bool open_sockets();
    // Resets the host to its defaults: loopback, the host port.
    void reset_host();

    // ---- Sending (any thread). Packets other than the search reply go out only while a host
    // is attached and the player-remote API does not hold control.
    unsigned send(unsigned long address, TM_CMD_ID_e cmd, TM_RW_ID_e rw, unsigned length, const void* data);
    // To the attached host's address.
    unsigned to_host(TM_CMD_ID_e cmd, TM_RW_ID_e rw, unsigned length = 0, const void* data = nullptr) {
        return send(host_address_.load(), cmd, rw, length, data);
    }
    unsigned ack(unsigned status, TM_CMD_ID_e cmd) { return to_host(cmd, status == 0 ? TM_RW_ACK : TM_RW_NAK); }
    unsigned error_report(unsigned status);
    // Raw data in 1,024-byte chunks: spectrum data of the direction in force, or full-band data.
    unsigned send_raw(const sockaddr_in* destination, const void* data, int length, int pace);
    unsigned send_full_band_raw(const sockaddr_in* destination, const void* data, int length);
    // Where send_raw takes the black-box recorder's 16-byte status record (63/157), sent after a
    // spectrum's first chunk while the black box records. Set once, before any thread runs.
    void set_black_box_status(std::function<BlackBoxStatusRecord()> source) { black_box_status_ = std::move(source); }
    // The raw bytes one send_raw call may send (kept by the spectrum size).
    void set_raw_data_limit(unsigned bytes) { raw_data_limit_.store(bytes); }
    unsigned raw_data_limit() const { return raw_data_limit_.load(); }
    // The host's packet port as a socket address.
    void host_destination(sockaddr_in& to) const;

    std::uint32_t host_address() const { return host_address_.load(); }
    std::uint16_t host_port() const { return host_udp_port_.load(); }
    // The player-remote API's connect names the host's port (its address stays).
    void set_host_port(std::uint16_t port) { host_udp_port_.store(port); }

    // ---- The player-remote API's datagrams (any thread), sent from the API socket: the text
    // goes only when 1 <= length <= 999 bytes and there is data, else the datagram says length 0;
    // nothing is sent while the API socket is closed; a failed send is tried 5 more times. 0.
    int send_api(std::uint32_t address_be, std::uint16_t port, _TmPlayerRemoteCMD_e command, unsigned length,
                 const void* data);
    // A text reply, its characters as UTF-16LE.
    int reply_api(std::u16string_view text, std::uint32_t address_be, std::uint16_t port,
                  _TmPlayerRemoteCMD_e command) {
        return send_api(address_be, port, command, static_cast<unsigned>(text.size() * sizeof(char16_t)), text.data());
    }
    // Where the API thread hands each text request: the processor of the instrument's
    // generation. Set once, before the threads start; without one a request is dropped.
    using ApiProcessor = std::function<void(const std::u16string& text, std::uint32_t address_be,
                                            _TmPlayerRemoteCMD_e command)>;
    void set_api_processor(ApiProcessor processor) { api_processor_ = std::move(processor); }
    const ApiProcessor& api_processor() const { return api_processor_; }
    std::uint32_t search_requester() const { return search_address_.load(); }

    // ---- The connect slot. A remote connect takes it (false when a host is attached or
    // another connect waits for the console); the console's "connect" then attaches that host.
    bool claim_connect(std::uint32_t address_be, std::uint16_t port);
    // Applies a waiting remote connect's host and frees the slot; the watchdog then watches
    // that host's keep-alives.
    void attach_pending_host();
    void release_connect() { connect_pending_.store(0); }
    // A connect typed at the console with no remote host waiting: frees the slot, and the
    // watchdog stays still, since no one is there to send keep-alives.
    void attach_console();
    bool remote_host_attached() const { return remote_host_attached_.load(); }
    bool connect_pending() const { return connect_pending_.load() == 1; }

    // ---- The connection watchdog's counter: the keep-alive sets it back to 60. It counts down
    // only while a remote host is attached.
    void set_expire_count(unsigned count) { expire_count_.store(count); }
    unsigned expire_count() const { return expire_count_.load(); }
    void decrease_expire_count();
    // True once when the counter has run out; it is set back to 60.
    bool expired();

    // ---- Receiving (the receive threads), on the sockets open_sockets() opened.
    void receive_main();
    void receive_api();
    // One datagram of the main socket, as the receive thread hands it on.
    void handle_datagram(std::uint8_t* buffer, std::size_t size, std::uint32_t source_be);
    // One datagram of the API socket: a request under a command other than 0 is answered
    // "Invalid Cmd"; a text request goes to the processor, its text ending at its NUL or at the
    // datagram's end, whichever comes first.
    void handle_api_request(const std::uint8_t* buffer, std::size_t size, std::uint32_t source_be);
    // Turns a received packet into a console line; 0 when `line` is to be queued, 4096 when
    // the packet is refused.
    unsigned translate(std::u16string& line, _TmPacket_t* packet);
    std::array<std::uint8_t, kBlackBoxEventRequestBytes> black_box_event_request() const;

private:
    int open_bound(platform::UdpSocket& socket, std::uint16_t base_port);
    using DatagramHandler = void (Link::*)(std::uint8_t* buffer, std::size_t size, std::uint32_t source_be);
    void receive_loop(platform::UdpSocket& socket, DatagramHandler handle);
    void receive_api_datagram(std::uint8_t* buffer, std::size_t size, std::uint32_t source_be) {
        handle_api_request(buffer, size, source_be);
    }
    unsigned send_raw_chunks(const sockaddr_in* destination, const void* data, int length, std::uint32_t cmd,
                             bool pace);
    void keep_black_box_event_request(const std::uint8_t* data, std::size_t size);

    const SessionEnv& env_;
    SessionState& state_;
    const HostLines& lines_;
    CommandQueue& queue_;
    StopSignal& stop_;

    platform::UdpSocket udp_socket_;
    platform::UdpSocket api_socket_;
    std::mutex socket_mutex_;  // guards creating and closing the two sockets

    std::atomic<std::uint32_t> host_address_{0};
    std::atomic<std::uint16_t> host_udp_port_{0};
    std::atomic<std::uint32_t> search_address_{0};
    std::atomic<unsigned> connect_pending_{0};
    std::atomic<std::uint32_t> pending_host_address_{0};
    std::atomic<std::uint16_t> pending_host_port_{0};
    std::atomic<bool> remote_host_attached_{false};
    std::atomic<unsigned> expire_count_{kExpireCount};
    std::atomic<unsigned> raw_data_limit_;
    mutable std::mutex bbr_event_mutex_;
    std::array<std::uint8_t, kBlackBoxEventRequestBytes> bbr_event_request_{};
    std::function<BlackBoxStatusRecord()> black_box_status_;
    ApiProcessor api_processor_;
};

}  // namespace comlib
