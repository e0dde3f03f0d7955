#pragma once
// DeviceOpening: opening the instrument — find the board and its generation, open it, read its
// identification and calibration into the settings (and into the engine and the player), check
// the second generation's firmware, start the session's threads and fill the status windows —
// and the second generation's limit set, the ranges its commands accept in each system mode.
//
// Thread-safety: open() is for the host's thread; the limit set is written by the console thread
// (a system-mode change, whatever runs) and read by any thread, both under limits_mutex_; the
// device count is an atomic.

#include <atomic>
#include <functional>
#include <mutex>

#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_env.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/gps/gps_port.hpp"
#include "comlib/play/player.hpp"
#include "comlib/storage/drives.hpp"
#include "comlib/stream/engine.hpp"

namespace comlib {

class DeviceOpening {
public:
    DeviceOpening(const SessionEnv& env, SessionState& state, const HostLines& lines, Drives& drives,
                  Engine& engine, Player& player, GpsPort& gps, std::function<void()> begin_threads)
        : env_(env),
          state_(state),
          lines_(lines),
          drives_(drives),
          engine_(engine),
          player_(player),
          gps_(gps),
          begin_threads_(std::move(begin_threads)) {}

    unsigned open();
    // The limit set of second-generation system mode `mode` (other values: the general row).
    unsigned init_limits(_Tm2SystemMode_e mode);
    // The starting limit set, with the full-band limits of a board whose variant is not known.
    void reset_limits();
    Tm2LimitSet limits() const;
    unsigned device_count() const { return device_count_.load(); }
    void reset_device_count() { device_count_.store(0); }

private:
    void open_first_generation(unsigned& result);
    void open_second_generation();
    void fill_windows();

    const SessionEnv& env_;
    SessionState& state_;
    const HostLines& lines_;
    Drives& drives_;
    Engine& engine_;
    Player& player_;
    GpsPort& gps_;
    std::function<void()> begin_threads_;
    std::atomic<unsigned> device_count_{0};
    mutable std::mutex limits_mutex_;
    Tm2LimitSet limits_;
};

}  // namespace comlib
