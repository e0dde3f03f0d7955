#pragma once
// Process network settings: a port offset added to the program's base UDP ports, and the local
// address sockets bind to. The ports themselves are the program's (the session library's are in
// comlib/core/ports.hpp). The host sets them before the session starts (several
// instances, such as parallel tests, then use disjoint ports); every thread may read them.
// They are atomics: a change while sockets are in use affects only sockets bound afterwards.

#include "platform/status.hpp"

#include <cstdint>
#include <string_view>

namespace platform {

// Fails with Errc::invalid_argument, leaving the offset as it was, unless every base port from
// `lowest_base` to `highest_base` plus the offset stays within 1..65535.
Status set_port_offset(int offset, std::uint16_t lowest_base, std::uint16_t highest_base);
int port_offset();

// base + the offset. The offset was validated against the program's base ports only; for another
// base whose sum would leave 1..65535 the base itself is returned.
std::uint16_t port_with_offset(std::uint16_t base);

// Address (network byte order) sockets bind to; kAnyAddress by default.
void set_bind_address(std::uint32_t address_be);
// Dotted-quad text; on failure the address is left as it was.
Status set_bind_address(std::string_view text);
std::uint32_t bind_address();

// Back to offset 0 and any address (for tests and for a host that starts a new session).
void reset_net_settings();

}  // namespace platform
