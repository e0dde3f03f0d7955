#pragma once
// The host's "stats" command and the line it prints when a run ends: what the session's runs
// lost (comlib/session/loss_counts.hpp), as one line:
//
//   Run: record, running; FIFO overflows 0, queue full 0, play underruns 0, blocks 1234
//
// "stats" answers with the run going on, or the last one once it stopped ("Run: none; ..."
// before the first). RunEndWatch, asked by the host's one-second timer, prints the line once for
// each run that ended since it last looked (a run that starts and ends between two looks
// included; of two that end between two looks, the later).
//
// Thread-safety: the host's main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "comlib/session/loss_counts.hpp"
#include "host/output_queue.hpp"

class CTamrelComMFC;

// The line of `losses` (above).
std::string describe_run_losses(const comlib::RunLosses& losses);

// True when `line` was the stats command (and was answered on `out`).
bool run_stats_command(const std::string& line, const CTamrelComMFC& session, OutputQueue& out);

class RunEndWatch {
public:
    // The line of the last run that ended, when it is not the one printed last; nothing
    // otherwise.
    std::optional<std::string> look(const comlib::RunLosses& last_ended);
    // Looks at the session and prints what look() gives.
    void tick(const CTamrelComMFC& session, OutputQueue& out);

private:
    std::uint32_t printed_ = 0;  // the number of the run whose end was printed last
};
