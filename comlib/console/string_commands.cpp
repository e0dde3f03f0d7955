// The string commands: service words matched by name after the table lookup found no handler.
// Without the debug switch every word is answered "No Command(%s)".

#include "comlib/console/command_services.hpp"
#include "platform/text/format.hpp"

namespace comlib {

void run_string_command(const Command& c) {
    c.s.lines.status(platform::format(u"No Command(%s)", c.word));
}

}  // namespace comlib
