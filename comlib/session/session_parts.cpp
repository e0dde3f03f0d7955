// The session's components and its threads: building them, starting and stopping the threads in
// order, and the defaults of every component.

#include "comlib/session/session_parts.hpp"

#include <algorithm>

#include "tamrelapi/plx_io.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {
// One session per process: the threads are started once per process.
std::atomic<bool> g_threads_started{false};
constexpr unsigned kThreadWaitMs = 1000;

// First-generation board register that switches the instrument off.
constexpr unsigned kPowerRegisterSpace = 1;
constexpr unsigned kPowerRegister = 0x8004;
constexpr unsigned kPowerOffBit = 0x100;

}  // namespace

SessionParts::SessionParts(const SessionEnv& environment)
    : env(environment),
      link(env, state, lines, queue, stop),
      drives(env, state, lines),
      monitor(env, state, lines, queue, link, [this] { return player.file_path(); },
              [this] { return recording_drive(); }, [this] { return modes.lock(); }),
      copier(env, lines, link, stop, [this](const std::u16string& path) { return is_writing(path); },
             [this] { return recording_backlog(); }),
      engine(env, state, lines),
      capture(env, state, engine),
      recorder(env, state, lines, link, drives, engine, capture),
      black_box(env, state, lines, link, drives, engine, capture),
      events(env, state, lines, link, drives, engine, capture),
      player(env, state, lines, link, engine),
      modes(state, lines, link, drives, engine, recorder, black_box, events, player),
      periodic(env, state, lines, queue, link, drives, engine, player, modes, stop),
      gps(env, state, stop),
      device(env, state, lines, drives, engine, player, gps, [this] { begin_threads(); }),
      player_api(env, state, queue, link, player,
                 PlayerApi::DeviceFacts{[this] { return device.device_count(); }, [this] { return device.limits(); }}),
      services{env,    state,     lines,  queue,  link,  drives,   monitor, copier, engine,
               recorder, black_box, events, player, modes, periodic, device,  gps},
      console(services, stop) {
    flag_init();
    black_box.init(true);
    // The event recorder's configuration is the black box's setting too: record time per file
    // and, as far as the black box's event notice holds, the recordings kept per event.
    events.set_config_copy([this](const _TmEvtRecordConfig_t& config) {
        (void)black_box.set_setting(_TmBBRSetting_t{static_cast<std::int32_t>(config.record_time),
                                                    std::min<std::int32_t>(static_cast<std::int32_t>(config.save_cnt),
                                                                           kMaxKeepCount)});
    });
    link.set_black_box_status([this] { return black_box.status_record(); });
    link.set_api_processor([this](const std::u16string& text, std::uint32_t address_be, _TmPlayerRemoteCMD_e command) {
        player_api.call(text, address_be, command);
    });
    (void)engine.allocate_ring();
    queue.clear();
}

SessionParts::~SessionParts() {
    terminate_threads();
    join_threads();
    // A recording still open when the session ends keeps what it wrote.
    recorder.close_files();
    black_box.close_files();
    events.close_files();
    engine.free_ring();
    queue.clear();
}

void SessionParts::begin_threads() {
    bool expected = false;
    if (!g_threads_started.compare_exchange_strong(expected, true)) return;
    stop.clear();
    // The API thread calls the processor of the instrument's generation, known once the device
    // was opened.
    player_api.select_processor(state.second_generation());
    (void)link.open_sockets();  // before the console can run a line that sends
    const bool console_started = console.start();
    const bool status_started = periodic.start_status();
    const bool follower_started = periodic.start_follower();
    udp_receive_ = platform::Thread::start_or_empty("tm-udp-recv", [this] { link.receive_main(); });
    api_receive_ = platform::Thread::start_or_empty("tm-api-recv", [this] { link.receive_api(); });
    for (bool started : {console_started, status_started, follower_started, udp_receive_.joinable(),
                         api_receive_.joinable()}) {
        if (!started) lines.status(u"Thread start failed");
    }
}

void SessionParts::terminate_threads() {
    // 1. The session's stop; the sleeps and the console's wait end at once.
    stop.request();
    queue.wake();
    // The data threads end on their own once their run flag is clear; the mode stays as it was.
    engine.signal_stop();
    // 2. The GPS receiver's port (its reader is joined), the second generation's GPS thread
    // (it ends at the stop) and the copy thread (its unfinished copy is removed).
    gps.close_serial();
    (void)gps.wait_thread(kThreadWaitMs);
    copier.cancel();
    // 3. Closing the main socket ends the blocking receive.
    link.close_main_socket();
    (void)udp_receive_.join_within(kThreadWaitMs);  // one still running is joined at the end
    // 4. The same for the player-remote API socket.
    link.close_api_socket();
    (void)api_receive_.join_within(kThreadWaitMs);
    // 5. The follower has its own stop flag.
    periodic.stop_follower();
    // 6. Watchdog/status, then console (which closes the device on its way out).
    (void)periodic.wait_status(kThreadWaitMs);
    (void)console.join_within(kThreadWaitMs);
}

void SessionParts::join_threads() {
    udp_receive_.join();
    api_receive_.join();
    periodic.join();
    console.join();
    copier.join();
    gps.join();
    // Last the data threads: with the console and the watchdog gone no controller call can be
    // joining them at the same time.
    engine.join();
}

std::optional<unsigned> SessionParts::recording_drive() const {
    if (auto drive = recorder.recording_drive()) return drive;
    if (auto drive = black_box.recording_drive()) return drive;
    return events.recording_drive();
}

bool SessionParts::is_writing(const std::u16string& windows_path) const {
    return recorder.is_writing(windows_path) || black_box.is_writing(windows_path) || events.is_writing(windows_path);
}

std::optional<double> SessionParts::recording_backlog() const {
    const TmMode_e mode = state.mode.load();
    if (mode != TM_MODE_RECORD && mode != TM_MODE_BBR_RECORD && mode != TM_MODE_EVENT_RECORD) return std::nullopt;
    const BlockQueue& blocks = engine.queue();
    return static_cast<double>(blocks.size()) / static_cast<double>(blocks.capacity());
}

unsigned SessionParts::running_threads() const {
    unsigned running = periodic.running_threads() + (console.running() ? 1U : 0U) + (copier.running() ? 1U : 0U);
    for (const platform::Thread* t : {&udp_receive_, &api_receive_}) {
        if (t->joinable() && !t->finished()) ++running;
    }
    return running;
}

void SessionParts::power_off() {
    if (!state.second_generation()) {
        unsigned value = 0;
        if (env.board_registers->read_reg(kPowerRegisterSpace, kPowerRegister, value) == 0) {
            env.board_registers->write_reg(kPowerRegisterSpace, kPowerRegister, value | kPowerOffBit);
        }
    } else {
        env.device->Tm2PowerOffLED();
    }
    if (state.connected()) {
        modes.stop_current();
        state.connection.store(0);
    }
    terminate_threads();
    join_threads();
    recorder.close_files();
    black_box.close_files();
    events.close_files();
    engine.free_ring();
    queue.clear();
}

}  // namespace comlib
