/*
 * Holds the whole simulated instrument and rebuilds it from a DeviceConfig on reset. Every part
 * goes back to the defaults of the configured kind, and the GPS goes back to the environment's
 * feed. On the first generation the FPGA version lives in a register, and identity reads and
 * writes go through it. enter is the gate each library operation passes: the call is logged, an
 * injected fault is taken, and then presence decides. instrument() builds the process's single
 * instance from the environment on first use.
 */
#include "tamrelapi/sim/instrument.hpp"

#include "tamrelapi/sim/board_registers.hpp"
#include "tamrelapi/sim/identity_environment.hpp"
#include "tamrelapi/status.hpp"

namespace tamrel::sim {

using api::DeviceKind;

Instrument::Instrument(const api::DeviceConfig& config) : presence_(config.kind) {
    // Construction does the same full reset, so a fresh instrument and a reset one start in the
    // same state.
    reset(config);
}

void Instrument::reset(const api::DeviceConfig& config) {
    config_.set(config);
    presence_.reset(config.kind);
    faults_.clear_all();
    calls_.clear();
    const Identity fresh = default_identity(config.kind);
    identity_.set(fresh);
    // The register is seeded from the fresh identity, so it must be built after identity_.
    power_on_registers(config.kind, fresh.fpga_version);
    calibration_.set(default_calibration(config.kind));
    readings_.set(default_readings(config.kind));
    outputs_.set(Outputs{});
    gps_text_.clear();
    // A reset drops any set_gps_source choice and returns to the environment's feed.
    gps_receiver_.reset(environment_gps_feed());
    transfer_.set(TransferSettings{});
    capture_.reset(config.pacing, config.seed);
    play_settings_.set(PlaySettings{});
    play_.reset(config.pacing);
    capture_settings_.set(CaptureSettings{});
    system_settings_.set(SystemSettings{});
}

void Instrument::power_on_registers(DeviceKind kind, unsigned fpga_version) {
    namespace reg = board_registers;
    // Every kind starts with empty registers; only the first generation gets the version register.
    registers_.clear();
    if (kind != DeviceKind::first_generation) return;
    registers_.poke(reg::control_space, reg::fpga_version, fpga_version);
    // Read-only to the session; set_identity's poke still changes it.
    registers_.set_read_only(reg::control_space, reg::fpga_version);
}

Identity Instrument::identity() const {
    namespace reg = board_registers;
    Identity current = identity_.get();
    if (presence_.kind() == DeviceKind::first_generation) {
        // The register, not the stored copy, gives the version, so a poke to the register shows in
        // identity().
        registers_.read(reg::control_space, reg::fpga_version, current.fpga_version);
    }
    return current;
}

void Instrument::set_identity(const Identity& identity) {
    namespace reg = board_registers;
    identity_.set(identity);
    if (presence_.kind() == DeviceKind::first_generation) {
        registers_.poke(reg::control_space, reg::fpga_version, identity.fpga_version);
    }
}

platform::Status Instrument::apply_identity_environment() {
    // Starting from identity() keeps the register's version; on refusal nothing is set.
    Identity changed = identity();
    if (platform::Status refused = sim::apply_identity_environment(changed); !refused) {
        return refused;
    }
    set_identity(changed);
    return {};
}

unsigned Instrument::enter(std::string_view operation, Needs needs, std::string arguments) {
    // The call is logged even when a fault or the presence check then refuses it.
    calls_.record(operation, std::move(arguments));
    // The injected status wins over presence, so a fault fires even on a closed or absent board,
    // and each call uses up one count of it.
    if (const auto injected = faults_.take(operation)) return *injected;
    return presence_.admit(needs);
}

namespace {

api::DeviceConfig startup_config() {
    auto from_environment = api::device_config_from_environment();
    // Configuration from the environment that cannot be had falls back to the defaults.
    return from_environment ? *from_environment : api::DeviceConfig{};
}

}  // namespace

Instrument& instrument() {
    // Leaked on purpose: threads still calling the library while the process exits must never
    // meet a destroyed instrument.
    static Instrument* const the_instrument = [] {
        auto* fresh = new Instrument(startup_config());
        // A malformed variable keeps the defaults here; configure_device() and
        // api::check_sim_identity_environment() report it.
        (void)fresh->apply_identity_environment();
        return fresh;
    }();
    return *the_instrument;
}

}  // namespace tamrel::sim
