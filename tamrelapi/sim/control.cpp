/*
 * Functions that set and inspect the simulated instrument directly, outside the device API. Each
 * one forwards to a part of instrument(), such as presence, readings, faults, capture, play or
 * registers. Setters that can refuse input check it first and report the refusal as a Status,
 * leaving the instrument unchanged; the rest forward without checks.
 */
#include "tamrelapi/sim/control.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "tamrelapi/sim/board_registers.hpp"
#include "tamrelapi/sim/instrument.hpp"
#include "tamrelapi/sim/operations.hpp"
#include "tamrelapi/status.hpp"

namespace tamrel::sim::control {

using platform::Errc;
using platform::Status;

// Only the device kind changes; every other part of the current configuration is reused for the
// reset.
void reset(api::DeviceKind kind) {
    api::DeviceConfig config = instrument().config();
    config.kind = kind;
    instrument().reset(config);
}

void set_board_count(unsigned count) { instrument().presence().set_board_count(count); }
bool is_open() { return instrument().presence().is_open(); }
api::DeviceKind device_kind() { return instrument().presence().kind(); }

Identity identity() { return instrument().identity(); }
void set_identity(const Identity& identity) { instrument().set_identity(identity); }

Calibration calibration() { return instrument().calibration().get(); }
void set_calibration(const Calibration& calibration) {
    instrument().calibration().set(calibration);
}

Readings readings() { return instrument().readings().get(); }
void set_readings(const Readings& readings) { instrument().readings().set(readings); }

// This writes the reading directly. CaptureSetRange also sets it from the range, so whichever runs
// last wins.
void set_capture_gain(short tenth_db) {
    instrument().readings().update([=](Readings& r) { r.capture_gain = tenth_db; });
}

// Same effect as set_trigger_in_level(1).
void raise_trigger() {
    instrument().readings().update([](Readings& r) { r.trigger_in_level = 1; });
}

void set_trigger_in_level(unsigned level) {
    instrument().readings().update([=](Readings& r) { r.trigger_in_level = level; });
}

void set_dma_speed(unsigned speed) {
    instrument().readings().update([=](Readings& r) { r.dma_speed = speed; });
}

void set_fifo_level(unsigned bytes) {
    instrument().readings().update([=](Readings& r) { r.fifo_bytes = bytes; });
}

Outputs outputs() { return instrument().outputs().get(); }

// The first generation is asked through the power-off bit of its control register; the second
// generation through the power-off LED output.
bool power_off_prepared() {
    namespace reg = board_registers;
    Instrument& board = instrument();
    if (board.presence().kind() == api::DeviceKind::first_generation) {
        unsigned value = 0;
        board.registers().read(reg::control_space, reg::power_control, value);
        return (value & reg::power_off_bit) != 0;
    }
    return board.outputs().get().power_off_led;
}

namespace {

// An unknown name is refused so that a fault is not armed for an operation that will never be
// called. status_ok is refused because it is the success status. An empty Status means accepted.
Status check_fault(std::string_view operation, unsigned status) {
    if (!is_known_operation(operation)) {
        return Status(Errc::invalid_argument,
                      "unknown operation \"" + std::string(operation) + "\"");
    }
    if (status == api::status_ok) {
        return Status(Errc::invalid_argument, "an injected fault needs a non-zero status");
    }
    return {};
}

// A pacing configure_device would accept.
Status check_pacing(api::CapturePacing pacing) {
    // An unpaced pacing ignores the factor; otherwise NaN, infinity, 0 and negative factors are
    // refused.
    if (!pacing.unpaced && (!std::isfinite(pacing.speed_factor) || pacing.speed_factor <= 0.0)) {
        return Status(Errc::invalid_argument, "simulator speed factor must be above 0");
    }
    return {};
}

}  // namespace

Status fail_next(std::string_view operation, unsigned count, unsigned status) {
    if (Status refused = check_fault(operation, status); !refused) return refused;
    instrument().faults().fail_next(operation, count, status);
    return {};
}

Status fail_always(std::string_view operation, unsigned status) {
    if (Status refused = check_fault(operation, status); !refused) return refused;
    instrument().faults().fail_always(operation, status);
    return {};
}

void clear_fault(std::string_view operation) { instrument().faults().clear(operation); }
void clear_faults() { instrument().faults().clear_all(); }

std::vector<CallRecord> calls() { return instrument().calls().snapshot(); }

// snapshot() returns a vector the loop owns, so moving the names out of it leaves the call record
// untouched.
std::vector<std::string> call_names() {
    std::vector<std::string> names;
    for (CallRecord& record : instrument().calls().snapshot()) {
        names.push_back(std::move(record.operation));
    }
    return names;
}

std::uint64_t call_count() { return instrument().calls().total(); }
void clear_calls() { instrument().calls().clear(); }

std::size_t feed_gps_text(std::string_view bytes) { return instrument().gps_text().feed(bytes); }
std::size_t gps_text_waiting() { return instrument().gps_text().waiting(); }
std::uint64_t gps_text_dropped() { return instrument().gps_text().dropped(); }

Status set_gps_source(const GpsSource& source) {
    auto feed = make_gps_feed(source);
    // When the source cannot be turned into a feed, its status is returned and the receiver keeps
    // its old feed.
    if (!feed) return feed.status();
    instrument().gps_receiver().set_feed(std::move(*feed));
    return {};
}

GpsSource gps_source() { return instrument().gps_receiver().source(); }

void set_gps_time(std::optional<std::chrono::system_clock::time_point> when) {
    instrument().gps_receiver().set_time(when);
}

void set_capture_content(CaptureContent content) { instrument().capture().set_content(content); }
CaptureContent capture_content() { return instrument().capture().content(); }

void set_constant_sample(std::int16_t i, std::int16_t q) {
    instrument().capture().set_constant_sample(i, q);
}

Status set_input_level_dbm(double dbm) {
    // NaN and infinity are refused here because the level becomes part of the signal level the
    // capture source builds tables for.
    if (!std::isfinite(dbm)) return Status(Errc::invalid_argument, "input level must be finite");
    instrument().capture().set_input_level_dbm(dbm);
    return {};
}

// Not checked here; the capture source rounds to whole samples and keeps at least one.
void set_capture_fifo_capacity(std::uint64_t bytes) {
    instrument().capture().set_fifo_capacity(bytes);
}

void set_capture_run_limit(std::optional<std::uint64_t> bytes) {
    instrument().capture().set_run_limit(bytes);
}

Status set_capture_pacing(api::CapturePacing pacing) {
    if (Status refused = check_pacing(pacing); !refused) return refused;
    instrument().capture().set_pacing(pacing);
    return {};
}

api::CapturePacing capture_pacing() { return instrument().capture().pacing(); }

CaptureStats capture_stats() { return instrument().capture().stats(); }

PlayStats play_stats() { return instrument().play().stats(); }
void clear_play_record() { instrument().play().clear_record(); }

Status set_play_pacing(api::CapturePacing pacing) {
    if (Status refused = check_pacing(pacing); !refused) return refused;
    instrument().play().set_pacing(pacing);
    return {};
}

void set_play_fifo_capacity(std::uint64_t bytes) { instrument().play().set_fifo_capacity(bytes); }

// Capture is stopped first. The first generation takes its rate from the play settings' I/Q rate,
// ignoring `rate`, and enables RF output. The second generation records the play direction and
// `rate` in the transfer settings.
void start_play(unsigned rate) {
    Instrument& board = instrument();
    board.capture().stop();
    if (board.presence().kind() == api::DeviceKind::first_generation) {
        board.outputs().update([](Outputs& out) { out.rf_out_enabled = true; });
        board.play().start(board.play_settings().get().iq_rate);
        return;
    }
    board.transfer().update([rate](TransferSettings& s) {
        s.dma_capture = false;
        s.dma_play_rate = rate;
    });
    board.play().start(rate);
}

PlaySettings play_settings() { return instrument().play_settings().get(); }
CaptureSettings capture_settings() { return instrument().capture_settings().get(); }
SystemSettings system_settings() { return instrument().system_settings().get(); }

TransferSettings transfer_settings() { return instrument().transfer().get(); }
unsigned capture_bandwidth() { return transfer_settings().capture_bandwidth; }
unsigned record_iq_rate() { return transfer_settings().record_iq_rate; }
unsigned system_mode() { return transfer_settings().system_mode; }

Status set_capture_bandwidth(unsigned bandwidth) {
    // Only bandwidth indices below capture_bandwidths are accepted; the message names them as 0
    // and 1.
    if (bandwidth >= capture_bandwidths) {
        return Status(Errc::invalid_argument, "capture bandwidth must be 0 or 1");
    }
    instrument().transfer().update([=](TransferSettings& s) { s.capture_bandwidth = bandwidth; });
    return {};
}

Status set_record_iq_rate(unsigned rate) {
    if (!is_record_iq_rate(rate)) {
        return Status(Errc::invalid_argument, "record I/Q rate must be 1000 to 70000000");
    }
    instrument().transfer().update([=](TransferSettings& s) { s.record_iq_rate = rate; });
    return {};
}

platform::Result<unsigned> peek_register(unsigned space, unsigned offset) {
    unsigned value = 0;
    // Any non-ok status from the register model is reported as an address outside the windows.
    if (instrument().registers().read(space, offset, value) != api::status_ok) {
        return Status(Errc::invalid_argument, "register address outside the board's windows");
    }
    return value;
}

Status poke_register(unsigned space, unsigned offset, unsigned value) {
    // This goes through poke() rather than the write path the board object uses.
    if (instrument().registers().poke(space, offset, value) != api::status_ok) {
        return Status(Errc::invalid_argument, "register address outside the board's windows");
    }
    return {};
}

}  // namespace tamrel::sim::control
