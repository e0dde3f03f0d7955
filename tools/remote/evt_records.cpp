/*
 * Reads and describes the event recorder's packets: the ready record that acknowledges
 * TM_CMD_EVTREADY and the notices under TM_CMD_EVT_NOTICE. Each public reader checks identifier
 * and kind, then the exact size, and returns nothing on any mismatch. The describe helpers call
 * the same reader first and, only when it refuses, work out why from the sizes, so every packet
 * they are given gets some text. describe_evt_packet is the entry for describing packets, while
 * the evt commands call read_evt_ready_info, format_evt_ready_info and read_evt_generated
 * directly.
 */
#include "tools/remote/evt_records.hpp"

#include <cinttypes>
#include <cstdio>

#include "platform/text/utf.hpp"

namespace tamrel::remote {
namespace {

// Binary gibibytes: gib divides by this, so 1610612736 bytes becomes "1.50 GiB".
constexpr double kBytesPerGiB = 1024.0 * 1024.0 * 1024.0;

// The payload has exactly `size` bytes: the header promised them and all of them arrived.
bool sized(const Packet& packet, std::size_t size) {
    // length is the size the header states and payload is what arrived, so comparing both catches
    // a wrong stated size as well as a payload cut short.
    return packet.length == size && packet.payload.size() == size;
}

bool whole(const Packet& packet) {
    // Any size passes here, as long as nothing the header promised is missing.
    return packet.payload.size() == packet.length;
}

// The size the header states when it is the wrong one, else the bytes that arrived (fewer).
std::string malformed(const char* what, const Packet& packet, std::size_t size) {
    // If the header states 80 where 72 is expected, 80 is reported; if it states 72 but only 50
    // bytes arrived, 50 is reported.
    const std::size_t got = packet.length != size ? packet.length : packet.payload.size();
    return std::string(what) + " malformed: " + std::to_string(got) + " bytes, " +
           std::to_string(size) + " expected";
}

// A name notice's text: all of it arrived, whole UTF-16 units, at least one before any NUL.
std::optional<std::string> read_name(const Packet& packet, std::uint32_t kind) {
    // An odd byte count is refused before read_text runs, so only whole UTF-16 units are decoded.
    if (!is_evt_notice(packet, kind) || !whole(packet) || packet.payload.size() % 2 != 0)
        return std::nullopt;
    const std::u16string text = read_text(packet);
    // An empty result is what malformed_name reports as "no name".
    if (text.empty()) return std::nullopt;
    return platform::to_utf8(text);
}

// Why a name notice could not be read (read_name refused it).
std::string malformed_name(const char* what, const Packet& packet) {
    std::string why;
    // The reasons are tested in the same order as read_name's checks, so the first failing check
    // is the one named; the kind is not tested because describe_notice has already dispatched on
    // it.
    if (!whole(packet)) {
        why = "cut short";
    } else if (packet.payload.size() % 2 != 0) {
        why = std::to_string(packet.payload.size()) + " bytes, not whole UTF-16 units";
    } else {
        why = "no name";
    }
    return std::string(what) + " malformed: " + why;
}

std::string gib(std::uint64_t bytes) {
    char text[40];
    std::snprintf(text, sizeof text, "%.2f GiB", static_cast<double>(bytes) / kBytesPerGiB);
    return text;
}

// A count of 1 takes the singular, any other count the plural: 1 gives "1 saved event", 0 gives "0
// saved events".
std::string plural(std::uint32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A one-line summary for describe_evt_packet: free and total space and the three counts only,
// whereas format_evt_ready_info lists every field.
std::string ready_text(const EvtReadyInfo& info) {
    return "evt ready: drive free " + gib(info.drive_free) + " of " + gib(info.drive_total) + ", " +
           plural(info.ring_recordings, "ring recording", "ring recordings") + ", " +
           plural(info.saved_events, "saved event", "saved events") + " (" +
           plural(info.member_recordings, "recording", "recordings") + ")";
}

std::string describe_drive_removed(const Packet& packet) {
    if (const auto letter = read_evt_drive_removed(packet))
        return std::string("evt record drive ") + *letter + ": removed";
    // A packet of the right size reaching here holds some other text, such as a lower-case letter,
    // and that text is shown in quotes.
    if (!sized(packet, kEvtDriveRemovedSize))
        return malformed("evt drive removed", packet, kEvtDriveRemovedSize);
    return "evt drive removed malformed: \"" + platform::to_utf8(read_text(packet)) + "\"";
}

std::string describe_pending(const Packet& packet) {
    if (const auto pending = read_evt_pending(packet))
        return *pending ? "evt event pending" : "evt no event pending";
    if (!sized(packet, kEvtPendingFlagSize))
        return malformed("evt pending flag", packet, kEvtPendingFlagSize);
    // sized has already confirmed 4 bytes, so read_u32 at offset 0 has a value; only a flag above
    // 1 reaches here, e.g. "value 2".
    return "evt pending flag malformed: value " + std::to_string(*read_u32(packet, 0));
}

std::string describe_notice(const Packet& packet) {
    switch (packet.kind) {
        case TM_RW_EVT_TRIGGER_IN:
            if (is_evt_trigger_in(packet)) return "evt trigger input seen";
            // The trigger notice expects 0 bytes, so a 4-byte payload reads "4 bytes, 0 expected".
            return malformed("evt trigger input", packet, 0);
        case TM_RW_EVT_GENERATED:
            if (const auto name = read_evt_generated(packet))
                return "evt event generated: " + *name;
            return malformed_name("evt event generated", packet);
        case TM_RW_EVT_SAVED:
            if (const auto name = read_evt_saved(packet)) return "evt event saved: " + *name;
            return malformed_name("evt event saved", packet);
        case TM_RW_EVT_FILE_NAME:
            if (const auto name = read_evt_recording_name(packet)) return "evt recording " + *name;
            return malformed_name("evt recording name", packet);
        case TM_RW_EVT_DRIVE_REMOVED: return describe_drive_removed(packet);
        case TM_RW_EVT_FILE_INDEX: return describe_pending(packet);
        // Unknown kinds are still described, with the payload size when there is one.
        default: {
            std::string text = "evt notice of kind " + std::to_string(packet.kind);
            if (!packet.payload.empty())
                text += ", " + std::to_string(packet.payload.size()) + " bytes";
            return text;
        }
    }
}

}  // namespace

std::optional<EvtReadyInfo> read_evt_ready_info(const Packet& packet) {
    if (packet.cmd != TM_CMD_EVTREADY || packet.kind != TM_RW_ACK ||
        !sized(packet, kEvtReadyInfoSize)) {
        return std::nullopt;
    }
    EvtReadyInfo info;
    // Seven u64 values fill offsets 0 to 55 and three u32 values fill 56 to 67; every dereference
    // holds because the size was checked to be 72.
    info.drive_total = *read_u64(packet, 0);
    info.drive_free = *read_u64(packet, 8);
    info.drive_used = *read_u64(packet, 16);
    info.ring_bytes = *read_u64(packet, 24);
    info.event_bytes = *read_u64(packet, 32);
    info.ring_budget = *read_u64(packet, 40);
    info.event_budget = *read_u64(packet, 48);
    info.ring_recordings = *read_u32(packet, 56);
    info.saved_events = *read_u32(packet, 60);
    info.member_recordings = *read_u32(packet, 64);
    return info;  // bytes 68..71 are padding
}

// %-19s pads each name to 19 columns, e.g. "drive free:" followed by 8 blanks, then "1073741824
// bytes (1.00 GiB)".
std::string format_evt_ready_info(const EvtReadyInfo& info) {
    std::string text;
    auto bytes = [&text](const char* name, std::uint64_t value) {
        char line[120];
        std::snprintf(line, sizeof line, "%-19s%" PRIu64 " bytes (%s)\n", name, value,
                      gib(value).c_str());
        text += line;
    };
    auto count = [&text](const char* name, std::uint32_t value) {
        char line[80];
        std::snprintf(line, sizeof line, "%-19s%" PRIu32 "\n", name, value);
        text += line;
    };
    bytes("drive total:", info.drive_total);
    bytes("drive free:", info.drive_free);
    bytes("drive used:", info.drive_used);
    bytes("ring bytes:", info.ring_bytes);
    bytes("event bytes:", info.event_bytes);
    bytes("ring budget:", info.ring_budget);
    bytes("event budget:", info.event_budget);
    count("ring recordings:", info.ring_recordings);
    count("saved events:", info.saved_events);
    count("member recordings:", info.member_recordings);
    return text;
}

bool is_evt_notice(const Packet& packet, std::uint32_t kind) {
    return packet.cmd == TM_CMD_EVT_NOTICE && packet.kind == kind;
}

bool is_evt_trigger_in(const Packet& packet) {
    // sized with 0 needs both a stated length of 0 and no bytes received.
    return is_evt_notice(packet, TM_RW_EVT_TRIGGER_IN) && sized(packet, 0);
}

std::optional<std::string> read_evt_generated(const Packet& packet) {
    return read_name(packet, TM_RW_EVT_GENERATED);
}

std::optional<std::string> read_evt_saved(const Packet& packet) {
    return read_name(packet, TM_RW_EVT_SAVED);
}

std::optional<std::string> read_evt_recording_name(const Packet& packet) {
    return read_name(packet, TM_RW_EVT_FILE_NAME);
}

std::optional<char> read_evt_drive_removed(const Packet& packet) {
    if (!is_evt_notice(packet, TM_RW_EVT_DRIVE_REMOVED) || !sized(packet, kEvtDriveRemovedSize))
        return std::nullopt;
    const std::u16string text = read_text(packet);
    // The whole 20 bytes must decode to exactly 10 units, with ": Removed" after the first.
    if (text.size() != kEvtDriveRemovedSize / 2 || text.substr(1) != u": Removed")
        return std::nullopt;
    // Only an upper-case letter is accepted: "E: Removed" gives 'E', while "e: Removed" is
    // refused.
    if (text[0] < u'A' || text[0] > u'Z') return std::nullopt;
    return static_cast<char>(text[0]);
}

std::optional<bool> read_evt_pending(const Packet& packet) {
    if (!is_evt_notice(packet, TM_RW_EVT_FILE_INDEX) || !sized(packet, kEvtPendingFlagSize))
        return std::nullopt;
    const std::uint32_t flag = *read_u32(packet, 0);
    // Values above 1 are refused rather than read as true, and describe_pending then reports the
    // value.
    if (flag > 1) return std::nullopt;
    return flag == 1;
}

std::optional<std::string> describe_evt_packet(const Packet& packet) {
    // Only notices and the ready acknowledgement get text; any other packet gets nothing.
    if (packet.cmd == TM_CMD_EVT_NOTICE) return describe_notice(packet);
    if (packet.cmd == TM_CMD_EVTREADY && packet.kind == TM_RW_ACK) {
        if (const auto info = read_evt_ready_info(packet)) return ready_text(*info);
        return malformed("evt ready", packet, kEvtReadyInfoSize);
    }
    return std::nullopt;
}

}  // namespace tamrel::remote
