#pragma once
// The sentences a GPS receiver with a fix sends every second, written from a UTC time and a
// position:
//   $GPRMC,hhmmss.ss,A,ddmm.mmmm,N,dddmm.mmmm,E,speed,course,ddmmyy,,,A*HH   (recommended minimum)
//   $GPGGA,hhmmss.ss,ddmm.mmmm,N,dddmm.mmmm,E,1,08,0.9,alt,M,geoid,M,,*HH     (fix data)
// Each ends with CR LF and is at most kMaxSentenceLength characters. Minutes are rounded to four
// decimals and carry into the degrees (59.99996' is the next degree's 00.0000', never 60.0000').
// The magnetic variation is left empty; the fix is autonomous with 8 satellites and HDOP 0.9.
//
// Pure functions; any thread.

#include <chrono>
#include <string>

#include "platform/nmea/nmea_checksum.hpp"
#include "platform/nmea/utc_time.hpp"
#include "platform/status.hpp"

namespace platform::nmea {

struct Position {
    double latitude_deg = 0.0;     // -90..90, north positive
    double longitude_deg = 0.0;    // -180..180, east positive
    double altitude_m = 0.0;       // above mean sea level, -9999.9..99999.9
    double geoid_separation_m = 0.0;  // geoid above the ellipsoid, -999.9..999.9
};

// Where generated streams stand when no position is given: the Royal Observatory, Greenwich
// (51.4779 N, 0.0015 W; 46 m above sea level, geoid 45.5 m above the ellipsoid). West of the
// meridian, so the sentences show both a north and a west hemisphere.
inline constexpr Position kDefaultPosition{51.4779, -0.0015, 46.0, 45.5};

// Ground speed and course of an RMC sentence.
struct Motion {
    double speed_knots = 0.0;  // 0..999.9
    double course_deg = 0.0;   // 0 up to 360 (exclusive)
};

// ok, or invalid_argument naming the first value that is not finite or out of its range.
Status check_position(const Position& position);

// The sentences; a time or position out of range is refused with invalid_argument.
Result<std::string> rmc_sentence(const UtcTime& time, const Position& position,
                                 const Motion& motion = {});
Result<std::string> gga_sentence(const UtcTime& time, const Position& position);

// What a receiver at `position` sends in the second starting at `second`: its RMC sentence, then
// its GGA sentence.
Result<std::string> sentences_of_second(std::chrono::sys_seconds second, const Position& position);

}  // namespace platform::nmea
