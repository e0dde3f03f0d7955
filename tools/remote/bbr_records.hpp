#pragma once
// The black-box recorder's wire records: the notices the instrument sends under identifier 63
// (where the spectrum just sent lies in the ring, a ring file opened, an event saved, the trigger
// input seen) and the event request a host sends as packet 65. All little-endian, nothing padded.
// A notice is read only when its payload has exactly its size: a shorter or longer one is
// malformed, and nothing beyond the bytes that arrived is read.
//
// Thread-safety: free functions on caller-owned values; safe from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/remote/packet_codec.hpp"

namespace tamrel::remote {

inline constexpr std::size_t kBbrSpectrumInfoSize = 16;  // 63/157
inline constexpr std::size_t kBbrFileOpenedSize = 12;    // 63/158
inline constexpr std::size_t kBbrEventSavedSize = 28;    // 63/159
inline constexpr std::size_t kBbrEventRequestSize = 56;  // packet 65
inline constexpr std::size_t kBbrKeepSlots = 5;          // the largest keep count

// 63/157, sent with each spectrum while black-box recording runs: the ring file the spectrum was
// copied from and the byte position of its first sample there, so a host can mark an event at
// what it shows.
struct BbrSpectrumInfo {
    std::int32_t file_index = 0;
    std::int32_t available = 0;  // ring files not yet promised to an event
    std::int64_t position = 0;

    friend bool operator==(const BbrSpectrumInfo&, const BbrSpectrumInfo&) = default;
};

// 63/158: a ring file was opened for recording.
struct BbrFileOpened {
    std::int32_t file_index = 0;
    std::int32_t ring_files = 0;
    std::int32_t available = 0;

    friend bool operator==(const BbrFileOpened&, const BbrFileOpened&) = default;
};

// 63/159: an event file (bbr_event_NNNN.bbr, NNNN the event number) was written; it keeps
// `keep` ring files, whose indices fill the first `keep` slots oldest first (the rest hold -1).
struct BbrEventSaved {
    std::int32_t event = 0;
    std::int32_t keep = 0;  // 1 to 5
    std::array<std::int32_t, kBbrKeepSlots> kept{};

    bool keeps(std::int32_t file_index) const;
    friend bool operator==(const BbrEventSaved&, const BbrEventSaved&) = default;
};

bool is_bbr_notice(const Packet& packet, std::uint32_t kind);
// Nothing unless the packet is that notice with a payload of exactly its size (and, for the
// event saved, a keep count of 1 to 5).
std::optional<BbrSpectrumInfo> read_bbr_spectrum_info(const Packet& packet);
std::optional<BbrFileOpened> read_bbr_file_opened(const Packet& packet);
std::optional<BbrEventSaved> read_bbr_event_saved(const Packet& packet);
// The trigger-input notice, without payload.
bool is_bbr_trigger_in(const Packet& packet);

// The text of a packet 63 after its "[63/kind] ", e.g. "bbr spectrum: file 7, position 1048576,
// 12 files available"; nothing for kinds that are not the recorder's notices.
std::optional<std::string> describe_bbr_notice(const Packet& packet);

// The mask types of an event: what the event file's first line says the event was.
enum BbrMaskType : std::int32_t {
    kMaskUnknown = 0,
    kMaskAtsc = 1,
    kMaskDvbT = 2,
    kMaskDvbC = 3,
    kMaskIsdbt = 4,
    kMaskDtmb = 5,
    kMaskTrigger = 6,
    kMaskBwPower = 7,
};
// A mask name (any case: "dvb-t", "TRIGGER") or its number 0 to 7; nothing for anything else.
std::optional<std::int32_t> parse_mask_type(std::string_view text);
// "DVB-T" for 2; "UNKNOWN" for numbers outside 0 to 7, as the instrument names them.
std::string mask_type_name(std::int32_t type);

// The event request of packet 65: the mask type, the ring file and byte position the event is
// taken at, and three measurement values the event file's first line carries for mask types 1
// to 7.
struct BbrEventRequest {
    std::int32_t mask_type = kMaskTrigger;
    std::int32_t file_index = 0;
    std::int64_t position = 0;
    std::array<double, 3> values{};
};
// The 56 bytes: i32 mask type at 0, i32 file index at 8, i64 position at 16, three f64 at 24, 32
// and 40; bytes 4..7, 12..15 and 48..55 are 0.
std::array<std::uint8_t, kBbrEventRequestSize> encode_bbr_event_record(const BbrEventRequest& request);
// Packet 65 (kind 0) carrying that record; its size.
std::size_t encode_bbr_event(const BbrEventRequest& request, PacketBuffer& out);

}  // namespace tamrel::remote
