// sweep: steps the full-band sweep of a full-band preview that already runs, one capture centre
// at a time, and prints what each step brought.
//
// "fullbandrequest 0" (row 68, or 105 on the second generation, with the value 0) restarts the
// sweep: the instrument tunes its first centre and answers row/164. Each "fullbandrequest 1"
// then takes one step: row/163 with the step index, 13/147 with the capture gain, and the
// spectrum in raw chunks under identifier 69 (sweep_steps.hpp), after which the instrument tunes
// the next centre.
// Like bbr, the command works inside the connection the instrument already has with this
// client, since a disconnect would stop the preview.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "tools/remote/session.hpp"
#include "tools/remote/sweep_steps.hpp"

namespace tamrel::remote {
namespace {

using platform::Errc;
using platform::Status;

constexpr CommandPair kFullBandRequest{TM_CMD_FULLBANDREQUEST, TM_CMD_T2FULLBANDREQUEST};
constexpr std::int32_t kRestart = 0;
constexpr std::int32_t kNextStep = 1;
constexpr int kDefaultSteps = 12;
constexpr int kMostSteps = 100'000;
// The instrument sends a spectrum's chunks a millisecond apart: a spectrum cut short by its
// raw-data limit, or whose last chunk was lost, has ended when none came for this long.
constexpr auto kChunkGap = std::chrono::milliseconds(500);

}  // namespace

int Session::sweep(const std::optional<std::string>& steps_text) {
    int steps = kDefaultSteps;
    if (steps_text && (!to_number(*steps_text, steps) || steps < 1 || steps > kMostSteps)) {
        return usage("sweep: bad number of steps " + *steps_text);
    }
    const auto block = ask_settings();
    if (!block) return unheard("sweep", block.status());
    const SweepPlan plan = plan_sweep(options_, *block, second_generation_);
    link_.start_keep_alive();
    const std::uint32_t row = pick(kFullBandRequest);
    if (int rc = restart_sweep(row, plan); rc != kExitOk) return rc;
    for (int i = 0; i < steps; ++i) {
        if (int rc = sweep_step(row, plan); rc != kExitOk) return rc;
    }
    return kExitOk;
}

int Session::restart_sweep(std::uint32_t row, const SweepPlan& plan) {
    PacketBuffer packet;
    if (Status s = link_.send(packet, encode_i32(row, 0, kRestart, packet)); !s) return fail("send: " + s.describe());
    const auto deadline = timeout_deadline();
    while (true) {
        auto got = link_.receive(deadline);
        if (!got) return fail("sweep: the restart was not answered: " + got.status().describe());
        if (is_error_report(*got)) print(*got);
        if (got->cmd == row && got->kind == TM_RW_FULLBAND_START) {
            line("sweep restarted at centre " + std::to_string(plan.centre(0)) + " Hz");
            return kExitOk;
        }
    }
}

// One step: its answer ends with the spectrum's last chunk, or a pause in the chunks after some
// arrived, or at the timeout; what arrived by then is the step's line.
int Session::sweep_step(std::uint32_t row, const SweepPlan& plan) {
    PacketBuffer packet;
    if (Status s = link_.send(packet, encode_i32(row, 0, kNextStep, packet)); !s) return fail("send: " + s.describe());
    SweepStep step(row);
    const auto deadline = timeout_deadline();
    Clock::time_point last_chunk{};
    while (!step.complete()) {
        const auto until = step.has_chunks() ? std::min(deadline, last_chunk + kChunkGap) : deadline;
        auto got = link_.receive(until);
        if (!got) {
            if (got.status().code() != Errc::timeout) return fail("sweep: " + got.status().describe());
            break;
        }
        if (is_error_report(*got)) print(*got);
        const bool chunk = step.answered() && got->cmd == TM_CMD_FULLBAND_RAW && got->kind >= TM_RW_RAW_FIRST;
        step.take(*got);
        if (chunk) last_chunk = Clock::now();
    }
    if (!step.answered()) return fail("sweep: the step was not answered within the time limit");
    line(step.line(plan));
    return kExitOk;
}

}  // namespace tamrel::remote
