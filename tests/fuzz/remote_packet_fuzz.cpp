// Fuzz target: what tamrel-remote does with a datagram from the instrument: the decoding of the
// header and payload, the description of each packet kind and its printing (the settings block,
// file and folder records, texts, the black-box recorder's notices, the event recorder's ready
// record and notices, raw-data summaries, progress), and a full-band sweep step taking the packet.

#include <span>
#include <sstream>

#include "tools/remote/bbr_records.hpp"
#include "tools/remote/describe.hpp"
#include "tools/remote/evt_records.hpp"
#include "tools/remote/packet_codec.hpp"
#include "tools/remote/printer.hpp"
#include "tools/remote/sweep_steps.hpp"
#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> datagram(data, size);
    const auto packet = tamrel::remote::decode_packet(datagram);
    if (!packet) return 0;
    fuzz::require(packet->payload.size() <= size);
    fuzz::require(packet->payload.size() <= packet->length);
    (void)tamrel::remote::describe_packet(*packet);
    std::ostringstream out;
    tamrel::remote::PacketPrinter printer(out);
    printer.print(*packet);
    printer.flush();

    // A recorder's notice is read only when it arrived whole with exactly its size.
    if (tamrel::remote::read_bbr_spectrum_info(*packet)) {
        fuzz::require(packet->payload.size() == tamrel::remote::kBbrSpectrumInfoSize);
    }
    if (tamrel::remote::read_bbr_file_opened(*packet)) {
        fuzz::require(packet->payload.size() == tamrel::remote::kBbrFileOpenedSize);
    }
    if (const auto saved = tamrel::remote::read_bbr_event_saved(*packet)) {
        fuzz::require(packet->payload.size() == tamrel::remote::kBbrEventSavedSize);
        fuzz::require(saved->keep >= 1 && saved->keep <= static_cast<std::int32_t>(tamrel::remote::kBbrKeepSlots));
    }
    if (tamrel::remote::is_bbr_trigger_in(*packet)) fuzz::require(packet->payload.empty());

    // So is the event recorder's: its fixed-size records exactly whole, its names in whole UTF-16
    // units that all arrived.
    if (const auto info = tamrel::remote::read_evt_ready_info(*packet)) {
        fuzz::require(packet->payload.size() == tamrel::remote::kEvtReadyInfoSize);
        (void)tamrel::remote::format_evt_ready_info(*info);
    }
    if (tamrel::remote::is_evt_trigger_in(*packet)) fuzz::require(packet->payload.empty());
    for (const auto& name : {tamrel::remote::read_evt_generated(*packet), tamrel::remote::read_evt_saved(*packet),
                             tamrel::remote::read_evt_recording_name(*packet)}) {
        if (!name) continue;
        fuzz::require(!name->empty());
        fuzz::require(packet->payload.size() == packet->length && packet->payload.size() % 2 == 0);
    }
    if (const auto letter = tamrel::remote::read_evt_drive_removed(*packet)) {
        fuzz::require(packet->payload.size() == tamrel::remote::kEvtDriveRemovedSize);
        fuzz::require(*letter >= 'A' && *letter <= 'Z');
    }
    if (tamrel::remote::read_evt_pending(*packet)) {
        fuzz::require(packet->payload.size() == tamrel::remote::kEvtPendingFlagSize);
    }

    // The packet as the answer of a sweep step of either generation.
    for (const std::uint32_t row : {TM_CMD_FULLBANDREQUEST, TM_CMD_T2FULLBANDREQUEST}) {
        tamrel::remote::SweepStep step(row);
        step.take(*packet);
        step.take(*packet);
        fuzz::require(!step.has_chunks() || step.answered());
        (void)step.line(tamrel::remote::first_generation_sweep(8));
    }
    return 0;
}
