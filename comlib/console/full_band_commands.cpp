// The full-band commands: fullbandpreview and t2fullbandpreview start and stop the full-band
// preview; fullbandrequest and t2fullbandrequest step its sweep across the band, one capture per
// request (0 restarts the sweep, 1 takes a step: the step's number, the capture gain, then the
// segment's spectrum to the host, and the board retuned to the next centre).

#include <chrono>
#include <cstdint>

#include <netinet/in.h>

#include "comlib/console/command_line.hpp"
#include "comlib/console/handlers.hpp"
#include "comlib/core/tenths.hpp"
#include "comlib/stream/board_readings.hpp"
#include "comlib/stream/full_band_sweep.hpp"
#include "platform/text/format.hpp"
#include "platform/text/scan.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {

// How long a step waits for the board to deliver its segment; the segment is sent either way.
constexpr std::chrono::milliseconds kSegmentWait{3000};

// The single number of a request; empty for no number or more than one.
bool scan_request(const Command& c, int& value) {
    int extra = 0;
    return platform::scan(argument_text(c.line, c.word_end), u" %d %d", &value, &extra) == 1;
}

// One step's report and segment: the step's number under `row`, the capture gain, then the
// spectrum (whatever the buffer holds if the board delivered nothing in time).
void take_step(Services& s, TM_CMD_ID_e row, std::uint32_t step, bool second) {
    s.link.to_host(row, TM_RW_FULLBAND_STEP, sizeof step, &step);
    float gain = s.engine.figures.capture_gain_db.load();
    (void)read_capture_gain(s.board(second), s.engine.figures, gain);
    s.lines.status(platform::format(u"Gain:%.1f", gain));
    const auto tenths = static_cast<std::uint16_t>(tenths_toward_zero(gain));
    s.link.to_host(TM_CMD_GAIN_CHANNEL, TM_RW_GAIN, sizeof tenths, &tenths);
    (void)s.engine.preview.request_full_band(kSegmentWait);
    sockaddr_in to{};
    s.link.host_destination(to);
    s.link.send_full_band_raw(&to, s.engine.preview.buffer(), static_cast<int>(PreviewHandover::kBytes));
}

void announce_start(Services& s, TM_CMD_ID_e row, std::uint32_t centre) {
    const std::uint32_t zero = 0;
    s.link.to_host(row, TM_RW_FULLBAND_START, sizeof zero, &zero);
    s.lines.status(platform::format(u"Start Full Band(Center:%u Hz)", centre));
}

}  // namespace

void cmd_fullbandpreview(const Command& c) {
    mode_command(c, false, TM_MODE_FULL_BAND_PREVIEW, u"Usage(read) : fullbandpreview",
                 u"Usage(write) : fullbandpreview [0/1](Stop/Start)");
}

void cmd_t2fullbandpreview(const Command& c) {
    mode_command(c, true, TM_MODE_FULL_BAND_PREVIEW, u"Usage(read) : t2fullbandpreview",
                 u"Usage(write) : t2fullbandpreview [0/1](Stop/Start)");
}

void cmd_fullbandrequest(const Command& c) {
    Services& s = c.s;
    int value = 0;
    if (!scan_request(c, value)) {
        s.lines.status(u"Usage(read) : fullbandrequest");
        return;
    }
    const bool bandwidth_24 = s.state.settings.get(&_TmSettingBlock_t::CaptureBW) == 1;
    std::atomic<unsigned>& step = s.engine.preview.full_band_segment;
    if (value == 0) {
        step.store(0);
        const std::uint32_t centre = first_sweep_start(bandwidth_24);
        (void)s.dev().CaptureSetCenterFreq(centre);
        announce_start(s, TM_CMD_FULLBANDREQUEST, centre);
    } else if (value == 1) {
        const std::uint32_t taken = step.load();
        take_step(s, TM_CMD_FULLBANDREQUEST, taken, false);
        const SweepStep next = first_sweep_next(taken, bandwidth_24);
        step.store(next.index);
        (void)s.dev().CaptureSetCenterFreq(next.centre);
        s.lines.status(platform::format(u"Center:%u Hz", next.centre));
    }
}

void cmd_t2fullbandrequest(const Command& c) {
    Services& s = c.s;
    int value = 0;
    if (!scan_request(c, value)) {
        s.lines.status(u"Usage(read) : t2fullbandrequest");
        return;
    }
    const std::uint32_t variant = (s.state.settings.get(&_TmSettingBlock_t::PumpFpgaVer) >> 16) & 0xFF;
    const std::uint32_t start = s.engine.sweep.start_hz.load();
    std::atomic<unsigned>& step = s.engine.preview.full_band_segment;
    if (value == 0) {
        step.store(0);
        const std::uint32_t centre = start + second_sweep_geometry(variant).offset;
        (void)s.dev().Tm2RecordSetFreq(centre);
        announce_start(s, TM_CMD_T2FULLBANDREQUEST, centre);
    } else if (value == 1) {
        const std::uint32_t taken = step.load();
        take_step(s, TM_CMD_T2FULLBANDREQUEST, taken, true);
        const SweepStep next = second_sweep_next(taken, start, s.engine.sweep.stop_hz.load(), variant);
        step.store(next.index);
        (void)s.dev().Tm2RecordSetFreq(next.centre);
        s.lines.status(platform::format(u"Center:%u Hz", next.centre));
    }
}

}  // namespace comlib
