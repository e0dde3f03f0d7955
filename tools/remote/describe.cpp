/*
 * Turns each received packet into one line of text: the command and kind in brackets, then a body,
 * then the received and stated sizes when the packet was cut short. body tries the recorder and
 * evt decoders first, then raw data, then kinds that mean the same under any command, then
 * specific pairs of command and kind. A packet that none of them claims becomes its kind word and
 * byte count. A known packet too short for its fields either says truncated or falls through to
 * that generic line.
 */
#include "tools/remote/describe.hpp"

#include <cinttypes>
#include <cstdio>

#include "platform/text/utf.hpp"
#include "tools/remote/bbr_records.hpp"
#include "tools/remote/evt_records.hpp"
#include "tools/remote/nmea_decode.hpp"
#include "tools/remote/records.hpp"

namespace tamrel::remote {
namespace {

// The payload as text without its line end (gain lines end in CR LF).
std::string payload_text(const Packet& packet) {
    std::string text = platform::to_utf8(read_text(packet));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// A GPS sentence (live or from a recording's log): `word`, the decoded fix and the sentence as it
// arrived, or the sentence with why it was not decoded. An empty payload (no sentence arrived
// yet) is the word alone; a payload cut short is not decoded, its fields may be cut.
std::string gps_text(const std::string& word, const Packet& packet) {
    const std::string sentence = payload_text(packet);
    // The empty check comes first, so an empty payload that was also cut short still prints the
    // word alone.
    if (sentence.empty()) return word;
    if (packet.truncated()) return word + " " + sentence + " (not decoded: cut short)";
    return word + " " + describe_gps_sentence(sentence);
}

std::string kind_word(std::uint32_t kind) {
    switch (kind) {
        case TM_RW_VALUE: return "value";
        case TM_RW_ACK: return "ack";
        case TM_RW_NAK: return "refused";
        case TM_RW_NOTIFY: return "notice";
        case TM_RW_LIST_BEGIN: return "list begin";
        case TM_RW_LIST_END: return "list end";
        case TM_RW_GRAPH_RESET: return "graph reset";
        case TM_RW_DRIVE: return "drive present";
        case TM_RW_DRIVE_NONE: return "no drive";
        case TM_RW_LOW_SPACE: return "low space";
        case TM_RW_TIME_LIMIT_REACHED: return "capture time reached";
        // Unknown kinds show their number, so no kind is left without a word.
        default: return "kind " + std::to_string(kind);
    }
}

std::string run_kind_word(std::uint32_t kind) {
    switch (kind) {
        case TM_RUN_RECORD: return "record";
        case TM_RUN_RECORD_PREVIEW: return "record preview";
        case TM_RUN_FULL_BAND_PREVIEW: return "full-band preview";
        case TM_RUN_PLAY: return "play";
        // This form reads as "run 3 of kind 9 ended" in run_losses_text.
        default: return "of kind " + std::to_string(kind);
    }
}

// "run 3 record ended: FIFO overflows 0, queue full 0, play underruns 0, blocks 1234"
std::string run_losses_text(const RunLossesNotice& n) {
    // Fits the fixed words, the kind word and four 64-bit counts at full width; snprintf cuts
    // rather than overruns beyond that.
    char text[200];
    const std::string kind = run_kind_word(n.kind);
    std::snprintf(text, sizeof text,
                  "run %" PRIu32 " %s ended: FIFO overflows %" PRIu64 ", queue full %" PRIu64
                  ", play underruns %" PRIu64 ", blocks %" PRIu64,
                  n.run, kind.c_str(), n.fifo_overflows, n.queue_full_blocks, n.play_underruns, n.blocks);
    return text;
}

std::string body(const Packet& p) {
    // The recorder and evt decoders return nothing for packets that are not theirs. They go first
    // so they win over the kind-only cases below.
    if (const auto bbr = describe_bbr_notice(p)) return *bbr;
    if (const auto evt = describe_evt_packet(p)) return *evt;
    if (is_raw_data(p)) {
        // The chunk number is the kind's distance from TM_RW_RAW_FIRST: kind TM_RW_RAW_FIRST + 3
        // prints chunk 3.
        return "raw data chunk " + std::to_string(p.kind - TM_RW_RAW_FIRST) + ", " +
               std::to_string(p.payload.size()) + " bytes";
    }
    // These cases match the kind alone, under any command.
    switch (p.kind) {
        case TM_RW_GAIN_LINE: return "gain " + payload_text(p);
        case TM_RW_GPS_LINE: return gps_text("gps", p);
        case TM_RW_LOG_GAIN_LINE: return "log gain " + payload_text(p);
        case TM_RW_LOG_GPS_LINE: return gps_text("log gps", p);
        case TM_RW_GRAPH_TIME: return "elapsed " + payload_text(p);
        case TM_RW_FILE_NAME: return "recording " + payload_text(p);
        case TM_RW_GAIN:
        case TM_RW_PLAY_GAIN: {
            const auto gain = read_i16(p, 0);
            // A payload too short for the i16 leaves the switch and goes on to the command checks,
            // then to the generic line.
            if (!gain) break;
            char text[48];
            // The value is in tenths of a dB: -35 prints "gain -3.5 dB".
            std::snprintf(text, sizeof text, "gain %.1f dB", *gain / 10.0);
            return text;
        }
        case TM_RW_LIST_ITEM:
            // A list item under any command other than the file list is taken as a folder record,
            // whose path starts at byte 4.
            if (p.cmd == TM_CMD_FILELIST) {
                if (const auto record = read_file_record(p)) return format_file_record(*record);
                return "file record (truncated)";
            }
            if (p.payload.size() >= kFolderRecordSize) {
                return "folder " + platform::to_utf8(read_text(p, 4, kFolderPathUnits));
            }
            return "folder record (truncated)";
        default: break;
    }
    if (p.cmd == TM_CMD_DRIVE_SIZE && p.kind == TM_RW_NOTIFY) {
        const auto total = read_i32(p, 0);
        const auto free_gb = read_i32(p, 4);
        const auto used = read_i32(p, 8);
        // All three sizes must be present; if any one is missing, the text reports truncated.
        if (total && free_gb && used) {
            return "drive total " + std::to_string(*total) + " GB free " + std::to_string(*free_gb) + " GB used " +
                   std::to_string(*used) + " GB";
        }
        return "drive sizes (truncated)";
    }
    if (p.cmd == TM_CMD_ERROR_REPORT && p.kind == TM_RW_VALUE) {
        if (const auto status = read_i32(p, 0)) return "error " + std::to_string(*status);
        return "error (truncated)";
    }
    if (p.cmd == TM_CMD_COPYDSTDRIVE && p.kind == TM_RW_ACK) {
        // Without the four bytes, these acks fall through to the generic "ack" line with the byte
        // count.
        if (const auto free_mib = read_u32(p, 0)) return "ack, " + std::to_string(*free_mib) + " MiB free";
    }
    if (p.cmd == TM_CMD_COPYSRCFILE && p.kind == TM_RW_ACK) {
        if (const auto percent = read_u32(p, 0)) return "copy progress " + std::to_string(*percent) + "%";
    }
    if ((p.cmd == TM_CMD_FULLBANDREQUEST || p.cmd == TM_CMD_T2FULLBANDREQUEST) && p.kind == TM_RW_FULLBAND_STEP) {
        if (const auto step = read_u32(p, 0)) return "full-band step " + std::to_string(*step);
    }
    if ((p.cmd == TM_CMD_FULLBANDREQUEST || p.cmd == TM_CMD_T2FULLBANDREQUEST) && p.kind == TM_RW_FULLBAND_START) {
        return "full-band sweep restarted";
    }
    if (p.cmd == TM_CMD_WATCHDOG_EXPIRED) return "watchdog expired";
    if (is_run_losses(p)) {
        if (const auto notice = read_run_losses(p)) return run_losses_text(*notice);
        return "run losses (truncated)";
    }
    if (p.cmd == TM_CMD_DMASPEED && p.kind == TM_RW_VALUE) {
        if (const auto speed = read_i32(p, 0)) return "dma speed " + std::to_string(*speed);
    }
    if ((p.cmd == TM_CMD_SEARCH || p.cmd == TM_CMD_CONNECT || p.cmd == TM_CMD_SYNCDATA) && p.kind == TM_RW_ACK) {
        if (const auto block = read_settings_block(p)) {
            std::string serial(block->SerialNum, sizeof block->SerialNum);
            // The serial is a fixed-width field: it is cut at its first NUL, or used whole if it
            // has none.
            serial.resize(serial.find('\0') == std::string::npos ? serial.size() : serial.find('\0'));
            return "ack, settings of " + serial + ", generation " + std::to_string(block->Generation);
        }
    }
    // The fallback for everything unclaimed: the kind word plus the payload size, with the size
    // left out when the payload is empty.
    std::string text = kind_word(p.kind);
    if (!p.payload.empty()) text += ", " + std::to_string(p.payload.size()) + " bytes";
    return text;
}

}  // namespace

bool is_raw_data(const Packet& p) {
    // Under these three commands, every kind from TM_RW_RAW_FIRST upward counts as a chunk.
    return (p.cmd == TM_CMD_RAW_CAPTURE || p.cmd == TM_CMD_RAW_PLAY || p.cmd == TM_CMD_FULLBAND_RAW) &&
           p.kind >= TM_RW_RAW_FIRST;
}

std::string describe_packet(const Packet& packet) {
    std::string line = "[" + std::to_string(packet.cmd) + "/" + std::to_string(packet.kind) + "] " + body(packet);
    // A packet stated as 16 bytes that arrived with 10 gets " (10 of 16 bytes)".
    if (packet.truncated()) {
        line += " (" + std::to_string(packet.payload.size()) + " of " + std::to_string(packet.length) + " bytes)";
    }
    return line;
}

}  // namespace tamrel::remote
