#include "platform/nmea/nmea_writer.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform::nmea {
namespace {

constexpr double kTenThousandthsPerDegree = 60.0 * 10'000.0;

Status refuse(const char* what, double value) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%g", value);
    return Status(Errc::invalid_argument,
                  std::string(what) + " " + (n > 0 ? std::string(text) : std::string("?")) +
                      " is out of range");
}

bool within(double value, double least, double most) {
    return std::isfinite(value) && value >= least && value <= most;
}

// What snprintf wrote into `text` (of `size` bytes) when it returned `n`; empty if it failed or
// did not fit, which the fixed field widths rule out.
std::string printed(const char* text, std::size_t size, int n) {
    return n > 0 && static_cast<std::size_t>(n) < size ? std::string(text, static_cast<std::size_t>(n))
                                                      : std::string();
}

// An angle as whole degrees and minutes in units of 0.0001', rounded once over the whole angle so
// a rounding up carries into the degrees; the hemisphere letter from the sign (a value that rounds
// to zero counts as north or east).
struct Angle {
    long long degrees = 0;
    long long minutes_e4 = 0;
    char hemisphere = 'N';
};

Angle split_angle(double degrees, char positive, char negative) {
    const long long units = std::llround(std::fabs(degrees) * kTenThousandthsPerDegree);
    const auto per_degree = static_cast<long long>(kTenThousandthsPerDegree);
    return {units / per_degree, units % per_degree, degrees < 0.0 && units != 0 ? negative : positive};
}

// "ddmm.mmmm,N" (latitude, 2 degree digits) or "dddmm.mmmm,E" (longitude, 3).
std::string angle_field(double degrees, int degree_digits, char positive, char negative) {
    const Angle a = split_angle(degrees, positive, negative);
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%0*lld%02lld.%04lld,%c", degree_digits, a.degrees,
                                a.minutes_e4 / 10'000, a.minutes_e4 % 10'000, a.hemisphere);
    return printed(text, sizeof text, n);
}

// A value with one decimal, rounded once ("-0.0" never: a value rounding to zero prints "0.0").
std::string tenths_field(double value) {
    const long long tenths = std::llround(value * 10.0);
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%s%lld.%lld", tenths < 0 ? "-" : "",
                                std::llabs(tenths) / 10, std::llabs(tenths) % 10);
    return printed(text, sizeof text, n);
}

// "hhmmss.ss".
std::string time_field(const UtcTime& t) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%02d%02d%02d.%02d", t.hour, t.minute, t.second,
                                t.centisecond);
    return printed(text, sizeof text, n);
}

// "ddmmyy".
std::string date_field(const UtcTime& t) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%02d%02d%02d", t.day, t.month, t.year % 100);
    return printed(text, sizeof text, n);
}

// The body made a sentence, refused if it came out longer than a sentence may be (which the
// range checks rule out).
Result<std::string> finish(const std::string& body) {
    std::string sentence = complete_sentence(body);
    if (sentence.size() > kMaxSentenceLength) {
        return Status(Errc::invalid_argument, "sentence longer than 82 characters: " + body);
    }
    return sentence;
}

Status check_inputs(const UtcTime& time, const Position& position) {
    if (Status refused = check_utc_time(time); !refused) return refused;
    return check_position(position);
}

}  // namespace

Status check_position(const Position& p) {
    if (!within(p.latitude_deg, -90.0, 90.0)) return refuse("latitude", p.latitude_deg);
    if (!within(p.longitude_deg, -180.0, 180.0)) return refuse("longitude", p.longitude_deg);
    if (!within(p.altitude_m, -9999.9, 99999.9)) return refuse("altitude", p.altitude_m);
    if (!within(p.geoid_separation_m, -999.9, 999.9)) {
        return refuse("geoid separation", p.geoid_separation_m);
    }
    return {};
}

Result<std::string> rmc_sentence(const UtcTime& time, const Position& position, const Motion& motion) {
    if (Status refused = check_inputs(time, position); !refused) return refused;
    if (!within(motion.speed_knots, 0.0, 999.9)) return refuse("speed", motion.speed_knots);
    if (!std::isfinite(motion.course_deg) || motion.course_deg < 0.0 || motion.course_deg >= 360.0) {
        return refuse("course", motion.course_deg);
    }
    // A course that rounds up to 360.0 is 0.0.
    const double course = static_cast<double>(std::llround(motion.course_deg * 10.0) % 3600) / 10.0;
    return finish("GPRMC," + time_field(time) + ",A," +
                  angle_field(position.latitude_deg, 2, 'N', 'S') + "," +
                  angle_field(position.longitude_deg, 3, 'E', 'W') + "," +
                  tenths_field(motion.speed_knots) + "," + tenths_field(course) + "," +
                  date_field(time) + ",,,A");
}

Result<std::string> gga_sentence(const UtcTime& time, const Position& position) {
    if (Status refused = check_inputs(time, position); !refused) return refused;
    return finish("GPGGA," + time_field(time) + "," +
                  angle_field(position.latitude_deg, 2, 'N', 'S') + "," +
                  angle_field(position.longitude_deg, 3, 'E', 'W') + ",1,08,0.9," +
                  tenths_field(position.altitude_m) + ",M," +
                  tenths_field(position.geoid_separation_m) + ",M,,");
}

Result<std::string> sentences_of_second(std::chrono::sys_seconds second, const Position& position) {
    const UtcTime time = utc_time_of(second);
    auto rmc = rmc_sentence(time, position);
    if (!rmc) return rmc.status();
    auto gga = gga_sentence(time, position);
    if (!gga) return gga.status();
    return *rmc + *gga;
}

}  // namespace platform::nmea
