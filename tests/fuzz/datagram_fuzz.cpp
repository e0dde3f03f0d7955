// Fuzz target: a datagram as the main receive thread gets it, through the framing (magic,
// keep-alive, true source) and the translation into a console line. The first input byte picks
// whether a host is attached (the translation gates some packets on it); the rest is the
// datagram, cut at the largest size the socket accepts. The queued line is taken off again so
// that the queue never fills.

#include <algorithm>
#include <cstring>

#include "tests/fuzz/fuzz_session.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::FuzzSession fuzz_session(false);
    if (size == 0) return 0;
    comlib::SessionParts& parts = fuzz_session.parts();
    parts.state.settings.set(&_TmSettingBlock_t::Connected, (data[0] & 1) != 0 ? 1U : 0U);
    // The receive loop's buffer: aligned, zeroed, of the largest datagram's size.
    alignas(8) std::uint8_t buffer[TM_PACKET_MAX_RECEIVE];
    std::memset(buffer, 0, sizeof buffer);
    const std::size_t length = std::min(size - 1, sizeof buffer);
    if (length != 0) std::memcpy(buffer, data + 1, length);
    parts.link.handle_datagram(buffer, length, 0x0100007FU);
    parts.link.release_connect();
    parts.queue.clear();
    return 0;
}
