/*
 * Reads the recorder's notices out of received packets, renders them as text lines, maps mask
 * names to numbers and back, and builds the event request record that is sent to the instrument.
 * Each reader first checks the command, the kind and an exact payload size with sized, and only
 * then reads fields at fixed offsets, so the dereferenced reads stay inside the payload.
 * describe_bbr_notice drives the readers and, when one refuses, tells a wrong size apart from a
 * bad keep count. kMaskNames is indexed by mask number in both parse_mask_type and mask_type_name.
 */
#include "tools/remote/bbr_records.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cinttypes>
#include <cstdio>

namespace tamrel::remote {
namespace {

// Index i is the name of mask type i, so this order must match BbrMaskType: parse_mask_type
// returns the index and mask_type_name reads by it.
constexpr std::array<const char*, 8> kMaskNames = {"UNKNOWN", "ATSC",  "DVB-T",   "DVB-C",
                                                   "ISDBT",   "DTMB",  "TRIGGER", "BWPOWER"};

// The payload has exactly `size` bytes: the header promised them and all of them arrived.
bool sized(const Packet& packet, std::size_t size) {
    // Both must match: a header stating 16 with only 10 bytes received fails, and a header stating
    // 20 fails a 16-byte record even if all 20 arrived.
    return packet.length == size && packet.payload.size() == size;
}

// Lowest byte first: value 0x0102 with bytes 2 writes 0x02 then 0x01, and bits above 8*bytes are
// dropped.
void put_le(std::uint8_t* at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Only a to z change; every other byte, including non-ASCII ones, passes through unchanged.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The size the header states when it is the wrong one, else the bytes that arrived (fewer).
std::string malformed(const char* what, const Packet& packet, std::size_t size) {
    // For a 16-byte record, a header stating 20 reports 20, and a header stating 16 with 10 bytes
    // received reports 10.
    const std::size_t got = packet.length != size ? packet.length : packet.payload.size();
    return std::string(what) + " malformed: " + std::to_string(got) + " bytes, " + std::to_string(size) + " expected";
}

std::string spectrum_text(const BbrSpectrumInfo& n) {
    // Fits the fixed words plus three numbers at their widest; snprintf cuts anything longer
    // rather than overrunning.
    char text[160];
    std::snprintf(text, sizeof text, "bbr spectrum: file %" PRId32 ", position %" PRId64 ", %" PRId32 " files available",
                  n.file_index, n.position, n.available);
    return text;
}

std::string file_text(const BbrFileOpened& n) {
    return "bbr file " + std::to_string(n.file_index) + " opened: " + std::to_string(n.ring_files) + " ring files, " +
           std::to_string(n.available) + " available";
}

std::string event_text(const BbrEventSaved& n) {
    char name[40];
    // Event 7 gives bbr_event_0007.bbr, and numbers wider than four digits print in full.
    std::snprintf(name, sizeof name, "bbr_event_%04" PRId32 ".bbr", n.event);
    std::string text = "bbr event " + std::to_string(n.event) + " saved (" + name + "), keeps file";
    // One kept file reads "keeps file 3", and more read "keeps files 3, 4".
    if (n.keep > 1) text += "s";
    for (std::int32_t i = 0; i < n.keep; ++i) {
        text += (i == 0 ? " " : ", ") + std::to_string(n.kept[static_cast<std::size_t>(i)]);
    }
    return text;
}

}  // namespace

bool BbrEventSaved::keeps(std::int32_t file_index) const {
    // Clamping to 0..5 keeps the search inside the array even for a hand-built record whose keep
    // count lies outside 1 to 5. A count of 0 or less searches nothing and returns false.
    const auto end = kept.begin() + std::clamp<std::int32_t>(keep, 0, static_cast<std::int32_t>(kBbrKeepSlots));
    return std::find(kept.begin(), end, file_index) != end;
}

bool is_bbr_notice(const Packet& packet, std::uint32_t kind) {
    return packet.cmd == TM_CMD_BBR_STATUS && packet.kind == kind;
}

std::optional<BbrSpectrumInfo> read_bbr_spectrum_info(const Packet& packet) {
    if (!is_bbr_notice(packet, TM_RW_BBR_INFO) || !sized(packet, kBbrSpectrumInfoSize)) return std::nullopt;
    // The wire order is file index, available, position, which differs from the print order in
    // spectrum_text. The 64-bit position is read unsigned and cast to signed.
    return BbrSpectrumInfo{*read_i32(packet, 0), *read_i32(packet, 4), static_cast<std::int64_t>(*read_u64(packet, 8))};
}

std::optional<BbrFileOpened> read_bbr_file_opened(const Packet& packet) {
    if (!is_bbr_notice(packet, TM_RW_BBR_FILE) || !sized(packet, kBbrFileOpenedSize)) return std::nullopt;
    return BbrFileOpened{*read_i32(packet, 0), *read_i32(packet, 4), *read_i32(packet, 8)};
}

std::optional<BbrEventSaved> read_bbr_event_saved(const Packet& packet) {
    if (!is_bbr_notice(packet, TM_RW_BBR_EVENT_SAVED) || !sized(packet, kBbrEventSavedSize)) return std::nullopt;
    BbrEventSaved n;
    n.event = *read_i32(packet, 0);
    n.keep = *read_i32(packet, 4);
    // A keep count outside 1 to 5 rejects the whole notice; describe_bbr_notice then reports it as
    // malformed, with the count.
    if (n.keep < 1 || n.keep > static_cast<std::int32_t>(kBbrKeepSlots)) return std::nullopt;
    // All five slots are read whatever the keep count. The 28-byte size check covers the last one
    // at bytes 24..27 (8 + 4*4).
    for (std::size_t i = 0; i < kBbrKeepSlots; ++i) n.kept[i] = *read_i32(packet, 8 + 4 * i);
    return n;
}

bool is_bbr_trigger_in(const Packet& packet) {
    // Size 0: the header states no payload and none arrived.
    return is_bbr_notice(packet, TM_RW_BBR_TRIGGER_IN) && sized(packet, 0);
}

std::optional<std::string> describe_bbr_notice(const Packet& packet) {
    // Other commands yield nothing so a caller can try its other decoders. A recorder kind that
    // fails its reader still yields a malformed text, not nothing.
    if (packet.cmd != TM_CMD_BBR_STATUS) return std::nullopt;
    switch (packet.kind) {
        case TM_RW_BBR_INFO:
            if (const auto n = read_bbr_spectrum_info(packet)) return spectrum_text(*n);
            return malformed("bbr spectrum", packet, kBbrSpectrumInfoSize);
        case TM_RW_BBR_FILE:
            if (const auto n = read_bbr_file_opened(packet)) return file_text(*n);
            return malformed("bbr file", packet, kBbrFileOpenedSize);
        case TM_RW_BBR_EVENT_SAVED:
            if (const auto n = read_bbr_event_saved(packet)) return event_text(*n);
            // The right size but refused by the reader means only the keep count was out of range.
            if (sized(packet, kBbrEventSavedSize)) {
                return "bbr event saved malformed: keep count " + std::to_string(*read_i32(packet, 4));
            }
            return malformed("bbr event saved", packet, kBbrEventSavedSize);
        case TM_RW_BBR_TRIGGER_IN:
            if (is_bbr_trigger_in(packet)) return "bbr trigger input seen";
            return malformed("bbr trigger input", packet, 0);
        default: return std::nullopt;
    }
}

std::optional<std::int32_t> parse_mask_type(std::string_view text) {
    std::int32_t number = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, number);
    // Numeric text takes priority: "2" is DVB-T, while "9" or "-1" parse as numbers and are
    // rejected without trying the names. Empty text fails from_chars and then matches no name.
    if (!text.empty() && ec == std::errc() && ptr == end) {
        if (number < 0 || number >= static_cast<std::int32_t>(kMaskNames.size())) return std::nullopt;
        return number;
    }
    for (std::size_t i = 0; i < kMaskNames.size(); ++i) {
        const std::string_view name = kMaskNames[i];
        if (name.size() == text.size() &&
            std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) { return a == ascii_upper(b); })) {
            return static_cast<std::int32_t>(i);
        }
    }
    return std::nullopt;
}

std::string mask_type_name(std::int32_t type) {
    // A negative number, or 8 and above, gives "UNKNOWN".
    if (type < 0 || type >= static_cast<std::int32_t>(kMaskNames.size())) return kMaskNames[kMaskUnknown];
    return kMaskNames[static_cast<std::size_t>(type)];
}

std::array<std::uint8_t, kBbrEventRequestSize> encode_bbr_event_record(const BbrEventRequest& request) {
    // Zero-initialised, so the gaps at 4..7, 12..15 and 48..55 stay zero.
    std::array<std::uint8_t, kBbrEventRequestSize> record{};
    // A negative mask type or file index is written as its 32-bit two's complement.
    put_le(record.data() + 0, static_cast<std::uint32_t>(request.mask_type), 4);
    put_le(record.data() + 8, static_cast<std::uint32_t>(request.file_index), 4);
    put_le(record.data() + 16, static_cast<std::uint64_t>(request.position), 8);
    for (std::size_t i = 0; i < request.values.size(); ++i) {
        // Each double goes out as its raw 64-bit pattern, low byte first; value index 2 lands at
        // bytes 40..47.
        put_le(record.data() + 24 + 8 * i, std::bit_cast<std::uint64_t>(request.values[i]), 8);
    }
    return record;
}

std::size_t encode_bbr_event(const BbrEventRequest& request, PacketBuffer& out) {
    const auto record = encode_bbr_event_record(request);
    // Kind 0; the size returned is what encode_packet reports for the packet it wrote into out.
    return encode_packet(TM_CMD_BBREVENT, 0, record, out);
}

}  // namespace tamrel::remote
