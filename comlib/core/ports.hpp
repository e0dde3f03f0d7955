#pragma once
// The instrument's UDP ports, before the process's port offset (which lets tests and several
// instruments share one machine), and the offset check for them.
//
// Thread-safety: constants; set_port_offset() is for start-up, before the session's threads run.

#include <cstdint>

#include "platform/net/net_settings.hpp"

namespace comlib {

inline constexpr std::uint16_t kPlayerApiPort = 50504;   // device side: player-remote API socket
inline constexpr std::uint16_t kDevicePort = 50505;      // device side: main socket
inline constexpr std::uint16_t kHostSearchPort = 50506;  // host side: replies to a search
inline constexpr std::uint16_t kHostPort = 50507;        // host side: default for everything else

// Sets the process's port offset; refused when it would move one of the four ports above out of
// 1..65535.
inline platform::Status set_port_offset(int offset) {
    return platform::set_port_offset(offset, kPlayerApiPort, kHostPort);
}

}  // namespace comlib
