#pragma once
// GpsPort: the GPS receiver taken into use — the serial port COM5 of a first-generation
// instrument, or the board's GPS interface of a second-generation one. Reading and parsing the
// sentences, and handing them to recordings, is the GPS reader's, which arrives here.
//
// Thread-safety: opening is for the console thread (device opening), closing for shut-down;
// the run flag is an atomic.

#include <atomic>
#include <memory>

#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "platform/serial/serial_port.hpp"

namespace comlib {

class GpsPort {
public:
    GpsPort(const SessionEnv& env, SessionState& state) : env_(env), state_(state) {}

    // 0 when the receiver is in use, 1 when it could not be opened.
    int open_serial();
    int close_serial();
    int open_board_gps();

private:
    const SessionEnv& env_;
    SessionState& state_;
    std::unique_ptr<platform::SerialPort> port_;
    std::atomic<unsigned> run_{0};
};

}  // namespace comlib
