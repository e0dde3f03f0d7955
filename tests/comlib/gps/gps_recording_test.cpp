// GPS sentences in recordings: a first-generation instrument reading a receiver on a
// pseudo-terminal, and a second-generation one reading the simulated board's GPS text. Each
// gain line of the project file is followed by the newest "$GPRMC" sentence, and the host hears
// each one (packet 14, kind 142).

#include <atomic>
#include <thread>

#include "platform/text/format.hpp"
#include "tests/comlib/record_fixture.hpp"
#include "tests/platform/serial/pseudo_terminal.hpp"

namespace {

using namespace std::chrono_literals;
using tamrel::api::DeviceKind;
namespace control = tamrel::sim::control;

class GpsRecordingTest : public RecordTest {
protected:
    // Records `seconds` seconds in real time and returns the project file's lines.
    std::vector<std::u16string> record(bool second, unsigned seconds) {
        EXPECT_TRUE(control::set_capture_pacing(tamrel::api::CapturePacing{false, 1.0}).ok());
        run(u"capturestoptype 1");
        run(platform::format(u"capturetime %u", seconds));
        run(second ? u"t2record 1" : u"record 1");
        EXPECT_TRUE(wait_packet(TM_CMD_RECORD_NOTICE, TM_RW_TIME_LIMIT_REACHED, 60s).has_value());
        const std::u16string project = comlib::parts_of(*session_).drives.capture_project_path();
        run(second ? u"t2record 0" : u"record 0");
        return read_lines(posix(project));
    }

    // The "$GPRMC" lines of a project file, each checked to follow a gain line directly.
    static std::vector<std::u16string> sentences_after_gain_lines(const std::vector<std::u16string>& lines) {
        std::vector<std::u16string> sentences;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (!lines[i].starts_with(u"$GPRMC")) continue;
            EXPECT_TRUE(lines[i - 1].starts_with(u"$GAIN,")) << "a sentence not after a gain line: line " << i;
            sentences.push_back(lines[i]);
        }
        return sentences;
    }

    // The UTC time field (hhmmss.ss) of each sentence, checked to advance.
    static void expect_time_advances(const std::vector<std::u16string>& sentences) {
        for (std::size_t i = 1; i < sentences.size(); ++i) {
            EXPECT_LT(sentences[i - 1].substr(7, 9), sentences[i].substr(7, 9))
                << platform::to_utf8(sentences[i - 1]) << " then " << platform::to_utf8(sentences[i]);
        }
    }
};

TEST_F(GpsRecordingTest, AFirstGenerationRecordingTakesTheNewestSentenceOfItsReceiverEachSecond) {
    serial_test::PseudoTerminal receiver;
    ASSERT_TRUE(receiver.ready());
    platform::set_serial_device_path("COM5", receiver.slave_path());
    ASSERT_NO_FATAL_FAILURE(open_connected(DeviceKind::first_generation));
    EXPECT_TRUE(window_.wait_for_text(u"COM5 GPS Open Ok", 0ms));

    // Before the recording: sentences arrive and are dropped (no capture accepts them).
    const std::string stale = "$GPRMC,000000.00,A,3733.9921,N,12658.6781,E,0.0,0.0,131226,,,A*00\r\n";
    ASSERT_TRUE(receiver.write_all(std::vector<std::uint8_t>(stale.begin(), stale.end())));
    // The receiver sends a sentence every 100 ms, its time a tenth of a second on each time.
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (unsigned tenth = 1; !done.load(); ++tenth) {
            const std::string sentence = "$GPRMC,12" + std::to_string(1000 + tenth / 600).substr(2) +
                                         std::to_string(100 + (tenth / 10) % 60).substr(1) + "." +
                                         std::to_string(tenth % 10) + "0,A,3733.9921,N,12658.6781,E,0.0,0.0,131226,,,A*00\r\n";
            (void)receiver.write_all(std::vector<std::uint8_t>(sentence.begin(), sentence.end()));
            std::this_thread::sleep_for(100ms);  // the receiver's own pace
        }
    });
    const std::vector<std::u16string> lines = record(false, 3);
    done.store(true);
    sender.join();

    EXPECT_EQ(count_prefixed(lines, u"$GAIN,"), 3U);
    const std::vector<std::u16string> sentences = sentences_after_gain_lines(lines);
    EXPECT_EQ(sentences.size(), 3U);
    expect_time_advances(sentences);
    for (const std::u16string& sentence : sentences) EXPECT_FALSE(sentence.starts_with(u"$GPRMC,000000")) << "a sentence from before the start";
    EXPECT_EQ(count_packets(TM_CMD_GPS_CHANNEL, TM_RW_GPS_LINE), 3U);
}

TEST_F(GpsRecordingTest, ASecondGenerationRecordingTakesTheSimulatedBoardsSentences) {
    ASSERT_NO_FATAL_FAILURE(open_connected(DeviceKind::second_generation, true));
    EXPECT_TRUE(window_.wait_for_text(u"Tamrel2 GPS Open Ok", 0ms));
    const std::vector<std::u16string> lines = record(true, 4);
    EXPECT_EQ(count_prefixed(lines, u"$GAIN,"), 4U);
    const std::vector<std::u16string> sentences = sentences_after_gain_lines(lines);
    // The board sends a sentence a second and the thread polls it: the first second may pass
    // before one arrives; from then on every second has one, and the board's time advances.
    EXPECT_GE(sentences.size(), 3U);
    std::vector<std::u16string> distinct;
    for (const std::u16string& s : sentences) {
        if (distinct.empty() || distinct.back() != s) distinct.push_back(s);
    }
    EXPECT_GE(distinct.size(), 2U);
    expect_time_advances(distinct);
}

TEST_F(GpsRecordingTest, ASecondBoardGpsOpenStartsNoSecondThread) {
    ASSERT_NO_FATAL_FAILURE(open_connected(DeviceKind::second_generation, true));
    EXPECT_TRUE(window_.wait_for_text(u"Tamrel2 GPS Open Ok", 0ms));
    ASSERT_TRUE(comlib::parts_of(*session_).gps.board_thread_running());
    EXPECT_EQ(session_->Tm2GPSOpen(), 0);  // the thread of the first open goes on
    EXPECT_TRUE(comlib::parts_of(*session_).gps.board_thread_running());
}

TEST_F(GpsRecordingTest, ABoardThatReceivedNothingStartsNoThread) {
    ASSERT_NO_FATAL_FAILURE(open_connected(DeviceKind::second_generation, false));
    EXPECT_TRUE(window_.wait_for_text(u"Tamrel2 GPS Open Fail", 0ms));
    EXPECT_FALSE(comlib::parts_of(*session_).gps.board_thread_running());
    EXPECT_EQ(session_->Tm2GPSOpen(), 1);
    EXPECT_FALSE(comlib::parts_of(*session_).gps.board_thread_running());
}

}  // namespace
