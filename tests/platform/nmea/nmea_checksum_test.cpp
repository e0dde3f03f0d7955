// The checksum of a sentence, and the check of a whole sentence's checksum. The expected
// checksums were worked out by hand (XOR of the body's characters), two of them on sentences
// widely quoted as examples of the format.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/nmea/nmea_checksum.hpp"

namespace {

using namespace platform::nmea;

struct ChecksumCase {
    std::string_view body;
    std::uint8_t sum;
    std::string_view sentence;  // what complete_sentence makes of the body
};

TEST(NmeaChecksum, IsTheXorOfTheBodyAsTwoUpperCaseHexDigits) {
    const std::vector<ChecksumCase> cases = {
        {"", 0x00, "$*00\r\n"},
        {"A", 0x41, "$A*41\r\n"},
        {"GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", 0x47,
         "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"},
        {"GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", 0x6A,
         "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"},
        {"GPRMC,083015.50,A,5128.6740,N,00000.0900,W,0.0,0.0,150626,,,A", 0x42,
         "$GPRMC,083015.50,A,5128.6740,N,00000.0900,W,0.0,0.0,150626,,,A*42\r\n"},
    };
    for (const ChecksumCase& c : cases) {
        EXPECT_EQ(checksum(c.body), c.sum) << c.body;
        EXPECT_EQ(complete_sentence(c.body), c.sentence) << c.body;
        EXPECT_TRUE(has_valid_checksum(c.sentence)) << c.sentence;
    }
}

struct ValidityCase {
    std::string_view sentence;
    bool valid;
};

TEST(NmeaChecksum, ASentenceIsValidOnlyWithItsOwnChecksumInUpperCase) {
    const std::vector<ValidityCase> cases = {
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", true},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n", true},
        {"$A*41", true},
        {"$*00", true},
        {"$A*4", false},             // one digit
        {"$A*411", false},           // three digits
        {"$A*42", false},            // wrong sum
        {"$B*41", false},            // body changed
        {"$J*4a", false},            // 'J' is 0x4A: lower-case digits are refused
        {"$J*4A", true},
        {"A*41", false},             // no '$'
        {"$A41", false},             // no '*'
        {"$A*41\n", false},          // LF alone
        {"$A*41\r\n\r\n", false},    // more after the line end
        {"$A*41 ", false},
        {"$A$A*00", false},          // a second '$' in the body
        {"$A*B*41", false},          // a '*' in the body
        {"", false},
        {"$", false},
    };
    for (const ValidityCase& c : cases) {
        EXPECT_EQ(has_valid_checksum(c.sentence), c.valid) << c.sentence;
    }
}

}  // namespace
