// The black-box event file's lines and the remote event request's bytes.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>

#include "comlib/blackbox/event_file.hpp"
#include "comlib/files/project_lines.hpp"

namespace {

using comlib::EventMark;

// One mask type, the three measurement values written into the mark, and the exact first line
// expected for them.
struct FirstLineCase {
    std::int32_t mask;
    double values[3];
    const char16_t* expected;
};

class EventFileFirstLineTest : public ::testing::TestWithParam<FirstLineCase> {};

TEST_P(EventFileFirstLineTest, CarriesTheMaskAndItsValuesInTheFormOfItsType) {
    const FirstLineCase& c = GetParam();
    EventMark mark;
    mark.file_index = 7;
    // Five billion is beyond the 32-bit range, so every case also checks that the position is
    // written in full.
    mark.position = 5'000'000'000;
    mark.mask_type = c.mask;
    std::memcpy(mark.values, c.values, sizeof mark.values);
    EXPECT_EQ(comlib::event_file_first_line(mark, 3, u"bbr_record_0007.wpj"), std::u16string(c.expected));
}

// Types 1 to 5 and 7 write their name and three values: the first as a whole number, capped at
// 2147483647 for 1e12, and the second and third with one decimal. Types 0, 6 and 8, and -1, write
// a name with the three value fields empty.
INSTANTIATE_TEST_SUITE_P(
    MaskTypes, EventFileFirstLineTest,
    ::testing::Values(
        FirstLineCase{0, {1, 2, 3}, u"$Ver,1,Total,3,Event,bbr_record_0007.wpj,Position,5000000000,Mask,UNKNOWN,,,,\r\n"},
        FirstLineCase{1, {11.6, 2.25, -3.5},
                      u"$Ver,1,Total,3,Event,bbr_record_0007.wpj,Position,5000000000,Mask,ATSC,12,2.2,-3.5,\r\n"},
        FirstLineCase{2, {0.4, 0, 0}, u"$Ver,1,Total,3,Event,bbr_record_0007.wpj,Position,5000000000,Mask,DVB-T,0,0.0,0.0,\r\n"},
        FirstLineCase{3, {-7.9, 1, 1}, u"$Ver,1,Total,3,Event,bbr_record_0007.wpj,Position,5000000000,Mask,DVB-C,-7,1.0,1.0,\r\n"},
        FirstLineCase{4, {1, 2, 3}, u"$Ver,1,Total,3,Event,bbr_record_0007.wpj,Position,5000000000,Mask,ISDBT,1,2.0,3.0,\r\n"},
        FirstLineCase{5, {1e12, 2, 3},
                      u"$Ver,1,Total,3,Event,bbr_record_0007.wpj,Position,5000000000,Mask,DTMB,2147483647,2.0,3.0,\r\n"},
        FirstLineCase{6, {1, 2, 3}, u"$Ver,1,Total,3,Event,bbr_record_0007.wpj,Position,5000000000,Mask,TRIGGER,,,,\r\n"},
        FirstLineCase{7, {-40.25, 6.05, 0.5},
                      u"$Ver,1,Total,3,Event,bbr_record_0007.wpj,Position,5000000000,Mask,BWPOWER,-40.2,6.0,0.5,\r\n"},
        FirstLineCase{8, {1, 2, 3}, u"$Ver,1,Total,3,Event,bbr_record_0007.wpj,Position,5000000000,Mask,UNKNOWN,,,,\r\n"},
        FirstLineCase{-1, {1, 2, 3},
                      u"$Ver,1,Total,3,Event,bbr_record_0007.wpj,Position,5000000000,Mask,UNKNOWN,,,,\r\n"}));

// Only the first value is set to NaN, and for ATSC the line writes 0 in its place.
TEST(EventFileTest, AMeasurementThatIsNotANumberWritesZeroRatherThanAnythingUndefined) {
    EventMark mark;
    mark.mask_type = 1;
    mark.values[0] = std::numeric_limits<double>::quiet_NaN();
    const std::u16string line = comlib::event_file_first_line(mark, 3, u"x.wpj");
    EXPECT_NE(line.find(u",Mask,ATSC,0,0.0,0.0,"), std::u16string::npos) << std::string(line.begin(), line.end());
}

TEST(EventFileTest, AMemberLineNamesTheProjectFile) {
    EXPECT_EQ(set_member_line(u"bbr_record_0006.wpj"), u"$File,bbr_record_0006.wpj,\r\n");
}

TEST(EventFileTest, TheRemoteRequestIsReadFromItsFixedOffsets) {
    std::array<std::uint8_t, comlib::kEventRequestBytes> bytes{};
    bytes.fill(0xEE);  // the unused bytes must not leak into any field
    const std::int32_t mask = 7;
    const std::int32_t index = 42;
    const std::int64_t position = -5;
    const double values[3] = {-40.5, 1.25, 1e300};
    // The fields sit at offsets 0, 8, 16 and 24, so bytes 4 to 7 and 12 to 15 keep the 0xEE
    // filler. The values are copied in host byte order, and the test expects them to decode as
    // written.
    std::memcpy(bytes.data() + 0, &mask, 4);
    std::memcpy(bytes.data() + 8, &index, 4);
    std::memcpy(bytes.data() + 16, &position, 8);
    std::memcpy(bytes.data() + 24, values, sizeof values);
    const EventMark mark = comlib::decode_event_request(bytes);
    EXPECT_EQ(mark.mask_type, 7);
    EXPECT_EQ(mark.file_index, 42);
    EXPECT_EQ(mark.position, -5);
    EXPECT_EQ(mark.values[0], -40.5);
    EXPECT_EQ(mark.values[1], 1.25);
    EXPECT_EQ(mark.values[2], 1e300);
}

}  // namespace
