/*
 * Reads the DMA speed and the capture gain from the board port; each stores its reading only when
 * the board returns status 0 and passes that status back to the caller.
 */
#include "comlib/stream/board_readings.hpp"

namespace comlib {

unsigned report_dma_speed(const BoardPort& board, SessionState& state, Link& link, unsigned& speed) {
    unsigned value = 0;
    const unsigned status = board.dma_speed(value);
    if (status == 0) {
        speed = value;
        state.settings.set(&_TmSettingBlock_t::DMASpeed, value);
    }
    // Sent even after a failed read, when the host gets the last speed stored in the settings
    // block.
    const std::uint32_t reported = state.settings.get(&_TmSettingBlock_t::DMASpeed);
    link.to_host(TM_CMD_DMASPEED, TM_RW_VALUE, sizeof reported, &reported);
    return status;
}

unsigned read_capture_gain(const BoardPort& board, StreamFigures& figures, float& gain_db) {
    short tenths = 0;
    const unsigned status = board.capture_gain(tenths);
    if (status == 0) {
        const float db = static_cast<float>(tenths) / 10.0F;
        figures.capture_gain_db.store(db);
        gain_db = db;
    }
    return status;
}

}  // namespace comlib
