#pragma once
// The stream tamrel-nmea writes: per second of UTC time the $GPRMC and $GPGGA sentences of a
// position (platform/nmea), either many seconds at once (a log) or one second per second of a
// pace (a live receiver).
//
// Thread-safety: plain functions; the caller's thread.

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/nmea/nmea_writer.hpp"
#include "platform/status.hpp"
#include "tools/nmea/pace.hpp"
#include "tools/nmea/sink.hpp"

namespace tamrel::nmea_tool {

// The sentences of `count` seconds from `first` on, in order, without waiting. Stops at the first
// failed write and returns its status.
platform::Status write_seconds(SentenceSink& sink, std::chrono::sys_seconds first,
                               std::uint64_t count, const platform::nmea::Position& position);

// One second's sentences for each second `pace` gives, until `limit` seconds have been written
// (none: until the pace stops). Stops at the first failed write and returns its status.
platform::Status write_paced(SentenceSink& sink, Pace& pace, std::optional<std::uint64_t> limit,
                             const platform::nmea::Position& position);

}  // namespace tamrel::nmea_tool
