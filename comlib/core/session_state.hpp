#pragma once
// SessionState: the settings block and the few session words that every component reads — the
// connection, the operating mode, the capture/play direction and whether the player-remote API
// holds control. Everything else belongs to the component that owns it.
//
// Thread-safety: every member may be used from any thread. Each word is a std::atomic and the
// settings block is a SettingStore (atomic fields, a lock for writers and snapshots). The mode is
// changed only by the mode controller (under its lock) and the play/record starts it calls;
// the connection by the connect commands and the watchdog.

#include <atomic>

#include "comlib/core/setting_store.hpp"
#include "comlib/core/status_codes.hpp"
#include "comlib/core/types.hpp"

namespace comlib {

class SessionState {
public:
    static constexpr unsigned kConnected = 2;

    SettingStore settings;
    std::atomic<unsigned> connection{0};             // 2 while a host is attached
    std::atomic<TmMode_e> mode{TM_MODE_INIT};
    std::atomic<unsigned> direction{1};              // 1 capture, 0 play, 3 third board mode
    std::atomic<unsigned> api_in_control{0};         // the player-remote API holds control
    // The trigger input was seen high and told to the host; cleared by a recording start and by
    // each saved event, so every trigger is told once.
    std::atomic<unsigned> trigger_flag{0};

    bool connected() const { return connection.load() == kConnected; }
    bool second_generation() const { return settings.get(&_TmSettingBlock_t::Generation) >= 2; }
    unsigned run_status() const { return settings.get(&_TmSettingBlock_t::RunStatus); }
    void set_run_status(unsigned status) { settings.set(&_TmSettingBlock_t::RunStatus, status); }
    // Packets to the host go out only while it is attached and the API does not hold control.
    bool host_listens() const { return connected() && api_in_control.load() != 1; }
};

}  // namespace comlib
