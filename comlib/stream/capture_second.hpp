#pragma once
// One measured second of capture, as every capture mode that records reports it (a recording,
// the black-box ring): the power of its gain line, the event the pop thread posts for it, and
// what the reporter then sends the host — the gain line, the second's GPS sentence and the DMA
// speed, with the capture-time notice when the limit was reached; and the other reports every
// recording shares.
//
// Thread-safety: capture_second_power() and capture_second_event() are for the pop thread;
// send_capture_second() for the reporter thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "comlib/core/host_lines.hpp"
#include "comlib/core/session_state.hpp"
#include "comlib/remote/link.hpp"
#include "comlib/stream/board_port.hpp"
#include "comlib/stream/capture_source.hpp"
#include "comlib/stream/data_events.hpp"
#include "comlib/stream/engine.hpp"
#include "comlib/stream/stream_figures.hpp"

namespace comlib {

// The gain line's power: the capture gain, the level in dB full scale and the fixed corrections
// of the power scale, then the board's calibration offset.
double capture_second_power(float gain_db, const StreamFigures& figures, std::uint64_t power_sum,
                            std::uint32_t samples_per_second);

// kCaptureSecond with the gain line, the sentence, the second's number and the limit flag.
DataEvent capture_second_event(std::u16string_view line, std::u16string_view sentence, std::uint32_t number,
                               bool limit_reached);

void send_capture_second(const DataEvent& event, const BoardPort& board, SessionState& state, Link& link,
                         CaptureSource& source);

// The reporter's answer to the capture events every recording posts (a second, the queue full,
// the sample file failed); false for any other kind, which the caller handles.
bool send_capture_event(const DataEvent& event, const BoardPort& board, SessionState& state, Link& link,
                        CaptureSource& source, const HostLines& lines);

// What the header line of every file of a capture run says besides its sample file's name,
// fixed at the run's start: the rate applied to the board, the generation, the centre frequency
// and the AGC.
struct CaptureHeader {
    unsigned rate = 0;
    bool second = false;
    unsigned centre = 0;
    int agc = 0;
    std::u16string line(std::u16string_view sample_name) const;
};
// Applies the capture rate of the settings to `board` and takes the header's fields.
CaptureHeader apply_capture_header(const BoardPort& board, SessionState& state, StreamFigures& figures);

// The names of the recording now written, to the operator and the host: the lines "R-IQW(...)"
// and "R-WPJ(...)" with the file names, the sample file's name in the file-name window, and its
// title in packet 16/149.
void show_record_names(const HostLines& lines, Link& link, const std::u16string& sample_path,
                       const std::u16string& project_path);

// A capture run's end, once its data threads stopped: the board's last FIFO overflow count, the
// run ended in the engine's ledger, and the run-losses notice to the host.
void end_capture_run(Link& link, Engine& engine, CaptureSource& source);

}  // namespace comlib
