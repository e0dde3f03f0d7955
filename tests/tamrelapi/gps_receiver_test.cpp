// The GPS receiver of the simulated second-generation board: what reaches the board's GPS text
// when the session asks for it. Generated sentences by default, nothing when off, a log replayed
// from a file; a clock a test steps, so no test waits for wall-clock seconds.

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "gps_files.hpp"
#include "platform/nmea/utc_time.hpp"
#include "sim_fixture.hpp"
#include "tamrelapi/alt_pci_qsys.hpp"
#include "tests/support/nmea_check.hpp"

namespace tamrel::test {
namespace {

using namespace std::chrono;
using api::DeviceKind;
using sim::GpsSource;

// 2026-06-15 08:30:15.25 UTC, in the second kSecond.
const system_clock::time_point kT = sys_days{2026y / 6 / 15} + 8h + 30min + 15s + 250ms;
// The stepped clock's first sentences carry this whole second; the 250 ms part of kT is dropped.
const sys_seconds kSecond = floor<seconds>(kT);

// The stamps ("hhmmss.00 ddmmyy") of `count` seconds from kSecond + `first`.
std::vector<std::string> seconds_after(int first, int count) {
    // first may be negative, giving stamps from before kSecond; the result holds count consecutive
    // seconds.
    return stamps_from(kSecond + seconds(first), count);
}

// The exact RMC and GGA lines the generator gives for kT's second, checksum and CR LF included.
// Their stamp ends in .00, not in kT's fraction.
constexpr std::string_view kRmcAtT =
    "$GPRMC,083015.00,A,5128.6740,N,00000.0900,W,0.0,0.0,150626,,,A*47\r\n";
constexpr std::string_view kGgaAtT =
    "$GPGGA,083015.00,5128.6740,N,00000.0900,W,1,08,0.9,46.0,M,45.5,M,,*44\r\n";

// Each test starts with a freshly opened second-generation board whose receiver uses its default,
// generated source.
class GpsReceiver : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        open_fresh(DeviceKind::second_generation);
    }

    // Everything the board holds, as the session takes it: the count, then the bytes.
    std::string receive() {
        // The string is sized from the count call and the data call is asked for exactly that many
        // bytes, so the result holds what the count reported.
        unsigned count = 0;
        EXPECT_EQ(gc_AltPciQSys.String_Recevie_From_GPS_RxCount(count), api::status_ok);
        std::string bytes(count, '\0');
        EXPECT_EQ(gc_AltPciQSys.String_Recevie_From_GPS_Data(
                      reinterpret_cast<unsigned char*>(bytes.data()), count),
                  api::status_ok);
        return bytes;
    }
};

TEST_F(GpsReceiver, ADefaultBoardHoldsTheCurrentSecondsSentencesWhenFirstAsked) {
    EXPECT_EQ(sim::control::gps_source(), GpsSource::generated());
    // Here the board follows the system clock, so the first stamp may come from either side of a
    // second boundary.
    const auto before = floor<seconds>(system_clock::now());
    unsigned count = 0;
    ASSERT_EQ(gc_AltPciQSys.String_Recevie_From_GPS_RxCount(count), api::status_ok);
    EXPECT_GT(count, 0U);
    const std::string text = receive();  // what the count promised, and any later second
    const auto after = floor<seconds>(system_clock::now());

    // RMC and GGA from the second the count was asked in, by the system clock, on.
    const std::vector<std::string> stamps = stamps_of(text);
    ASSERT_GE(stamps.size(), 1U) << text;
    // Either whole second taken from the wall clock around the calls is accepted, so a boundary
    // passing between the two reads cannot fail the test.
    EXPECT_TRUE(stamps[0] == stamps_from(before, 1)[0] || stamps[0] == stamps_from(after, 1)[0])
        << stamps[0];
}

TEST_F(GpsReceiver, EachWholeSecondOfASteppedClockAddsItsRmcAndGgaOnce) {
    // Setting the clock to kT brings kT's second onto the board in full: its RMC, then its GGA.
    sim::control::set_gps_time(kT);
    EXPECT_EQ(receive(), std::string(kRmcAtT) + std::string(kGgaAtT));

    // 1.5 s later falls in the next whole second, which adds only that second's stamp.
    sim::control::set_gps_time(kT + 1500ms);
    EXPECT_EQ(stamps_of(receive()), seconds_after(1, 1));
    sim::control::set_gps_time(kT + 1700ms);  // the same second: nothing new
    EXPECT_EQ(receive(), "");

    // Stepping from 1.7 s to 4 s makes seconds 2, 3 and 4 due, so three stamps arrive and none
    // repeats.
    sim::control::set_gps_time(kT + 4s);
    EXPECT_EQ(stamps_of(receive()), seconds_after(2, 3));
}

TEST_F(GpsReceiver, TheDataCallDeliversToo) {
    sim::control::set_gps_time(kT);
    std::array<unsigned char, 256> buffer{};
    // The data call alone also delivers kT's sentences. Asking it for 10 bytes takes the first 10
    // and leaves the rest of both sentences waiting.
    ASSERT_EQ(gc_AltPciQSys.String_Recevie_From_GPS_Data(buffer.data(), 10), api::status_ok);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 10), "$GPRMC,083");
    EXPECT_EQ(sim::control::gps_text_waiting(), kRmcAtT.size() + kGgaAtT.size() - 10);
}

TEST_F(GpsReceiver, ALongIdleSpellCatchesUpWithTheLatestTenSecondsOnly) {
    sim::control::set_gps_time(kT);
    (void)receive();
    sim::control::set_gps_time(kT + 100s);
    // After 100 idle seconds only the latest ten are produced: seconds_after(91, 10) covers
    // seconds 91 to 100, and the next step adds just 101.
    EXPECT_EQ(stamps_of(receive()), seconds_after(91, 10));
    sim::control::set_gps_time(kT + 101s);
    EXPECT_EQ(stamps_of(receive()), seconds_after(101, 1));
}

TEST_F(GpsReceiver, AClockThatWentBackStartsOverAtItsCurrentSecond) {
    sim::control::set_gps_time(kT);
    (void)receive();
    sim::control::set_gps_time(kT - 60s);
    // A clock moved back 60 s yields that one earlier second rather than nothing. Stepping on two
    // seconds then adds -59 and -58.
    EXPECT_EQ(stamps_of(receive()), seconds_after(-60, 1));
    sim::control::set_gps_time(kT - 58s);
    EXPECT_EQ(stamps_of(receive()), seconds_after(-59, 2));
}

TEST_F(GpsReceiver, OffSendsNothingAndFedBytesArriveExactly) {
    ASSERT_TRUE(sim::control::set_gps_source(GpsSource::off()).ok());
    EXPECT_EQ(sim::control::gps_source(), GpsSource::off());
    // With the source off, neither a stepped clock nor an unset clock adds text, yet bytes fed
    // through the control hook arrive unchanged.
    for (const auto when : {kT, kT + 1s, kT + 30s}) {
        sim::control::set_gps_time(when);
        EXPECT_EQ(receive(), "");
    }
    sim::control::set_gps_time(std::nullopt);
    EXPECT_EQ(receive(), "");
    sim::control::feed_gps_text("$GPTXT,exact*00\r\n");
    EXPECT_EQ(receive(), "$GPTXT,exact*00\r\n");
}

TEST_F(GpsReceiver, ALogReplaysUpToTheNextRmcEachSecondAndGoesRound) {
    GpsFiles files;
    ASSERT_TRUE(files.ready());
    // Lines ending with CR LF, LF or nothing; a blank line; an RMC of another talker.
    const std::string path = files.write("drive.nmea",
                                         "$GPGSV,1,1,00*79\r\n"
                                         "\r\n"
                                         "$GPRMC,first\n"
                                         "$GPGGA,second\n"
                                         "$GNRMC,second\n"
                                         "$GPGSA,tail");
    sim::control::set_gps_time(kT);
    ASSERT_TRUE(sim::control::set_gps_source(GpsSource::file(path)).ok());
    EXPECT_EQ(sim::control::gps_source(), GpsSource::file(path));

    // Each released line ends in CR LF whatever ending it had in the file, and the blank line is
    // not sent. The second second ends at the GNRMC line, so an RMC of any talker ends a second.
    const std::string round_start = "$GPGSV,1,1,00*79\r\n$GPRMC,first\r\n";
    const std::string middle = "$GPGGA,second\r\n$GNRMC,second\r\n";
    EXPECT_EQ(receive(), round_start);
    sim::control::set_gps_time(kT + 1s);
    EXPECT_EQ(receive(), middle);
    sim::control::set_gps_time(kT + 3s);  // two seconds: round the end, then the middle again
    // The last line, unterminated in the file, also gets CR LF and goes out just before the
    // round's start, since lines after the last RMC travel with the first.
    EXPECT_EQ(receive(), "$GPGSA,tail\r\n" + round_start + middle);

    // Choosing the log again starts it over, at once.
    ASSERT_TRUE(sim::control::set_gps_source(GpsSource::file(path)).ok());
    EXPECT_EQ(receive(), round_start);
}

TEST_F(GpsReceiver, ALogWithoutRmcLinesReleasesOneRoundPerSecond) {
    GpsFiles files;
    ASSERT_TRUE(files.ready());
    const std::string path = files.write("gga-only.nmea", "$GPGGA,a\n$GPGGA,b\n");
    sim::control::set_gps_time(kT);
    ASSERT_TRUE(sim::control::set_gps_source(GpsSource::file(path)).ok());
    // No RMC line ends a second, so each second releases the whole log and two seconds give two
    // rounds.
    EXPECT_EQ(receive(), "$GPGGA,a\r\n$GPGGA,b\r\n");
    sim::control::set_gps_time(kT + 2s);
    EXPECT_EQ(receive(), "$GPGGA,a\r\n$GPGGA,b\r\n$GPGGA,a\r\n$GPGGA,b\r\n");
}

TEST_F(GpsReceiver, ALogThatCannotBeReadIsRefusedAndTheSourceStays) {
    GpsFiles files;
    ASSERT_TRUE(files.ready());
    // A missing file, an empty one and one of line breaks only are all refused with the path in
    // the message, and the source stays generated.
    const std::vector<std::string> unreadable = {files.missing(), files.write("empty.nmea", ""),
                                                 files.write("blank.nmea", "\r\n\n\n")};
    for (const std::string& path : unreadable) {
        const platform::Status status = sim::control::set_gps_source(GpsSource::file(path));
        EXPECT_FALSE(status.ok()) << path;
        EXPECT_NE(status.message().find(path), std::string::npos) << status.message();
        EXPECT_EQ(sim::control::gps_source(), GpsSource::generated()) << path;
    }
}

TEST_F(GpsReceiver, AResetReturnsToTheDefaultSourceAndTheSystemClock) {
    ASSERT_TRUE(sim::control::set_gps_source(GpsSource::off()).ok());
    // The source is turned off and the clock set long in the past first, so the check passes only
    // if the reset undoes both.
    const system_clock::time_point long_ago = sys_days{2001y / 1 / 1};
    sim::control::set_gps_time(long_ago);
    open_fresh(DeviceKind::second_generation);
    EXPECT_EQ(sim::control::gps_source(), GpsSource::generated());
    const int year_now = platform::nmea::utc_time_of(system_clock::now()).year;
    const std::vector<std::string> stamps = stamps_of(receive());
    ASSERT_GE(stamps.size(), 1U);
    // A stamp is hhmmss.00, a space, then ddmmyy, so the date starts at offset 10 and its last two
    // digits are the year.
    const std::string date = stamps[0].substr(10);
    ASSERT_EQ(date.size(), 6U);
    const int year = std::stoi(date.substr(4));
    // Accepting the next year too keeps a year turning over between the two reads from failing the
    // test.
    EXPECT_TRUE(year == year_now % 100 || year == (year_now + 1) % 100) << date;
}

}  // namespace
}  // namespace tamrel::test
