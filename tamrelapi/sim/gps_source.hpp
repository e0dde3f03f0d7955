#pragma once
// What the second-generation board's GPS receiver sends, as a user or a test chooses it:
//   off        nothing: the board receives no GPS text
//   generated  one $GPRMC and one $GPGGA sentence per second of UTC time, at a fixed position
//              (platform::nmea::kDefaultPosition); the default
//   file       an NMEA log replayed in a loop, one second's sentences per second (gps_log.hpp)
// The environment variable TAMREL_SIM_GPS chooses it for the process: unset or empty:
// generated; "off": off; anything else: the path of a log file.
//
// Thread-safety: plain values and pure functions, apart from environment_gps_feed(), which reads
// the environment and the file once per process; it may be called from any thread.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/status.hpp"
#include "tamrelapi/sim/gps_log.hpp"

namespace tamrel::sim {

struct GpsSource {
    enum class Kind { off, generated, file };
    Kind kind = Kind::generated;
    std::string path;  // the log of a file source

    static GpsSource off() { return {Kind::off, {}}; }
    static GpsSource generated() { return {Kind::generated, {}}; }
    static GpsSource file(std::string path) { return {Kind::file, std::move(path)}; }

    friend bool operator==(const GpsSource&, const GpsSource&) = default;
};

// "off", "generated" or "file <path>", for messages and test names.
std::string describe(const GpsSource& source);

// A source ready to send: a file source carries its loaded log.
struct GpsFeed {
    GpsSource source;
    std::shared_ptr<const GpsLog> log;  // set for a file source only
};

// The feed of `source`: a file source's log is read now. A log that cannot be read is refused
// (the status names the path and the reason).
platform::Result<GpsFeed> make_gps_feed(const GpsSource& source);

// The value of TAMREL_SIM_GPS as a source (see above).
GpsSource parse_gps_setting(std::string_view value);

// The feed of the setting `value`. A log that cannot be read is reported on `report`, one line,
// and gives a feed that sends nothing.
GpsFeed gps_feed_from_setting(std::string_view value, std::ostream& report);

// The feed TAMREL_SIM_GPS chooses, read the first time it is asked for (a log that cannot be read
// is reported once on stderr); every reset of the instrument returns to it.
const GpsFeed& environment_gps_feed();

}  // namespace tamrel::sim
