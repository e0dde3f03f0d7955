// The host's view of the run ledger: the engine's figures as the exported plain struct.

#include "comlib/session/loss_counts.hpp"

#include "comlib/session/session_parts.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"

namespace comlib {
namespace {

RunLosses losses_of(const RunFigures& figures) {
    RunLosses losses;
    losses.kind = figures.kind;
    losses.running = figures.running;
    losses.run = figures.number;
    losses.fifo_overflows = figures.fifo_overflows;
    losses.queue_full_blocks = figures.queue_full_blocks;
    losses.play_underruns = figures.play_underruns;
    losses.blocks = figures.blocks;
    return losses;
}

}  // namespace

RunLosses run_losses(const CTamrelComMFC& session) {
    return losses_of(parts_of(session).engine.runs().current());
}

RunLosses last_ended_run(const CTamrelComMFC& session) {
    return losses_of(parts_of(session).engine.runs().last_ended());
}

}  // namespace comlib
