#pragma once
// The pseudo-terminal tamrel-nmea serves: the master side it writes to, non-blocking, and the path
// of the slave side a program opens as its GPS receiver's serial port. The line is raw (no echo,
// no line editing, no CR/LF translation), so the sentences arrive byte for byte.
//
// Thread-safety: one thread owns it.

#include <string>

#include "platform/status.hpp"

namespace tamrel::nmea_tool {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Creates it; a failed step is refused naming the system call.
    platform::Status open();

    int master_fd() const { return master_; }
    const std::string& slave_path() const { return slave_path_; }

private:
    int master_ = -1;
    std::string slave_path_;
};

}  // namespace tamrel::nmea_tool
