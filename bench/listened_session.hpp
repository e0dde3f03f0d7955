#pragma once
// A benchmark's session with a remote host listening to it (the black-box and the
// event-recording benchmarks): the session on the simulated instrument, driven with console
// commands, and a remote host on the host port that hears what the session sends, counted and
// kept on a thread of its own so that nothing is lost in a full socket buffer during a long run.
// Also the check that a saved set plays back byte for byte.
//
// The remote host counts the queue-full reports (6922) and the other error reports, and keeps
// the packets of the command and kind pairs it is told to keep, with their payloads.
//
// Thread-safety: RemoteHost's counts and kept packets are read from any thread while its thread
// runs (atomics; the kept packets under its mutex); bind(), start() and stop() are for the
// benchmark's main thread. ListenedSession is for the main thread, as Session is.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "bench/support.hpp"
#include "comlib/core/types.hpp"
#include "comlib/session/session_parts.hpp"
#include "platform/net/udp_socket.hpp"

namespace bench {

class RemoteHost {
public:
    // Binds the host port (moved by the port offset) on the loopback address.
    bool bind();
    void start();
    void stop();
    // Keeps every packet of command `cmd` and kind `kind` from now on, with its payload.
    void keep(std::uint32_t cmd, std::uint32_t kind);
    // Zeroes the counts and forgets the kept packets (for a new run); what to keep stays.
    void clear();

    std::uint64_t queue_full() const { return queue_full_.load(); }
    std::uint64_t other_reports() const { return other_reports_.load(); }
    // The kept packets of `cmd` and `kind`: how many, and their payloads in arrival order.
    std::size_t count(std::uint32_t cmd, std::uint32_t kind) const;
    std::vector<std::vector<std::uint8_t>> payloads(std::uint32_t cmd, std::uint32_t kind) const;

private:
    struct Kept {
        std::uint32_t cmd = 0;
        std::uint32_t kind = 0;
        std::vector<std::vector<std::uint8_t>> payloads;
    };
    void run(const std::stop_token& stop);

    platform::UdpSocket socket_;
    std::jthread thread_;
    std::atomic<std::uint64_t> queue_full_{0};
    std::atomic<std::uint64_t> other_reports_{0};
    mutable std::mutex mutex_;
    std::vector<Kept> kept_;
};

// A payload read as 32-bit fields (the bytes after the last whole field are left out), and as
// UTF-16 text (a final NUL left out).
std::vector<std::int32_t> int32_fields(const std::vector<std::uint8_t>& payload);
std::u16string utf16_text(const std::vector<std::uint8_t>& payload);

struct ListenedSession : Session {
    RemoteHost host;

    // Session::open with the remote host bound before the session's threads begin, then
    // listening.
    bool open(tamrel::api::DeviceKind kind);
    comlib::SessionParts& parts() { return comlib::parts_of(*session); }
    // Types `line` and waits up to `limit` for one of `answers` among the status lines: its
    // index, or -1.
    int answer(const std::u16string& line, const std::vector<std::u16string>& answers,
               std::chrono::seconds limit);
    // Types `line` and waits up to `limit` for the session's mode to become `mode`.
    bool to_mode(const std::u16string& line, TmMode_e mode, std::chrono::seconds limit);
};

// Opens the set `set_path` (a Windows path: t2playfile on the second generation, playfileex on
// the first), plays it with the play sink unpaced until the sink received at least `set_bytes`,
// stops, and compares the sink's hash with the hash of `files` (paths on this machine) joined
// and cycled for exactly what it received. `received` and `play_s` say how much and how long.
// Says on standard output what went wrong before the comparison.
bool plays_byte_for_byte(ListenedSession& b, bool second, const std::u16string& set_path,
                         const std::vector<std::string>& files, std::uint64_t set_bytes,
                         std::vector<std::uint32_t>& buffer, std::uint64_t& received,
                         double& play_s);

}  // namespace bench
