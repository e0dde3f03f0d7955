// How tamrel-remote decodes the GPS receiver's "$GPRMC" sentences the instrument forwards: what
// it prints for well-formed sentences, and which malformed ones it refuses, and why.

#include <gtest/gtest.h>

#include <string>

#include "tools/remote/nmea_decode.hpp"

namespace {

using namespace tamrel::remote;

// "$BODY*hh" with the XOR checksum of BODY.
std::string signed_sentence(const std::string& body) {
    // Each byte of the body is XORed in, so the checksum covers everything between "$" and "*" and
    // never the delimiters. XOR of bytes stays below 256, so `sum >> 4` and `sum & 0xF` each index
    // one of the sixteen upper-case digits.
    unsigned sum = 0;
    for (const char c : body) sum ^= static_cast<unsigned char>(c);
    const char* const digits = "0123456789ABCDEF";
    return "$" + body + "*" + digits[sum >> 4] + digits[sum & 0xF];
}

// A well-formed sentence lengthened with empty trailing fields to exactly `size` characters.
std::string padded_sentence(std::size_t size) {
    // Every comma lengthens the body by one character while the "*hh" suffix stays three
    // characters, so the loop stops at exactly `size`. A `size` below the unpadded length returns
    // the sentence unchanged and longer than asked.
    std::string body = "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
    while (signed_sentence(body).size() < size) body += ",";
    return signed_sentence(body);
}

// The expected fix is derived from the fields: 4807.038 N is 48 + 7.038/60 = 48.117300 degrees,
// 01131.000 E is 11 + 31/60 = 11.516667, and the date field 230394 is read day, month, year as
// 1994-03-23.
const std::string kMunich = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
const std::string kMunichFix = "1994-03-23 12:35:19 UTC lat 48.117300 lon 11.516667 speed 22.4 kn (valid)";

// A sentence of the receiver with one field replaced: the others are those of kMunich.
std::string munich_with(std::size_t index, const std::string& value) {
    // Twelve entries, index 0 being the sentence type, laid out as the Field enumerators count.
    // `index` is not checked and must be below 12.
    std::string fields[] = {"GPRMC", "123519", "A", "4807.038", "N", "01131.000", "E", "022.4", "084.4", "230394",
                            "003.1", "W"};
    fields[index] = value;
    std::string body = fields[0];
    // An empty replacement still leaves its place between two commas, so the sentence keeps twelve
    // fields. This is how "missing time" is reached rather than "missing fields".
    for (std::size_t i = 1; i < std::size(fields); ++i) body += "," + fields[i];
    return signed_sentence(body);
}

// Starts at 1 because field 0 is the sentence type, so kStatus is 2 and kDate is 9.
enum Field : std::size_t { kTime = 1, kStatus, kLat, kNorthSouth, kLon, kEastWest, kSpeed, kCourse, kDate };

TEST(RemoteNmea, DecodesWellFormedSentencesAndRefusesTheOthersWithAReason) {
    struct Case {
        const char* what;
        std::string sentence;
        // Exactly one of `decoded` and `refused` is non-empty in every case.
        std::string decoded;  // the fix as printed; empty when refused
        std::string refused;  // the reason; empty when decoded
    };
    // Some boundaries the table pins: 12.35 kn prints as 12.4, and minutes of 59.999999999 (nine
    // decimals) round up to 49.000000 and are accepted, while ten decimals or minutes of 60 are
    // refused. A checksum may be dropped whole or written in lower case, but a lone "*" or a
    // single digit is refused. Any talker such as GA is accepted, but the type must be upper-case
    // RMC. kMaxRmcSentence characters are accepted and one more is refused as too long.
    const Case cases[] = {
        // Decoded.
        {"north and east", kMunich, kMunichFix, ""},
        {"fractional seconds, mode field",
         "$GPRMC,214507.00,A,3733.9921,N,12658.67814,E,0.0,0.0,131226,,,A*6D",
         "2026-12-13 21:45:07 UTC lat 37.566535 lon 126.977969 speed 0.0 kn (valid)", ""},
        {"south and west, leap day, speed rounded",
         "$GPRMC,093000.250,A,2254.41082,S,04310.37382,W,12.35,270.0,290224,,,D*63",
         "2024-02-29 09:30:00 UTC lat -22.906847 lon -43.172897 speed 12.4 kn (valid)", ""},
        {"without date nor speed", signed_sentence("GPRMC,214507,A,3733.9921,N,12658.67814,E,,,,,"),
         "21:45:07 UTC lat 37.566535 lon 126.977969 (valid)", ""},
        {"without checksum", kMunich.substr(0, kMunich.size() - 3), kMunichFix, ""},
        {"lower-case checksum, other talker",
         "$GARMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*7b", kMunichFix, ""},
        {"extra trailing fields",
         signed_sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,A,V,,"), kMunichFix, ""},
        {"void, nothing known", "$GPRMC,,V,,,,,,,,,,N*53", "no time no position (void)", ""},
        {"void with time and position", signed_sentence("GPRMC,000001,V,0000.0000,S,00000.0000,W,,,010180,,"),
         "1980-01-01 00:00:01 UTC lat 0.000000 lon 0.000000 (void)", ""},
        {"pole, date line, leap second", signed_sentence("GPRMC,235960,A,9000.0000,N,18000.000,W,0,,311216,,"),
         "2016-12-31 23:59:60 UTC lat 90.000000 lon -180.000000 speed 0.0 kn (valid)", ""},
        {"minutes just below 60", munich_with(kLat, "4859.999999999"),
         "1994-03-23 12:35:19 UTC lat 49.000000 lon 11.516667 speed 22.4 kn (valid)", ""},
        {"longest accepted", padded_sentence(kMaxRmcSentence), kMunichFix, ""},

        // Refused: checksum.
        {"wrong checksum", kMunich.substr(0, kMunich.size() - 1) + "B", "", "bad checksum"},
        {"checksum of one digit", kMunich.substr(0, kMunich.size() - 1), "", "bad checksum"},
        {"checksum of three digits", kMunich + "0", "", "bad checksum"},
        {"checksum not hexadecimal", kMunich.substr(0, kMunich.size() - 2) + "G6", "", "bad checksum"},
        {"star without checksum", kMunich.substr(0, kMunich.size() - 2), "", "bad checksum"},
        // Refused: not a sentence of this kind, garbage.
        {"empty", "", "", "not an RMC sentence"},
        {"no dollar", kMunich.substr(1), "", "not an RMC sentence"},
        {"other sentence", signed_sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), "",
         "not an RMC sentence"},
        {"lower-case type", signed_sentence("gprmc,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"), "",
         "not an RMC sentence"},
        {"longer type", munich_with(0, "GPRMCX"), "", "not an RMC sentence"},
        {"commas only", "$,,,,,,,,,,,,,", "", "not an RMC sentence"},
        {"words", "hello, world", "", "not an RMC sentence"},
        {"control and 8-bit bytes", "$GPRMC,\x01\x02\xff", "", "not printable ASCII"},
        {"line end inside", kMunich + "\r\n", "", "not printable ASCII"},
        // Refused: too long.
        {"one character too long", padded_sentence(kMaxRmcSentence + 1), "", "too long"},
        {"very long line", "$GPRMC," + std::string(5000, '1'), "", "too long"},
        // Refused: missing fields.
        {"cut after the longitude", "$GPRMC,123519,A,4807.038,N,01131.000,E", "", "missing fields"},
        {"eleven fields", signed_sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1"), "",
         "missing fields"},
        {"valid fix without time", munich_with(kTime, ""), "", "missing time"},
        {"valid fix without position", signed_sentence("GPRMC,123519,A,,,,,022.4,084.4,230394,003.1,W"), "",
         "missing position"},
        {"latitude without hemisphere", munich_with(kNorthSouth, ""), "", "bad latitude"},
        {"longitude missing", munich_with(kLon, ""), "", "bad longitude"},
        {"status missing", munich_with(kStatus, ""), "", "bad status"},
        // Refused: fields with extra or wrong characters.
        {"status of two letters", munich_with(kStatus, "AV"), "", "bad status"},
        {"status lower case", munich_with(kStatus, "a"), "", "bad status"},
        {"time with colons", munich_with(kTime, "12:35:19"), "", "bad time"},
        {"time of seven digits", munich_with(kTime, "1235190"), "", "bad time"},
        {"time ending in a point", munich_with(kTime, "123519."), "", "bad time"},
        {"latitude with a letter", munich_with(kLat, "4807.038x"), "", "bad latitude"},
        {"latitude with a sign", munich_with(kLat, "+4807.038"), "", "bad latitude"},
        {"latitude with a blank", munich_with(kLat, " 4807.038"), "", "bad latitude"},
        {"latitude with two points", munich_with(kLat, "4807.03.8"), "", "bad latitude"},
        {"latitude of three degree digits", munich_with(kLat, "04807.038"), "", "bad latitude"},
        {"latitude of ten decimals", munich_with(kLat, "4807.0380000001"), "", "bad latitude"},
        {"hemisphere of two letters", munich_with(kNorthSouth, "NN"), "", "bad latitude"},
        {"hemisphere lower case", munich_with(kNorthSouth, "n"), "", "bad latitude"},
        {"longitude hemisphere N", munich_with(kEastWest, "N"), "", "bad longitude"},
        {"speed with its unit", munich_with(kSpeed, "22.4kn"), "", "bad speed"},
        {"speed negative", munich_with(kSpeed, "-1.0"), "", "bad speed"},
        {"date of seven digits", munich_with(kDate, "2303944"), "", "bad date"},
        // Refused: out of range.
        {"latitude minutes 60", munich_with(kLat, "4860.000"), "", "bad latitude"},
        {"latitude minutes 75", munich_with(kLat, "4875.5"), "", "bad latitude"},
        {"longitude minutes 60", munich_with(kLon, "01160.000"), "", "bad longitude"},
        {"latitude beyond the pole", munich_with(kLat, "9000.001"), "", "bad latitude"},
        {"latitude 91 degrees", munich_with(kLat, "9100.000"), "", "bad latitude"},
        {"longitude beyond 180", munich_with(kLon, "18000.001"), "", "bad longitude"},
        {"time minute 60", munich_with(kTime, "126019"), "", "bad time"},
        {"time second 61", munich_with(kTime, "123561"), "", "bad time"},
        {"time hour 24", munich_with(kTime, "240000"), "", "bad time"},
        {"date 31 February", munich_with(kDate, "310226"), "", "bad date"},
        {"date 29 February of a common year", munich_with(kDate, "290223"), "", "bad date"},
        {"date day 0", munich_with(kDate, "001226"), "", "bad date"},
        {"date month 13", munich_with(kDate, "011326"), "", "bad date"},
    };
    for (const Case& c : cases) {
        const auto fix = decode_rmc(c.sentence);
        // Whether decoding succeeded must match whether a printed fix is expected; the decoder's
        // message is streamed only to explain a failure.
        EXPECT_EQ(fix.ok(), !c.decoded.empty()) << c.what << ": " << fix.status().message();
        // describe_gps_sentence prints the decoded fix, a space and the sentence as received, or
        // the sentence followed by the refusal reason. For "wrong checksum" this gives kMunich
        // ending in "B" plus " (not decoded: bad checksum)".
        const std::string expected =
            c.decoded.empty() ? c.sentence + " (not decoded: " + c.refused + ")" : c.decoded + " " + c.sentence;
        EXPECT_EQ(describe_gps_sentence(c.sentence), expected) << c.what;
    }
}

// The fix is held in integers: south and west become negative microdegrees (-22.906847 is
// -22'906'847). The seconds fraction .250 is dropped, and 12.35 kn is held as 124 tenths, the same
// rounding as the printed 12.4.
TEST(RemoteNmea, HoldsTheFixInWholeUnits) {
    const auto fix = decode_rmc("$GPRMC,093000.250,A,2254.41082,S,04310.37382,W,12.35,270.0,290224,,,D*63");
    ASSERT_TRUE(fix) << fix.status().message();
    EXPECT_TRUE(fix->valid);
    ASSERT_TRUE(fix->time);
    EXPECT_EQ(fix->time->hour, 9);
    EXPECT_EQ(fix->time->minute, 30);
    EXPECT_EQ(fix->time->second, 0);
    ASSERT_TRUE(fix->date);
    EXPECT_EQ(fix->date->year, 2024);
    EXPECT_EQ(fix->date->month, 2);
    EXPECT_EQ(fix->date->day, 29);
    ASSERT_TRUE(fix->position);
    EXPECT_EQ(fix->position->lat_microdeg, -22'906'847);
    EXPECT_EQ(fix->position->lon_microdeg, -43'172'897);
    EXPECT_EQ(fix->speed_tenths_kn, 124U);
    EXPECT_EQ(fix.status().code(), platform::Errc::ok);
    // A bare type with no fields is refused with invalid_argument, while a decoded fix carries the
    // ok code.
    EXPECT_EQ(decode_rmc("$GPRMC").status().code(), platform::Errc::invalid_argument);
}

TEST(RemoteNmea, ASentenceCutShortIsRefusedUntilItsLastFieldBegins) {
    // Every prefix of kMunich: refused while fields are missing or the checksum is cut, the
    // whole fix once the last field (the variation's direction) has begun.
    const std::size_t last_field = kMunich.rfind(',') + 1;
    const std::size_t star = kMunich.find('*');
    // At size == last_field the prefix ends in a comma, so the twelfth field exists but is empty,
    // and it still decodes to kMunichFix. The variation's direction therefore never reaches the
    // printed fix. At star + 1 the prefix ends in "*", and at star + 2 in one hex digit; both are
    // refused like the checksum cases above. The loop stops before the full length, which the
    // table already covers.
    for (std::size_t size = 0; size < kMunich.size(); ++size) {
        const std::string prefix = kMunich.substr(0, size);
        const auto fix = decode_rmc(prefix);
        if (size < last_field || size > star) {
            EXPECT_FALSE(fix) << prefix;
        } else {
            ASSERT_TRUE(fix) << prefix << ": " << fix.status().message();
            EXPECT_EQ(format_rmc(*fix), kMunichFix) << prefix;
        }
    }
}

}  // namespace
