#pragma once
// The UDP packet record exchanged with the host: a 20-byte header and at most 1,024 payload
// bytes sent (2,028 accepted). All integers are 32-bit little-endian; `address` is an IPv4
// address in network byte order.

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t TM_PACKET_MAGIC = 0x057B51B8;
inline constexpr std::size_t TM_PACKET_HEADER_SIZE = 20;
inline constexpr std::size_t TM_PACKET_MAX_SEND_DATA = 1024;   // raw-data chunks
inline constexpr std::size_t TM_PACKET_MAX_CMD_DATA = 1023;    // command packets
inline constexpr std::size_t TM_PACKET_MAX_RECEIVE = 2048;     // largest datagram accepted

struct _TmPacket_t {
    std::uint32_t magic;
    std::uint32_t cmd;       // TM_CMD_ID_e
    std::uint32_t rw;        // TM_RW_ID_e; raw-data chunks: 5 + chunk number
    std::uint32_t length;    // payload bytes that follow
    std::uint32_t address;   // sender's IPv4 address, network byte order
    std::uint8_t data[TM_PACKET_MAX_RECEIVE - TM_PACKET_HEADER_SIZE];
};
static_assert(offsetof(_TmPacket_t, data) == TM_PACKET_HEADER_SIZE);
static_assert(sizeof(_TmPacket_t) == TM_PACKET_MAX_RECEIVE);

// Command identifiers: the row index of the console command with the same effect.
enum TM_CMD_ID_e : std::uint32_t {
    TM_CMD_SEARCH = 0,
    TM_CMD_CONNECT = 1,
    TM_CMD_DISCONNECT = 2,
    TM_CMD_RAW_CAPTURE = 3,
    TM_CMD_RAW_PLAY = 4,
    TM_CMD_RECORD_START = 5,
    TM_CMD_RECORD_STOP = 6,
    TM_CMD_PLAY_START = 7,
    TM_CMD_PLAY_STOP = 8,
    TM_CMD_PLAY_PAUSE = 9,
    TM_CMD_PLAY_RESUME = 10,
    TM_CMD_PREVIEW_START = 11,
    TM_CMD_PREVIEW_STOP = 12,
    TM_CMD_GAIN_CHANNEL = 13,
    TM_CMD_GPS_CHANNEL = 14,
    TM_CMD_PLAYFILE = 15,
    TM_CMD_CAPTUREFILE = 16,
    TM_CMD_DELETEFILE = 17,
    TM_CMD_COPYDSTDRIVE = 18,
    TM_CMD_COPYSRCFILE = 19,
    TM_CMD_COPYCANCLE = 20,
    TM_CMD_RENAMESRCFILE = 21,
    TM_CMD_RENAMEDSTFILE = 22,
    TM_CMD_KEEP_ALIVE = 23,
    TM_CMD_MODECHANGE = 24,
    TM_CMD_PLAYFREQ = 25,
    TM_CMD_PLAYGAIN = 26,
    TM_CMD_ARB = 27,
    TM_CMD_PP = 28,
    TM_CMD_PLAYREPEAT = 29,
    TM_CMD_PLAYSPECINV = 30,
    TM_CMD_CAPTUREFREQ = 31,
    TM_CMD_CAPTURERANGE = 32,
    TM_CMD_CAPTUREAMP = 33,
    TM_CMD_CAPTUREBW = 34,
    TM_CMD_CAPTURELOOP = 35,
    TM_CMD_CAPTUREAGC = 36,
    TM_CMD_EXTCLK = 37,
    TM_CMD_TRIGGER = 38,
    TM_CMD_STORAGE = 39,
    TM_CMD_DRIVE = 40,
    TM_CMD_FOLDERLIST = 41,
    TM_CMD_FILELIST = 42,
    TM_CMD_DRIVE_SIZE = 43,
    TM_CMD_RECORD_NOTICE = 44,
    TM_CMD_ERROR_REPORT = 45,
    TM_CMD_DMASPEED = 46,
    TM_CMD_AUTORANGE = 47,
    TM_CMD_WATCHDOG_EXPIRED = 48,
    TM_CMD_CAPTUREGAIN = 49,
    TM_CMD_CAPTUREAGCSPEED = 50,
    TM_CMD_SYNCDATA = 51,
    TM_CMD_CAPTURESTOPTYPE = 52,
    TM_CMD_CAPTURETIME = 53,
    TM_CMD_RESBW = 54,
    TM_CMD_REMOTEUPDATESPEED = 55,
    TM_CMD_PLAYFILEEX = 56,
    TM_CMD_LOGREQUEST = 57,
    TM_CMD_DELETEFILEEX = 58,
    TM_CMD_RESCANDISK = 59,
    TM_CMD_TRIGGEROUTLEVEL = 60,
    TM_CMD_BBRRECORD_START = 61,
    TM_CMD_BBRRECORD_STOP = 62,
    TM_CMD_BBR_STATUS = 63,
    TM_CMD_BBRSET = 64,
    TM_CMD_BBREVENT = 65,
    TM_CMD_FULLBANDPREVIEW_START = 66,
    TM_CMD_FULLBANDPREVIEW_STOP = 67,
    TM_CMD_FULLBANDREQUEST = 68,
    TM_CMD_FULLBAND_RAW = 69,
    TM_CMD_T2SYSMODE = 70,
    TM_CMD_T2RECORDFREQ = 71,
    TM_CMD_T2RECORDRANGE = 75,
    TM_CMD_T2RECORDIQRATE = 79,
    TM_CMD_T2PLAYFREQ = 83,
    TM_CMD_T2PLAYGAIN = 84,
    TM_CMD_T2PLAYSPECINV = 85,
    TM_CMD_T2PLAYIQRATE = 86,
    TM_CMD_T2RECORDPLAYBACK = 87,
    TM_CMD_T2RECORDAGC = 88,
    TM_CMD_T2RECORDAGCSPEED = 89,
    TM_CMD_T2REFCLK = 90,
    TM_CMD_T2TRIGGER = 91,
    TM_CMD_T2TRGOUTLEVEL = 92,
    TM_CMD_T2RECORD_START = 93,
    TM_CMD_T2RECORD_STOP = 94,
    TM_CMD_T2PLAY_START = 95,
    TM_CMD_T2PLAY_STOP = 96,
    TM_CMD_T2PLAYPAUSE = 97,
    TM_CMD_T2PLAYRESUME = 98,
    TM_CMD_T2PREVIEW_START = 99,
    TM_CMD_T2PREVIEW_STOP = 100,
    TM_CMD_T2BBRRECORD_START = 101,
    TM_CMD_T2BBRRECORD_STOP = 102,
    TM_CMD_T2FULLBANDPREVIEW_START = 103,
    TM_CMD_T2FULLBANDPREVIEW_STOP = 104,
    TM_CMD_T2FULLBANDREQUEST = 105,
    TM_CMD_T2PLAYFILE = 106,
    TM_CMD_T2PP = 107,
    TM_CMD_T2AUTORANGE = 108,
    TM_CMD_T2FULLBANDFREQ = 109,
    TM_CMD_T2PLAYREPEAT = 110,
    TM_CMD_T2PLAYAWGNENB = 111,
    TM_CMD_T2PLAYAWGNSN = 112,
    TM_CMD_INFO = 113,
    TM_CMD_CONSOLE_LINE = 114,
    TM_CMD_MODULE_CAL = 115,
    TM_CMD_HDR_GAIN = 116,
    TM_CMD_HDR_PLAY_START = 117,
    TM_CMD_HDR_PLAY_STOP = 118,
    TM_CMD_HDR_PAUSE = 119,
    TM_CMD_HDR_RESUME = 120,
    TM_CMD_HDR_FILELIST = 121,
    TM_CMD_HDR_OPENFILE = 122,
    TM_CMD_HDR_IQRATE = 123,
    TM_CMD_HDR_PP = 124,
    TM_CMD_HDR_REPEAT = 125,
    TM_CMD_EVTRECORD_START = 126,
    TM_CMD_EVTRECORD_STOP = 127,
    TM_CMD_EVTCONFIG = 128,
    TM_CMD_EVTREADY = 129,
    TM_CMD_EVTGEN = 130,
    TM_CMD_EVT_NOTICE = 131,
    // Beyond the console table: a packet of the device only, never a command it accepts.
    TM_CMD_RUN_LOSSES = 132,
};

// Packet kinds.
enum TM_RW_ID_e : std::uint32_t {
    TM_RW_VALUE = 1,
    TM_RW_ACK = 2,
    TM_RW_NAK = 3,
    TM_RW_NOTIFY = 4,
    TM_RW_RAW_FIRST = 5,
    TM_RW_LIST_BEGIN = 133,
    TM_RW_LIST_ITEM = 134,
    TM_RW_LIST_END = 136,
    TM_RW_FIRST_SPECTRUM_SENT = 137,
    TM_RW_GAIN_LINE = 138,
    TM_RW_LOG_DONE = 139,
    TM_RW_LOG_GAIN_LINE = 140,
    TM_RW_GPS_LINE = 142,
    TM_RW_LOG_GPS_LINE = 144,
    TM_RW_GRAPH_TIME = 145,
    TM_RW_GRAPH_RESET = 146,
    TM_RW_GAIN = 147,
    TM_RW_PLAY_GAIN = 148,
    TM_RW_FILE_NAME = 149,
    TM_RW_DRIVE = 150,
    TM_RW_DRIVE_NONE = 151,
    TM_RW_LOW_SPACE = 152,
    TM_RW_TIME_LIMIT_REACHED = 153,
    TM_RW_NAME_IN_USE = 154,
    TM_RW_LOG_BLOCK = 155,
    TM_RW_BBR_INFO = 157,
    TM_RW_BBR_FILE = 158,
    TM_RW_BBR_EVENT_SAVED = 159,
    TM_RW_BBR_TRIGGER_IN = 160,
    TM_RW_DRIVE_LIST_BEGIN = 161,
    TM_RW_PLAY_DRIVE_REMOVED = 162,
    TM_RW_FULLBAND_STEP = 163,
    TM_RW_FULLBAND_START = 164,
    TM_RW_PLAY_GAIN_RANGE = 165,
    TM_RW_T2_PLAY_GAIN_RANGE = 166,
    TM_RW_PLAY_SECTION_WRAP = 167,
    TM_RW_CAL_REQUEST_FIRST = 168,
    TM_RW_CAL_REQUEST_LAST = 173,
    TM_RW_CAL_UPC = 174,
    TM_RW_CAL_ATT = 175,
    TM_RW_CAL_DOC = 176,
    TM_RW_EVT_TRIGGER_IN = 177,
    TM_RW_EVT_GENERATED = 178,
    TM_RW_EVT_SAVED = 179,
    TM_RW_EVT_FILE_NAME = 180,
    TM_RW_EVT_DRIVE_REMOVED = 182,
    TM_RW_EVT_FILE_INDEX = 183,
};

// The run-losses notice (TM_CMD_RUN_LOSSES, kind TM_RW_NOTIFY), sent when a record, a preview or
// a play stops: what that run lost. Its payload, little-endian, nothing padded:
//   offset  0  u32  the run's kind (TmRunKind_e)
//   offset  4  u32  the run's number: runs the session has started, this one included
//   offset  8  u64  capture FIFO overflows of the board during the run
//   offset 16  u64  blocks that found the session's block queue full (capture runs)
//   offset 24  u64  play underruns: times the board wanted a block and none was ready in time
//   offset 32  u64  blocks moved through the block queue
enum TmRunKind_e : std::uint32_t {
    TM_RUN_NONE = 0,  // no run yet
    TM_RUN_RECORD = 1,
    TM_RUN_RECORD_PREVIEW = 2,
    TM_RUN_FULL_BAND_PREVIEW = 3,
    TM_RUN_PLAY = 4,
};
inline constexpr std::size_t TM_RUN_LOSSES_SIZE = 40;
