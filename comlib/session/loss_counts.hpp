#pragma once
// What the session's runs lost, for the host program: the run going on (or the last one, once
// it stopped) and the last run that ended. A run is one record, record preview, full-band
// preview or play, from its start to its stop; its counts start at zero when it starts and are
// kept after it stops, until the next run starts.
//
//   fifo_overflows     times the board's capture FIFO overflowed during the run (capture runs)
//   queue_full_blocks  blocks whose turn found the session's block queue full: the disk or the
//                      meter fell behind the board (capture runs; in play the board sets the
//                      pace and a full queue is no loss)
//   play_underruns     times the board wanted play data and none was ready in time (play runs)
//   blocks             blocks moved through the block queue (to the disk or meter, or the board)
//
// The session keeps these as it runs (comlib/stream/run_ledger.hpp); the FIFO overflows of a
// capture run going on are the board's count as last read, once a second. The same figures go
// to a connected remote host in the run-losses notice when the run stops (docs/protocol.md).
//
// Thread-safety: any thread, any time while the session exists. The calls only read atomics of
// the session (no device or network query) and never wait.

#include <cstdint>

#include "comlib/core/export.hpp"
#include "comlib/core/packet.hpp"

class CTamrelComMFC;

namespace comlib {

struct RunLosses {
    TmRunKind_e kind = TM_RUN_NONE;
    bool running = false;
    std::uint32_t run = 0;  // runs the session has started, this one included; 0: none yet
    std::uint64_t fifo_overflows = 0;
    std::uint64_t queue_full_blocks = 0;
    std::uint64_t play_underruns = 0;
    std::uint64_t blocks = 0;

    friend bool operator==(const RunLosses&, const RunLosses&) = default;
};

// The run going on, or the last one that ended (kind none and run 0 before the first).
TM_EXPORT RunLosses run_losses(const CTamrelComMFC& session);
// The last run that ended, as it ended; run 0 while none has.
TM_EXPORT RunLosses last_ended_run(const CTamrelComMFC& session);

}  // namespace comlib
