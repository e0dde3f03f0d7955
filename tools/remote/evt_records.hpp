#pragma once
// The event recorder's wire records: the ready record the instrument answers "evtready" with
// (129, kind 2) and the notices it sends under identifier 131 while it records - the trigger
// input seen, an event generated or saved, the name of each new recording, the record drive
// removed and whether an event is pending. All little-endian; texts are UTF-16LE without a NUL.
// A record or notice is read only when its payload arrived whole and has its exact size (for a
// text: an even, non-zero number of bytes); nothing beyond the bytes that arrived is read.
//
// Thread-safety: free functions on caller-owned values; safe from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/remote/packet_codec.hpp"

namespace tamrel::remote {

inline constexpr std::size_t kEvtReadyInfoSize = 72;     // 129/2
inline constexpr std::size_t kEvtDriveRemovedSize = 20;  // 131/182: "D: Removed", 10 units
inline constexpr std::size_t kEvtPendingFlagSize = 4;    // 131/183

// 129/2: the record drive's sizes, what the ring of recordings and the saved events take of it
// and may take (their budgets), all in bytes, and how many recordings and events there are.
struct EvtReadyInfo {
    std::uint64_t drive_total = 0;
    std::uint64_t drive_free = 0;
    std::uint64_t drive_used = 0;
    std::uint64_t ring_bytes = 0;
    std::uint64_t event_bytes = 0;
    std::uint64_t ring_budget = 0;
    std::uint64_t event_budget = 0;
    std::uint32_t ring_recordings = 0;
    std::uint32_t saved_events = 0;
    std::uint32_t member_recordings = 0;  // the recordings the saved events keep

    friend bool operator==(const EvtReadyInfo&, const EvtReadyInfo&) = default;
};

// Nothing unless the packet is 129/2 with a payload of exactly 72 bytes.
std::optional<EvtReadyInfo> read_evt_ready_info(const Packet& packet);
// One "name: bytes (GiB)" or "name: count" line per field, each ending in a newline.
std::string format_evt_ready_info(const EvtReadyInfo& info);

bool is_evt_notice(const Packet& packet, std::uint32_t kind);
// 131/177 without payload: the trigger input read 1 while the recorder ran.
bool is_evt_trigger_in(const Packet& packet);
// 131/178: the event file's name ("20261213_101500.wev"), in UTF-8.
std::optional<std::string> read_evt_generated(const Packet& packet);
// 131/179: the saved event's name.
std::optional<std::string> read_evt_saved(const Packet& packet);
// 131/180: the project-file name of the recording that was opened ("20261213_101500.wpj").
std::optional<std::string> read_evt_recording_name(const Packet& packet);
// 131/182, "X: Removed" in exactly 20 bytes: the removed drive's letter X (A to Z).
std::optional<char> read_evt_drive_removed(const Packet& packet);
// 131/183, a u32 of exactly 4 bytes that is 0 or 1: whether an event waits for its recordings.
std::optional<bool> read_evt_pending(const Packet& packet);

// The text of a packet 131, or of 129/2, after its "[cmd/kind] ", e.g. "evt recording
// 20261213_101500.wpj"; nothing for any other packet.
std::optional<std::string> describe_evt_packet(const Packet& packet);

}  // namespace tamrel::remote
