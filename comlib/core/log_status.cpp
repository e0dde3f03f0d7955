#include "comlib/core/log_status.hpp"

#include <unistd.h>

#include <string>

namespace comlib {

unsigned log_status(const char* what, const platform::Status& status, unsigned code) {
    std::string line = "tamrel: ";
    line += what;
    line += ": ";
    line += status.describe();
    line += " (status ";
    line += std::to_string(code);
    line += ")\n";
    // One write, so lines from different threads never interleave; a log that cannot be
    // written loses the line and nothing else.
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    return code;
}

}  // namespace comlib
