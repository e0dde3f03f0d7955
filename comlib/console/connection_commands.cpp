// The connection commands: search, connect, disconnect and syncdata.

#include "comlib/console/handlers.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {
constexpr unsigned kConnectWatchdogCount = 8;
constexpr unsigned kPowerOffCapture = 1;
constexpr unsigned kPowerOffPlay = 0;
}  // namespace

void cmd_search(const Command& c) {
    Services& s = c.s;
    const _TmSettingBlock_t block = s.state.settings.snapshot();
    s.link.send(s.link.search_requester(), TM_CMD_SEARCH, TM_RW_ACK, sizeof block, &block);
}

void cmd_connect(const Command& c) {
    Services& s = c.s;
    // A remote host's connect brought its address and port; they take effect only on success,
    // so a failed connect leaves the attached host's (or the last one's) in place.
    const bool remote = s.link.connect_pending();
    if (s.state.settings.get(&_TmSettingBlock_t::Connected) == 1 || s.device.device_count() == 0) {
        s.link.release_connect();
        s.lines.status(u"Connect:Fail");
        return;
    }
    // Only a connect that was waiting when the command began attaches its host; the slot is
    // freed either way.
    if (remote) {
        s.link.attach_pending_host();
    } else {
        s.link.attach_console();
    }
    s.link.set_expire_count(kConnectWatchdogCount);
    s.state.connection.store(SessionState::kConnected);
    s.state.settings.set(&_TmSettingBlock_t::Connected, 1);
    s.engine.timing.set_remote_update_speed(TM_REMOTE_UPDATE_SPEED_1);
    const _TmSettingBlock_t block = s.state.settings.snapshot();
    s.link.to_host(TM_CMD_CONNECT, TM_RW_ACK, sizeof block, &block);
    s.lines.set_static_text(TM_STATIC_CONNECT, u"On");
    s.lines.status(u"Connect:Ok");
}

void cmd_disconnect(const Command& c) {
    Services& s = c.s;
    // Nothing runs while idle, and "nothing to stop" is not reported as a failure.
    if (s.state.mode.load() != TM_MODE_INIT) {
        const TmMode_e mode = s.state.mode.load();
        if (const unsigned result = s.modes.play_record(s.board(s.state.second_generation()), mode, 0)) {
            s.link.error_report(result);
        }
    }
    s.link.to_host(TM_CMD_DISCONNECT, TM_RW_ACK, 0, nullptr);
    s.copier.cancel();  // a copy the host can no longer follow is not finished
    s.state.connection.store(0);
    s.state.settings.set(&_TmSettingBlock_t::Connected, 0);
    s.lines.set_static_text(TM_STATIC_CONNECT, u"Off");
    s.state.settings.set(&_TmSettingBlock_t::Storage, 0);
    s.state.settings.set(&_TmSettingBlock_t::DriveIndex, TM_DRIVE_D);
    const CTamrelAPI& device = s.dev();
    if (s.state.second_generation()) {
        device.Tm2SetSystemMode(TM2_SYSMODE_IDLE);
    } else {
        if (const unsigned status = device.SetPowerOffMode(kPowerOffCapture)) {
            s.lines.status(u"Capture Power Off:Fail");
            s.link.error_report(status);
        }
        if (const unsigned status = device.SetPowerOffMode(kPowerOffPlay)) {
            s.lines.status(u"PLAY Power Off:Fail");
            s.link.error_report(status);
        }
    }
    s.state.api_in_control.store(0);
    s.lines.status(u"Disconnect:Ok");
}

void cmd_syncdata(const Command& c) {
    Services& s = c.s;
    const _TmSettingBlock_t block = s.state.settings.snapshot();
    s.link.to_host(TM_CMD_SYNCDATA, TM_RW_ACK, sizeof block, &block);
}

}  // namespace comlib
