/*
 * Turns a GPS choice, such as the TAMREL_SIM_GPS setting, into a ready feed, reading a file
 * source's log up front. A log that fails to load is reported once and replaced by an off feed, so
 * the receiver never holds a file source without its log.
 */
#include "tamrelapi/sim/gps_source.hpp"

#include <cstdlib>
#include <iostream>

namespace tamrel::sim {
namespace {

constexpr const char* kGpsVariable = "TAMREL_SIM_GPS";

}  // namespace

std::string describe(const GpsSource& source) {
    switch (source.kind) {
        case GpsSource::Kind::off: return "off";
        case GpsSource::Kind::generated: return "generated";
        case GpsSource::Kind::file: return "file " + source.path;
    }
    // A kind value outside the enumerators is described as off.
    return "off";
}

platform::Result<GpsFeed> make_gps_feed(const GpsSource& source) {
    // Only a file source needs a log, so the other kinds carry a null one.
    if (source.kind != GpsSource::Kind::file) return GpsFeed{source, nullptr};
    auto log = load_gps_log(source.path);
    if (!log) return log.status();
    return GpsFeed{source, std::move(*log)};
}

GpsSource parse_gps_setting(std::string_view value) {
    if (value.empty()) return GpsSource::generated();
    if (value == "off") return GpsSource::off();
    return GpsSource::file(std::string(value));
}

GpsFeed gps_feed_from_setting(std::string_view value, std::ostream& report) {
    auto feed = make_gps_feed(parse_gps_setting(value));
    if (feed) return std::move(*feed);
    report << kGpsVariable << ": " << feed.status().message()
           << "; the simulated board receives no GPS text\n";
    report.flush();
    return GpsFeed{GpsSource::off(), nullptr};
}

const GpsFeed& environment_gps_feed() {
    // A function-local static is initialised once, even under concurrent first calls, so later
    // changes to the variable are never seen.
    static const GpsFeed feed = [] {
        const char* value = std::getenv(kGpsVariable);
        return gps_feed_from_setting(value == nullptr ? "" : value, std::cerr);
    }();
    return feed;
}

}  // namespace tamrel::sim
