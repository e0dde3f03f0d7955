// Fuzz target: a datagram on the player remote API's socket, through the framing (magic,
// command, the text up to its NUL or the datagram's end) and the processor of either
// generation. The first input byte picks the session's state: bit 0 the generation, bits 1-2
// the run status (idle, playing, paused, previewing), bit 3 HD Radio's system mode, bit 4 a
// connected host. The rest is the datagram. What a request queued is checked and taken off:
// the API may queue only console command lines. No device is opened, so a connect is refused
// (the accepted connect is covered by the API's play test).

#include <algorithm>
#include <chrono>
#include <cstring>

#include "comlib/console/command_line.hpp"
#include "comlib/core/command_table.hpp"
#include "tests/fuzz/fuzz_session.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::FuzzSession fuzz_session(false);
    if (size == 0) return 0;
    comlib::SessionParts& parts = fuzz_session.parts();
    static const bool api_socket = parts.link.create_api_socket() == 0;
    (void)api_socket;
    const std::uint8_t state = data[0];
    constexpr unsigned kRunStatus[] = {0, 8, 10, 5};
    const bool second = (state & 1) != 0;
    parts.state.settings.set(&_TmSettingBlock_t::Generation, second ? 2U : 0U);
    parts.state.settings.set(&_TmSettingBlock_t::RunStatus, kRunStatus[(state >> 1) & 3]);
    parts.state.settings.set(&_TmSettingBlock_t::SystemMode,
                             (state & 8) != 0 ? std::uint32_t{TM2_SYSMODE_HDRADIO} : std::uint32_t{TM2_SYSMODE_PLAY});
    parts.state.settings.set(&_TmSettingBlock_t::Connected, (state & 16) != 0 ? 1U : 0U);
    parts.player_api.select_processor(second);

    // The receive loop's buffer: zeroed, of the largest datagram's size and a little more, so
    // that the cut at 2,048 bytes is exercised.
    std::uint8_t buffer[TM_API_MAX_REQUEST + 64];
    std::memset(buffer, 0, sizeof buffer);
    const std::size_t length = std::min(size - 1, sizeof buffer);
    if (length != 0) std::memcpy(buffer, data + 1, length);
    parts.link.handle_api_request(buffer, length, 0x0100007FU);

    while (auto line = parts.queue.take(std::chrono::milliseconds(0))) {
        fuzz::require(find_command_row(split_command_word(*line).word) < TM_CONSOLE_CMD_COUNT);
    }
    return 0;
}
