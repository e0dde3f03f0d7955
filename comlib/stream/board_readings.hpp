#pragma once
// The two board readings several components take: the DMA speed (kept in the settings block and
// sent to the host whether or not this read succeeded) and the capture gain (kept in the
// stream figures).
//
// Thread-safety: any thread; the reporter thread and the console thread call them.

#include "comlib/core/session_state.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/stream/board_port.hpp"
#include "comlib/stream/stream_figures.hpp"

namespace comlib {

unsigned report_dma_speed(const BoardPort& board, SessionState& state, Link& link, unsigned& speed);
unsigned read_capture_gain(const BoardPort& board, StreamFigures& figures, float& gain_db);

}  // namespace comlib
