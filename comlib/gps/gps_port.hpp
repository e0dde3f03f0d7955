#pragma once
// GpsPort: the session's GPS receiver taken into use. A first-generation instrument's receiver is
// on the serial port COM5 (the process's receiver, CSRL_Comm, reads it on a thread of its own); a
// second-generation board receives the GPS text itself, and the GPS thread started here polls
// the board for it — every 50 ms while text arrives, every 500 ms while none does — and hands
// it to the receiver. Either way the sentences reach recordings through the sentence store.
//
// Thread-safety: opening is for the console thread (device opening), closing and stop_thread()
// for shut-down. The GPS thread reads the board through the device library (safe from any
// thread) and hands bytes to the receiver, which guards its own accumulator.

#include <atomic>
#include <cstdint>
#include <vector>

#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/core/stop_signal.hpp"
#include "platform/sys/thread.hpp"

namespace comlib {

class GpsPort {
public:
    static constexpr unsigned kChunkBytes = 50'000;
    static constexpr std::uint32_t kBusyPollMs = 50;
    static constexpr std::uint32_t kIdlePollMs = 500;

    GpsPort(const SessionEnv& env, SessionState& state, StopSignal& stop) : env_(env), state_(state), stop_(stop) {}
    ~GpsPort() { join(); }
    GpsPort(const GpsPort&) = delete;
    GpsPort& operator=(const GpsPort&) = delete;

    // OpenSerial: 0 when the receiver is in use (or already was), 1 when the port failed.
    int open_serial();
    // CloseSerial: the reader ended and the port released; always 1.
    int close_serial();
    // Tm2GPSOpen: 0 when the board had received GPS text and the GPS thread runs (or already
    // ran), 1 when it had received nothing (no thread).
    int open_board_gps();
    // The GPS thread ends at the session's stop; these wait for it.
    bool wait_thread(std::uint32_t ms) { return board_thread_.join_within(ms); }
    void join() {
        if (board_thread_.joinable()) board_thread_.join();
    }
    bool board_thread_running() const { return board_thread_.joinable(); }

private:
    // Takes `count` bytes the board holds (at most kChunkBytes) into the receiver.
    void take_board_text(unsigned count);
    void poll_board();

    const SessionEnv& env_;
    SessionState& state_;
    StopSignal& stop_;
    platform::Thread board_thread_;
    // The board's text on its way to the receiver: Tm2GPSOpen's, then the GPS thread's alone.
    std::vector<unsigned char> board_bytes_ = std::vector<unsigned char>(kChunkBytes);
};

}  // namespace comlib
