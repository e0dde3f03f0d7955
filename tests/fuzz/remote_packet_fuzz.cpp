// Fuzz target: what tamrel-remote does with a datagram from the instrument: the decoding of the
// header and payload, the description of each packet kind and its printing (the settings block,
// file and folder records, texts, raw-data summaries, progress).

#include <span>
#include <sstream>

#include "tools/remote/describe.hpp"
#include "tools/remote/packet_codec.hpp"
#include "tools/remote/printer.hpp"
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
    return 0;
}
