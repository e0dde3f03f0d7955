/*
 * Creates a pseudo-terminal: opens the master with posix_openpt, grants and unlocks the slave
 * side, and looks up the slave's path. It then sets the line to raw at 9600 baud through the
 * master. The destructor closes the master descriptor if one was opened.
 */
#include "tools/nmea/pty.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace tamrel::nmea_tool {

PseudoTerminal::~PseudoTerminal() {
    if (master_ >= 0) (void)::close(master_);
}

platform::Status PseudoTerminal::open() {
    // O_NONBLOCK makes a write to the master fail with EAGAIN rather than wait. FdSink's
    // drop_when_unread mode handles that error by dropping the bytes.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) return platform::Status::from_errno(errno, "posix_openpt");
    if (::grantpt(master_) != 0) return platform::Status::from_errno(errno, "grantpt");
    if (::unlockpt(master_) != 0) return platform::Status::from_errno(errno, "unlockpt");
    char name[256] = {};
    if (const int err = ::ptsname_r(master_, name, sizeof name); err != 0) {
        return platform::Status::from_errno(err, "ptsname_r");
    }
    // The terminal's settings are shared by both sides: set on the master, they hold for
    // whoever opens the slave.
    termios settings{};
    if (::tcgetattr(master_, &settings) != 0) return platform::Status::from_errno(errno, "tcgetattr");
    ::cfmakeraw(&settings);
    if (::cfsetspeed(&settings, B9600) != 0) return platform::Status::from_errno(errno, "cfsetspeed");
    if (::tcsetattr(master_, TCSANOW, &settings) != 0) {
        return platform::Status::from_errno(errno, "tcsetattr");
    }
    // The path is stored only after every step has succeeded, so slave_path() stays empty on
    // failure. master_ may already be open at that point; the destructor then closes it.
    slave_path_ = name;
    return {};
}

}  // namespace tamrel::nmea_tool
