#pragma once
// What the host hears of mode changes, per generation: the packet of each start, stop, pause
// and resume, and the status line that goes with it (none where the generation prints none).
// The mode controller looks them up by the board port's generation.

#include "comlib/core/packet.hpp"

namespace comlib {

struct ModeWords {
    TM_CMD_ID_e record_start, record_stop, preview_start, preview_stop, play_start, play_stop;
    TM_CMD_ID_e bbr_record_start, bbr_record_stop, play_pause, play_resume;
    const char16_t* record_started;
    const char16_t* preview_started;
    const char16_t* full_band_started;
    const char16_t* bbr_record_started;
    const char16_t* play_started;
    const char16_t* record_stopped;
    const char16_t* record_preview_stopped;
    const char16_t* full_band_stopped;
    const char16_t* bbr_record_stopped;
    const char16_t* play_stopped;
    const char16_t* play_preview_stopped;
    const char16_t* hd_radio_stopped;
    const char16_t* play_paused;
    const char16_t* play_resumed;
    // The first generation says a recording stopped before its files are closed, the second
    // after; the first says play resumed before its packet, the second after.
    bool record_line_before_close;
    bool resume_line_before_packet;
};

inline constexpr ModeWords kModeWords[2] = {
    {TM_CMD_RECORD_START, TM_CMD_RECORD_STOP, TM_CMD_PREVIEW_START, TM_CMD_PREVIEW_STOP, TM_CMD_PLAY_START,
     TM_CMD_PLAY_STOP, TM_CMD_BBRRECORD_START, TM_CMD_BBRRECORD_STOP, TM_CMD_PLAY_PAUSE, TM_CMD_PLAY_RESUME,
     nullptr, nullptr, nullptr, nullptr, nullptr,
     u"RecordStop", u"RecordPreviewStop", u"RecordPreviewStop", u"BlackBoxRecordStop", nullptr, nullptr, nullptr,
     u"PlayPause", u"PlayResume", true, true},
    {TM_CMD_T2RECORD_START, TM_CMD_T2RECORD_STOP, TM_CMD_T2PREVIEW_START, TM_CMD_T2PREVIEW_STOP,
     TM_CMD_T2PLAY_START, TM_CMD_T2PLAY_STOP, TM_CMD_T2BBRRECORD_START, TM_CMD_T2BBRRECORD_STOP,
     TM_CMD_T2PLAYPAUSE, TM_CMD_T2PLAYRESUME,
     u"Tm2RecordStart", u"Tm2PreviewStart", u"Tm2FullBandPreviewStart", u"Tm2BlackBoxRecordStart", u"Tm2PlayStart",
     u"Tm2RecordStop", u"Tm2RecordPreviewStop", u"Tm2FullBandPreviewStop", u"Tm2BlackBoxPreviewStop",
     u"Tm2PlayStop", u"Tm2PlayPreviewStop", u"HD Radio Play Stop", u"Tm2PlayPause", u"Tm2PlayResume", false, false},
};

}  // namespace comlib
