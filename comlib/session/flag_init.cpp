// The defaults of every component (TmFlagInit), in the order of the settings block and then of
// the other groups.

#include "comlib/session/session_parts.hpp"
#include "platform/text/format.hpp"

namespace comlib {

void SessionParts::flag_init() {
    // 1. The update period, from the direction in force before the defaults.
    engine.timing.set_update_period(engine.timing.default_update_period());
    lines.status(platform::format(u"Update Time : %u", engine.timing.update_period()));

    // 2. The settings block.
    using S = _TmSettingBlock_t;
    SettingStore& s = state.settings;
    s.set(&S::CaptureFreq, 474'000'000U);
    s.set(&S::CaptureRange, 0);
    s.set(&S::CapturePreAmp, 0);
    s.set(&S::CaptureBW, TM_BW_8MHZ);
    s.set(&S::CaptureLoopThrough, 0);
    s.set(&S::CaptureAGC, 0);
    s.set(&S::CaptureAGCSpeed, 200);
    s.set(&S::PlayFreq, 474'000'000U);
    s.set(&S::PlayGain, 0);
    s.set(&S::PlayBW, TM_BW_8MHZ);
    s.set(&S::PlayIQRate, 10'000'000U);
    s.set(&S::PlayFileLength, 0);
    s.set(&S::PlayRepeatStart, 0);
    s.set(&S::PlayRepeatEnd, 0);
    s.set(&S::PlaySpecInv, 0);
    s.set(&S::RefClock, 0);
    s.set(&S::Trigger, 0);
    s.set(&S::Storage, 0);
    s.set(&S::DriveIndex, TM_DRIVE_D);
    drives.check_drive(TM_DRIVE_D);
    s.set(&S::RunStatus, 0);
    s.set(&S::Connected, 0);
    s.set(&S::FpgaVer, 0);
    s.set(&S::DMASpeed, 0);
    s.set_serial("", 0);
    s.set(&S::GPS, 0);
    s.set(&S::PlayModuleID, 0);
    s.set(&S::CaptureModuleID, 0);
    s.set(&S::CaptureSpectrumGainOffset, 0.0F);
    s.set(&S::PlaySpectrumGainOffset, 0.0F);
    s.set(&S::ResBW, 1);
    s.set(&S::CaptureStopType, 0);
    s.set(&S::CaptureTime, 30);
    s.set(&S::RemoteUpdateSpeed, 1);
    s.set(&S::TriggerOutLevel, 0);
    s.set(&S::SystemMode, TM2_SYSMODE_IDLE);
    s.set(&S::RecordIQRate, 60'000'000U);
    s.set(&S::UpConvModuleID, 0);
    s.set(&S::PumpFpgaVer, 0);
    s.set(&S::DspNiosVer, 0);
    s.set(&S::AwgnEnable, 0);
    s.set(&S::AwgnSN, 16'384);
    // PCB version, generation selector and HD Radio rate keep what they hold.

    // 3. The state beside the block.
    periodic.local_monitor.store(0);
    state.connection.store(0);
    periodic.remote_monitor.store(1);
    state.mode.store(TM_MODE_INIT);
    link.reset_host();
    state.api_in_control.store(0);
    link.set_expire_count(Link::kExpireCount);
    state.direction.store(1);
    player.forget_file_path();
    engine.figures.capture_gain_db.store(0.0F);
    engine.figures.set_capture_samples(10'000'000U);
    link.set_raw_data_limit(PreviewHandover::kBytes);
    device.reset_device_count();
    player.offset_gain.store(0);
    player.offset_gain_work.store(0);
    player.offset_gain_dac.store(0);
    device.reset_limits();
    events.init();
    drives.update_size();
}

}  // namespace comlib
