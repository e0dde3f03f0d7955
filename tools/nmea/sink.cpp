/*
 * Writes a byte string to a descriptor in a loop until all of it is written, retrying after EINTR
 * and after partial writes.
 */
#include "tools/nmea/sink.hpp"

#include <unistd.h>

#include <cerrno>

namespace tamrel::nmea_tool {

platform::Status FdSink::write(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        // A write that returns 0 is treated as EIO. In drop mode, EAGAIN or EIO drops the rest and
        // still returns ok; e.g. 100 bytes with 40 written adds 60 to dropped_.
        const int err = put < 0 ? errno : EIO;
        if (err == EINTR) continue;
        if (mode_ == Mode::drop_when_unread && (err == EAGAIN || err == EWOULDBLOCK || err == EIO)) {
            dropped_ += bytes.size() - done;
            return {};
        }
        return platform::Status::from_errno(err, "cannot write the sentences");
    }
    return {};
}

}  // namespace tamrel::nmea_tool
