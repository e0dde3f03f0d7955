// The two periodic threads: the gain/trigger follower (every 500 ms) and the watchdog/status
// thread (every 300 ms while idle, else every update period).

#include "comlib/notify/periodic.hpp"


#include <netinet/in.h>

#include "comlib/core/tenths.hpp"
#include "platform/sys/time.hpp"
#include "platform/text/format.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {
// The follower sleeps on follower_stop_event_ between passes, so set() in stop_follower() cuts the
// wait short instead of waiting out the full period.
constexpr unsigned kFollowerPeriodMs = 500;
// The test uses a strict >, so with passes 500 ms apart the captured gain is re-applied on every
// fourth pass at the most (2000 > 1500, but 1500 is not).
constexpr std::uint32_t kCapturedGainHoldMs = 1500;
constexpr short kCapturedGainSpeed = 250;
constexpr std::uint32_t kDriveReportMs = 4000;
// This period is used while the mode is TM_MODE_INIT; in any other mode the engine's update period
// applies.
constexpr unsigned kIdleStatusPeriodMs = 300;
constexpr unsigned kThreadWaitMs = 1000;
}  // namespace

// Both ticks start at construction, so the first gain apply and the first drive report each wait a
// full interval.
Periodic::Periodic(const SessionEnv& env, SessionState& state, const HostLines& lines, CommandQueue& queue,
                   Link& link, Drives& drives, Engine& engine, Player& player, ModeController& modes,
                   StopSignal& stop)
    : env_(env),
      state_(state),
      lines_(lines),
      queue_(queue),
      link_(link),
      drives_(drives),
      engine_(engine),
      player_(player),
      modes_(modes),
      stop_(stop),
      last_gain_apply_tick_(env.clock->tick_ms()),
      last_drive_report_tick_(env.clock->tick_ms()) {}

// Returns whether the thread object is joinable after the start attempt.
bool Periodic::start_status() {
    status_ = platform::Thread::start_or_empty("tm-status", [this] { run_status(); });
    return status_.joinable();
}

// A follower that is still running counts as success. Otherwise the finished one is joined and the
// flag and the manual-reset event are cleared; a flag left set would end the loop before its first
// pass, and an event left set would make every wait_for return at once.
bool Periodic::start_follower() {
    if (follower_.joinable() && !follower_.finished()) return true;
    follower_.join();  // a follower that already ended
    follower_stop_.store(false);
    follower_stop_event_.reset();
    follower_ = platform::Thread::start_or_empty("tm-follower", [this] { run_follower(); });
    return follower_.joinable();
}

// The flag is stored before the event is set, so the woken thread sees it when it re-checks its
// loop condition. The join's result is ignored.
void Periodic::stop_follower() {
    follower_stop_.store(true);
    follower_stop_event_.set();
    (void)follower_.join_within(kThreadWaitMs);
}

bool Periodic::wait_status(unsigned ms) { return status_.join_within(ms); }

void Periodic::join() {
    follower_.join();
    status_.join();
}

// Counts the threads that were started and have not finished, from 0 to 2.
unsigned Periodic::running_threads() const {
    unsigned running = 0;
    for (const platform::Thread* t : {&follower_, &status_}) {
        if (t->joinable() && !t->finished()) ++running;
    }
    return running;
}

// A pass runs before the first wait, so a newly started follower acts at once. Either its own flag
// or the session's stop ends it.
void Periodic::run_follower() {
    while (!follower_stop_.load() && !stop_.requested()) {
        follower_pass();
        follower_stop_event_.wait_for(kFollowerPeriodMs);
    }
}

// A nonzero direction takes the first branch and always returns there; the play handling below
// runs only when direction is 0.
void Periodic::follower_pass() {
    if (!state_.connected()) return;
    const CTamrelAPI& device = *env_.device;
    const bool second = state_.second_generation();
    const TmMode_e mode = state_.mode.load();
    if (state_.direction.load() != 0) {
        if (second) {
            short tenths = 0;
            // A failed read (nonzero result) leaves the last stored gain; a read of 125 tenths is
            // stored as 12.5 dB.
            if (device.Tm2RecordGetGain(tenths) == 0) engine_.figures.capture_gain_db.store(static_cast<float>(tenths) / 10.0F);
            // Once trigger_flag is 1, later passes skip the poll, so an input held at level 1 is
            // reported only once while the flag stays set.
            if (state_.trigger_flag.load() == 0 && (mode == TM_MODE_BBR_RECORD || mode == TM_MODE_EVENT_RECORD)) {
                unsigned level = 0;
                if (device.Tm2GetTriggerInLevel(level) == 0 && level == 1) {
                    state_.trigger_flag.store(1);
                    if (mode == TM_MODE_BBR_RECORD) {
                        link_.to_host(TM_CMD_BBR_STATUS, TM_RW_BBR_TRIGGER_IN);
                    } else {
                        link_.to_host(TM_CMD_EVT_NOTICE, TM_RW_EVT_TRIGGER_IN);
                    }
                }
            }
        } else if (state_.settings.get(&_TmSettingBlock_t::CaptureAGC) == 1 && mode != TM_MODE_INIT) {
            // This path needs CaptureAGC to be 1 and any mode other than TM_MODE_INIT.
            short tenths = 0;
            if (device.CaptureGetGain(tenths) == 0) {
                const float db = static_cast<float>(tenths) / 10.0F;
                engine_.figures.capture_gain_db.store(db);
                const std::uint32_t now = env_.clock->tick_ms();
                // The gain is pushed to play only when loop-through is on, and the tick moves only
                // when it is pushed, so passes that skip do not restart the hold.
                if (platform::tick_elapsed(last_gain_apply_tick_, now) > kCapturedGainHoldMs &&
                    state_.settings.get(&_TmSettingBlock_t::CaptureLoopThrough) == 1) {
                    device.PlaySetCapturingGainOrSetCapturedGain(state_.settings.get(&_TmSettingBlock_t::CaptureBW),
                                                                 tenths_rounded(db), kCapturedGainSpeed);
                    last_gain_apply_tick_ = now;
                }
            }
        }
        return;
    }
    // With direction 0, only TM_MODE_PLAY has gain work to do.
    if (mode != TM_MODE_PLAY) return;
    const float file_gain = player_.file_gain_db.load();
    if (second) {
        // The file gain came from a recording: tenths.hpp saturates whatever it holds.
        const std::int64_t base = state_.settings.get(&_TmSettingBlock_t::PlayGain);
        // The second generation sets the log gain on every pass. The sum is formed in
        // std::int64_t, so it cannot wrap before saturated_short limits it to a short.
        device.Tm2PlaySetLogGain(saturated_short(base + tenths_toward_zero(file_gain)));
    } else if (player_.recorded_with_agc() && file_gain != player_.last_file_gain.load()) {
        // The new value is stored before the device call, so the same file gain is not sent again
        // on the next pass.
        player_.last_file_gain.store(file_gain);
        device.PlaySetCapturingGainOrSetCapturedGain(state_.settings.get(&_TmSettingBlock_t::PlayBW),
                                                     tenths_rounded(file_gain), kCapturedGainSpeed);
    }
}

void Periodic::run_status() {
    while (!stop_.requested()) {
        status_pass();
        // The mode is read again after every pass, so a change of mode alters the period from the
        // next wait on.
        stop_.idle_for(state_.mode.load() == TM_MODE_INIT ? kIdleStatusPeriodMs : engine_.timing.update_period());
    }
}

// Acts only when the link has expired, a host is connected and the API is not in control. The host
// is told first, then the current mode is stopped and the connection is marked off in both the
// state and the settings.
void Periodic::watchdog_pass() {
    if (!link_.expired()) return;
    if (!state_.connected() || state_.api_in_control.load() == 1) return;
    link_.to_host(TM_CMD_WATCHDOG_EXPIRED, TM_RW_NOTIFY);
    modes_.stop_current();
    state_.connection.store(0);
    state_.settings.set(&_TmSettingBlock_t::Connected, 0);
    lines_.set_static_text(TM_STATIC_CONNECT, u"Off");
    lines_.status(u"Disconnected");
    queue_.clear();
}

// The watchdog runs first, so the rest of the pass sees the connection state it leaves.
void Periodic::status_pass() {
    watchdog_pass();

    const std::uint32_t now = env_.clock->tick_ms();
    // The >= test and the stored tick give one report per 4000 ms or more while connected.
    if (state_.connected() && platform::tick_elapsed(last_drive_report_tick_, now) >= kDriveReportMs) {
        last_drive_report_tick_ = now;
        drives_.report_size(link_);
        if (drives_.low_space() && state_.mode.load() == TM_MODE_RECORD) {
            link_.to_host(TM_CMD_RECORD_NOTICE, TM_RW_LOW_SPACE);
        }
    }

    bool sent = false;
    PreviewHandover& preview = engine_.preview;
    // The preview goes out only when the remote monitor is on (it starts at 1), the engine has
    // marked the buffer ready and the API is not in control. consumed() then hands the buffer
    // back.
    if (remote_monitor.load() == 1 && preview.ready.load() == 1 && state_.api_in_control.load() != 1) {
        sockaddr_in to{};
        link_.host_destination(to);
        link_.send_raw(&to, preview.buffer(), static_cast<int>(PreviewHandover::kBytes), 0);
        preview.consumed();
        sent = true;
    }
    // The queue and FIFO levels are also read after a preview is sent, but the status line is
    // printed only for the local monitor.
    if (local_monitor.load() == 1 || sent) {
        const std::size_t queue_length = engine_.queue().size();
        unsigned fifo = 0;
        (void)env_.device->GetFifo(fifo);  // a failed read shows 0
        if (local_monitor.load() == 1) {
            lines_.status(platform::format(u"<DequeSize:%d,H:%d>", static_cast<int>(queue_length),
                                           static_cast<int>(fifo >> 20)));
        }
    }
}

}  // namespace comlib
