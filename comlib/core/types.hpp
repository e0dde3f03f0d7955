#pragma once
// The session's named types: operating modes, static-window indices, update speeds, versions,
// the second-generation limit set, the event recorder's configuration and the power-sum result.
// These are the names the host and the remote protocol know; every component uses them.

#include <cstdint>

// A drive letter as a number: 0 for A through 25 for Z.
enum _TmDriveLetterType_e : std::uint32_t {
    TM_DRIVE_A = 0,
    TM_DRIVE_C = 2,
    TM_DRIVE_D = 3,
    TM_DRIVE_E = 4,
    TM_DRIVE_Z = 25,
};

// The operating mode of the streaming engine.
enum TmMode_e : std::uint32_t {
    TM_MODE_INIT = 0,
    TM_MODE_PLAY = 1,
    TM_MODE_RECORD = 2,
    TM_MODE_PLAY_PREVIEW = 3,
    TM_MODE_RECORD_PREVIEW = 4,
    TM_MODE_BBR_RECORD = 5,
    TM_MODE_FULL_BAND_PREVIEW = 6,
    TM_MODE_HDRADIO = 7,
    TM_MODE_EVENT_RECORD = 8,
};

// Indices of the host's 24 static (status) windows.
enum TmStaticWinType_e : std::uint32_t {
    TM_STATIC_SN = 0,
    TM_STATIC_CONNECT = 1,
    TM_STATIC_MODE = 2,
    TM_STATIC_GPS = 3,
    TM_STATIC_RESERVED = 4,
    TM_STATIC_FPGA_VER = 5,
    TM_STATIC_DRIVE = 6,
    TM_STATIC_TOTAL = 7,
    TM_STATIC_FREE = 8,
    TM_STATIC_REF = 9,
    TM_STATIC_TRIGGER = 10,
    TM_STATIC_CAPTURE_FILE = 11,
    TM_STATIC_CAPTURE_FREQ = 12,
    TM_STATIC_CAPTURE_RANGE = 13,
    TM_STATIC_CAPTURE_PREAMP = 14,
    TM_STATIC_CAPTURE_BW = 15,
    TM_STATIC_CAPTURE_LOOP = 16,
    TM_STATIC_CAPTURE_AGC = 17,
    TM_STATIC_CAPTURE_AGC_SPEED = 18,
    TM_STATIC_PLAY_FILE = 19,
    TM_STATIC_PLAY_FREQ = 20,
    TM_STATIC_PLAY_GAIN = 21,
    TM_STATIC_PLAY_BW = 22,
    TM_STATIC_PLAY_SPECINV = 23,
    TM_STATIC_COUNT = 24,
};

// Remote update speed, 0 fastest to 6 slowest (4 is the slowest in use).
enum _TmRemoteUpdateSpeed_e : std::uint32_t {
    TM_REMOTE_UPDATE_SPEED_0 = 0,
    TM_REMOTE_UPDATE_SPEED_1 = 1,
    TM_REMOTE_UPDATE_SPEED_2 = 2,
    TM_REMOTE_UPDATE_SPEED_3 = 3,
    TM_REMOTE_UPDATE_SPEED_4 = 4,
    TM_REMOTE_UPDATE_SPEED_5 = 5,
    TM_REMOTE_UPDATE_SPEED_6 = 6,
};

// A four-part version: major in the highest byte, then minor, build and revision.
union _TmVer_u {
    std::uint32_t value;
    struct {
        std::uint8_t revision, build, minor, major;
    } part;
};

// The second-generation limit set: the ranges the second-generation commands accept in the
// current system mode.
struct Tm2LimitSet {
    std::uint32_t freq_min = 0, freq_max = 0;                  // Hz
    std::uint32_t record_iq_rate_min = 0, record_iq_rate_max = 0;  // samples/s
    std::int32_t record_range_min = 0, record_range_max = 0;    // 0.1 dBm
    std::int32_t play_gain_min = 0, play_gain_max = 0;          // 0.1 dB
    std::uint32_t fullband_start_min = 0, fullband_start_max = 0;  // Hz
    std::uint32_t fullband_stop_min = 0, fullband_stop_max = 0;    // Hz
};

// The result of the integer power sums: lane 0 sums the squares of the first component of every
// sample, lane 1 those of the second.
struct alignas(16) TmIQPowerSum_t {
    std::uint64_t lane[2];
};

// One sample file of a black-box or event set while it plays: its file descriptor (-1 when not
// open) and its size in bytes.
struct _TmMultiplePlayFileInfo_t {
    int FileHandle = -1;
    std::uint64_t SampleSize = 0;
};
