// The simulated GPS receiver delivering while several threads ask the board for GPS text and the
// test's clock moves: every sentence arrives whole, in time order, each second at most once. Run
// under ThreadSanitizer for data races.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/nmea_text.hpp"
#include "platform/nmea/nmea_checksum.hpp"
#include "tamrelapi/alt_pci_qsys.hpp"
#include "tamrelapi/sim/control.hpp"
#include "tamrelapi/status.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace tamrel::test {
namespace {

using namespace std::chrono;

// "hhmmss.00" as a number of seconds of the day, for ordering.
int second_of_day(const std::string& time) {
    return std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(2, 2)) * 60 +
           std::stoi(time.substr(4, 2));
}

TEST(GpsReceiverThreads, SentencesArriveWholeAndInOrderWhileTheClockMovesAndOthersAsk) {
    sim::control::reset(api::DeviceKind::second_generation);
    ASSERT_EQ(CTamrelAPI{}.Tm2Open(0), 0U);
    const sys_seconds start = sys_days{2026y / 6 / 15} + 1h;
    constexpr int kSeconds = 400;
    sim::control::set_gps_time(start);
    unsigned first_count = 0;  // the start second is delivered before the clock moves
    ASSERT_EQ(gc_AltPciQSys.String_Recevie_From_GPS_RxCount(first_count), api::status_ok);
    ASSERT_GT(first_count, 0U);

    std::latch go(3);
    std::atomic<bool> stepped{false};
    std::thread stepper([&] {
        go.arrive_and_wait();
        for (int s = 1; s <= kSeconds; ++s) sim::control::set_gps_time(start + seconds(s));
        stepped = true;
    });
    std::atomic<int> bad_counts{0};
    std::thread asker([&] {  // delivers too, takes nothing
        go.arrive_and_wait();
        while (!stepped) {
            unsigned count = 0;
            if (gc_AltPciQSys.String_Recevie_From_GPS_RxCount(count) != api::status_ok) ++bad_counts;
        }
    });

    std::string received;
    std::array<unsigned char, 173> buffer{};
    go.arrive_and_wait();
    for (;;) {
        const bool done = stepped;  // read first: once set, the last second is due
        unsigned count = 0;
        ASSERT_EQ(gc_AltPciQSys.String_Recevie_From_GPS_RxCount(count), api::status_ok);
        const unsigned asked = std::min(count, static_cast<unsigned>(buffer.size()));
        ASSERT_EQ(gc_AltPciQSys.String_Recevie_From_GPS_Data(buffer.data(), asked), api::status_ok);
        received.append(buffer.begin(), buffer.begin() + asked);
        if (done && count == 0) break;
    }
    stepper.join();
    asker.join();
    EXPECT_EQ(bad_counts.load(), 0);

    const std::vector<std::string> sentences = sentences_of(received);
    ASSERT_GE(sentences.size(), 4U);
    ASSERT_EQ(sentences.size() % 2, 0U);
    int previous = -1;
    for (std::size_t i = 0; i < sentences.size(); i += 2) {
        const std::string& rmc = sentences[i];
        const std::string& gga = sentences[i + 1];
        ASSERT_TRUE(platform::nmea::has_valid_checksum(rmc)) << rmc;
        ASSERT_TRUE(platform::nmea::has_valid_checksum(gga)) << gga;
        ASSERT_EQ(field_of(rmc, 0), "$GPRMC");
        ASSERT_EQ(field_of(gga, 0), "$GPGGA");
        ASSERT_EQ(field_of(rmc, 1), field_of(gga, 1));
        const int second = second_of_day(field_of(rmc, 1));
        ASSERT_GT(second, previous) << rmc;
        previous = second;
    }
    EXPECT_EQ(second_of_day(field_of(sentences.front(), 1)), 3600);
    EXPECT_EQ(previous, 3600 + kSeconds);
}

}  // namespace
}  // namespace tamrel::test
