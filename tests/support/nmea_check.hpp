#pragma once
// Checking a stream tamrel-nmea wrote: whole CR LF-terminated sentences, RMC then GGA for each
// second, valid checksums, one position throughout. stamps_of() gives each second's RMC time and
// date ("hhmmss.ss ddmmyy"), so a test compares them with the seconds it expects.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/nmea/nmea_checksum.hpp"
#include "platform/nmea/utc_time.hpp"
#include "tests/support/nmea_text.hpp"

namespace tamrel::test {

// The RMC stamps of `text`, one per second; a failed expectation for anything malformed.
inline std::vector<std::string> stamps_of(std::string_view text) {
    std::vector<std::string> stamps;
    const std::vector<std::string> sentences = sentences_of(text);
    for (const std::string& sentence : sentences) {
        EXPECT_TRUE(sentence.ends_with("\r\n")) << "a sentence without CR LF: " << sentence;
    }
    EXPECT_EQ(sentences.size() % 2, 0U);
    for (std::size_t i = 0; i + 1 < sentences.size(); i += 2) {
        const std::string& rmc = sentences[i];
        const std::string& gga = sentences[i + 1];
        EXPECT_TRUE(platform::nmea::has_valid_checksum(rmc)) << rmc;
        EXPECT_TRUE(platform::nmea::has_valid_checksum(gga)) << gga;
        EXPECT_EQ(field_of(rmc, 0), "$GPRMC") << rmc;
        EXPECT_EQ(field_of(gga, 0), "$GPGGA") << gga;
        EXPECT_EQ(field_of(rmc, 1), field_of(gga, 1)) << rmc << gga;
        EXPECT_EQ(field_of(rmc, 3) + field_of(rmc, 4) + field_of(rmc, 5) + field_of(rmc, 6),
                  field_of(gga, 2) + field_of(gga, 3) + field_of(gga, 4) + field_of(gga, 5));
        stamps.push_back(field_of(rmc, 1) + " " + field_of(rmc, 9));
    }
    return stamps;
}

// The stamps of `count` consecutive seconds from `first`.
inline std::vector<std::string> stamps_from(std::chrono::sys_seconds first, int count) {
    std::vector<std::string> stamps;
    for (int i = 0; i < count; ++i) {
        const platform::nmea::UtcTime t = platform::nmea::utc_time_of(first + std::chrono::seconds(i));
        char text[32];
        std::snprintf(text, sizeof text, "%02d%02d%02d.00 %02d%02d%02d", t.hour, t.minute, t.second,
                      t.day, t.month, t.year % 100);
        stamps.emplace_back(text);
    }
    return stamps;
}

}  // namespace tamrel::test
