#pragma once
// Where tamrel-nmea's sentences go. FdSink writes to a descriptor: a file or standard output,
// where every byte must arrive, or a pseudo-terminal's master, where a second's sentences that
// cannot be written now (no one has the terminal open, or its buffer is full: EIO, EAGAIN) are
// dropped and counted, as a receiver's serial line does not wait for a listener.
//
// Thread-safety: one thread writes.

#include <cstdint>
#include <string_view>

#include "platform/status.hpp"

namespace tamrel::nmea_tool {

class SentenceSink {
public:
    virtual ~SentenceSink() = default;
    // ok, or why the output failed; sys_errno() EPIPE: the reader went away.
    virtual platform::Status write(std::string_view bytes) = 0;
};

class FdSink final : public SentenceSink {
public:
    enum class Mode { every_byte, drop_when_unread };

    // `fd` stays the caller's: the sink does not close it.
    FdSink(int fd, Mode mode) : fd_(fd), mode_(mode) {}

    platform::Status write(std::string_view bytes) override;
    // Bytes dropped (drop_when_unread only).
    std::uint64_t dropped() const { return dropped_; }

private:
    int fd_;
    Mode mode_;
    std::uint64_t dropped_ = 0;
};

}  // namespace tamrel::nmea_tool
