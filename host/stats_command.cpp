/*
 * Formats what the session's runs lost as one line, answers the "stats" command with the current
 * or last run, and lets RunEndWatch print that line once per run number that ended. RunEndWatch
 * keeps the number of the last run it printed, so the timer can call tick() as often as it likes
 * without repeating a line.
 */
#include "host/stats_command.hpp"

#include <cinttypes>
#include <cstdio>

namespace {

// Any value not listed, like TM_RUN_NONE, falls through to "none".
const char* kind_name(TmRunKind_e kind) {
    switch (kind) {
    case TM_RUN_RECORD: return "record";
    case TM_RUN_RECORD_PREVIEW: return "record preview";
    case TM_RUN_FULL_BAND_PREVIEW: return "full-band preview";
    case TM_RUN_PLAY: return "play";
    case TM_RUN_NONE: break;
    }
    return "none";
}

}  // namespace

std::string describe_run_losses(const comlib::RunLosses& losses) {
    char state[64];
    // Run number 0 means no run has happened, so kind and state are not shown.
    if (losses.run == 0) {
        std::snprintf(state, sizeof state, "none");
    } else {
        std::snprintf(state, sizeof state, "%s, %s", kind_name(losses.kind), losses.running ? "running" : "stopped");
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "Run: %s; FIFO overflows %" PRIu64 ", queue full %" PRIu64 ", play underruns %" PRIu64
                  ", blocks %" PRIu64,
                  state, losses.fifo_overflows, losses.queue_full_blocks, losses.play_underruns, losses.blocks);
    return text;
}

bool run_stats_command(const std::string& line, const CTamrelComMFC& session, OutputQueue& out) {
    if (line != "stats") return false;
    out.push(describe_run_losses(comlib::run_losses(session)));
    return true;
}

std::optional<std::string> RunEndWatch::look(const comlib::RunLosses& last_ended) {
    // Run 0 is never printed, and a run number equal to the last printed one gives nothing, so
    // each ended run is printed once.
    if (last_ended.run == 0 || last_ended.run == printed_) return std::nullopt;
    printed_ = last_ended.run;
    return describe_run_losses(last_ended);
}

void RunEndWatch::tick(const CTamrelComMFC& session, OutputQueue& out) {
    if (auto line = look(comlib::last_ended_run(session))) out.push(std::move(*line));
}
