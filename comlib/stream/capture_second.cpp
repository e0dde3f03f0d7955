/*
 * Turns each measured second of capture into host reports. The pop side computes the second's
 * power and packs the gain line, GPS sentence, number and limit flag into a fixed-size DataEvent;
 * the reporter side sends those texts, the DMA speed and any limit notice. The other functions fix
 * a run's header fields, announce the files written and close a run.
 */
#include "comlib/stream/capture_second.hpp"

#include "comlib/files/file_names.hpp"
#include "comlib/files/project_lines.hpp"
#include "comlib/stream/board_readings.hpp"
#include "comlib/stream/second_meter.hpp"
#include "platform/text/format.hpp"

namespace comlib {
namespace {
// Two fixed corrections folded into one constant, added to every second's power.
constexpr double kPowerScaleOffset = -11.3 + 1.888;
}  // namespace

double capture_second_power(float gain_db, const StreamFigures& figures, std::uint64_t power_sum,
                            std::uint32_t samples_per_second) {
    // For example, a gain of 20.0 dB and a level of -30.0 dBFS give -10.0, plus kPowerScaleOffset,
    // plus the calibration offset loaded at this call.
    return static_cast<double>(gain_db) + SecondMeter::dbfs(power_sum, samples_per_second) +
           kPowerScaleOffset + static_cast<double>(figures.capture_iq_power_offset.load());
}

DataEvent capture_second_event(std::u16string_view line, std::u16string_view sentence, std::uint32_t number,
                               bool limit_reached) {
    DataEvent event;
    event.kind = kCaptureSecond;
    event.number = number;
    event.flag = limit_reached;
    // Text::assign cuts longer text to kTextUnits (126) code units, so an over-long line or
    // sentence reaches the host shortened.
    event.line.assign(line);
    event.gps.assign(sentence);
    return event;
}

void send_capture_second(const DataEvent& event, const BoardPort& board, SessionState& state, Link& link,
                         CaptureSource& source) {
    const std::u16string_view line = event.line.view();
    const std::u16string_view sentence = event.gps.view();
    link.to_host(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN_LINE, static_cast<unsigned>(line.size() * sizeof(char16_t)),
                 line.data());
    link.to_host(TM_CMD_GPS_CHANNEL, TM_RW_GPS_LINE, static_cast<unsigned>(sentence.size() * sizeof(char16_t)),
                 sentence.data());
    // The status and the speed read here are not used; only the packet the call sends matters.
    unsigned speed = 0;
    (void)report_dma_speed(board, state, link, speed);
    if (event.flag) link.to_host(TM_CMD_RECORD_NOTICE, TM_RW_TIME_LIMIT_REACHED);
    // Each reported second also refreshes the run's overflow count in the ledger.
    source.note_fifo_overflows();
}

bool send_capture_event(const DataEvent& event, const BoardPort& board, SessionState& state, Link& link,
                        CaptureSource& source, const HostLines& lines) {
    switch (event.kind) {
    case kCaptureSecond: send_capture_second(event, board, state, link, source); return true;
    case kCaptureQueueFull: link.error_report(status::kBlockQueueFull); return true;
    case kCaptureWriteFailed:
        lines.status(u"IQW File Write Error");
        link.error_report(status::kIqwFile);
        return true;
    default: return false;
    }
}

void end_capture_run(Link& link, Engine& engine, CaptureSource& source) {
    // Read before the run ends, so the final overflow count lands in the run being closed.
    source.note_fifo_overflows();
    send_run_losses(link, engine.runs().end());
}

std::u16string CaptureHeader::line(std::u16string_view sample_name) const {
    return project_header_line(sample_name, rate, second, centre, agc);
}

CaptureHeader apply_capture_header(const BoardPort& board, SessionState& state, StreamFigures& figures) {
    CaptureHeader header;
    header.rate = board.apply_capture_rate(state, figures);
    header.second = board.second();
    header.centre = state.settings.get(&_TmSettingBlock_t::CaptureFreq);
    header.agc = static_cast<int>(state.settings.get(&_TmSettingBlock_t::CaptureAGC));
    return header;
}

void show_record_names(const HostLines& lines, Link& link, const std::u16string& sample_path,
                       const std::u16string& project_path) {
    const std::u16string sample_name = file_name(sample_path);
    lines.status(platform::format(u"R-IQW(%s)", sample_name));
    lines.status(platform::format(u"R-WPJ(%s)", file_name(project_path)));
    lines.set_static_text(TM_STATIC_CAPTURE_FILE, sample_name);
    // The host gets the file's title, while the status lines and the window get its name.
    const std::u16string title = file_title(sample_path);
    link.to_host(TM_CMD_CAPTUREFILE, TM_RW_FILE_NAME, static_cast<unsigned>(title.size() * sizeof(char16_t)),
                 title.data());
}

}  // namespace comlib
