// The GPS receiver on its own: the parser's cuts, the sentence store, the accumulator, the baud
// table, and the serial port opened, read, closed and opened again on a pseudo-terminal.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "comlib/core/gps_sentences.hpp"
#include "comlib/gps/gps_text_parser.hpp"
#include "comlib/gps/srl_comm.hpp"
#include "platform/text/utf.hpp"
#include "tests/platform/serial/pseudo_terminal.hpp"
#include "tests/support/eventually.hpp"

namespace {

using namespace std::chrono_literals;

// These are complete sentences with line ends. The two RMC sentences differ only in their time
// field and check field, and the GGA is a sentence the parser must not queue.
const std::string kRmc1 = "$GPRMC,120000.00,A,3733.9921,N,12658.6781,E,0.0,0.0,131226,,,A*6B\r\n";
const std::string kRmc2 = "$GPRMC,120001.00,A,3733.9921,N,12658.6781,E,0.0,0.0,131226,,,A*6A\r\n";
const std::string kGga = "$GPGGA,120001.00,3733.9921,N,12658.6781,E,1,08,0.9,38.0,M,18.0,M,,*5C\r\n";

std::u16string u16(const std::string& text) { return platform::from_utf8(text); }

// Each case feeds its texts one after another to a fresh parser. It collects what the callback
// receives and checks what is carried at the end.
TEST(GpsTextParser, KeepsRmcSentencesAndCarriesTheUnfinishedOne) {
    struct Case {
        const char* what;
        std::vector<std::string> texts;      // handed in one after another
        std::vector<std::string> sentences;  // what the parser queued, in order
        std::string pending;                 // what it carries at the end
    };
    // At 3000 characters, this noise exceeds what the parser carries, so such a carry is emptied
    // rather than kept.
    const std::string long_noise(3'000, 'x');
    const Case cases[] = {
        {"two RMC and a GGA in one text", {kRmc1 + kRmc2 + kGga}, {kRmc1, kRmc2}, ""},
        {"an RMC split across texts", {kRmc1.substr(0, 20), kRmc1.substr(20)}, {kRmc1}, ""},
        {"split just before its line end", {kRmc1.substr(0, kRmc1.size() - 2), "\r\n"}, {kRmc1}, ""},
        {"text before the first $ is dropped", {"noise" + kRmc1}, {kRmc1}, ""},
        {"an unfinished RMC is replaced by the next sentence", {kRmc1.substr(0, 30), kGga}, {}, ""},
        {"an unfinished GGA waits", {kGga.substr(0, 25)}, {}, kGga.substr(0, 25)},
        {"an RMC without its line end waits", {kRmc2.substr(0, 40)}, {}, kRmc2.substr(0, 40)},
        {"noise without $ or line end is capped", {"$" + long_noise}, {}, ""},
        {"noise after a sentence is carried only while short", {kRmc1 + "$" + long_noise.substr(0, 10)}, {kRmc1},
         "$" + long_noise.substr(0, 10)},
        {"GPRMC anywhere in a piece counts", {"$XXGPRMC,1\r\n"}, {"$XXGPRMC,1\r\n"}, ""},
        {"nothing", {""}, {}, ""},
    };
    for (const Case& c : cases) {
        comlib::GpsTextParser parser;
        std::vector<std::string> got;
        for (const std::string& text : c.texts) {
            parser.parse(u16(text), [&](std::u16string sentence) { got.push_back(platform::to_utf8(sentence)); });
        }
        EXPECT_EQ(got, c.sentences) << c.what;
        EXPECT_EQ(platform::to_utf8(parser.pending()), c.pending) << c.what;
        // In every case the carry stays within kMaxPending.
        EXPECT_LE(parser.pending().size(), comlib::GpsTextParser::kMaxPending) << c.what;
    }
}

// take_newest hands over the last sentence appended and empties the queue. Turning acceptance off
// and then on drops the queue, while turning it on again while on keeps it.
TEST(GpsSentences, TakeNewestEmptiesAndAStartDropsWhatCameBefore) {
    comlib::GpsSentences store;
    std::u16string taken = u"before";
    EXPECT_FALSE(store.take_newest(taken));
    EXPECT_EQ(taken, u"before");  // nothing queued: left as it was
    store.set_accept(true);
    store.append(u"one");
    store.append(u"two");
    EXPECT_TRUE(store.take_newest(taken));
    EXPECT_EQ(taken, u"two");
    EXPECT_EQ(store.size(), 0U);
    // Left over from a capture, then a new capture starts: the old sentence is gone.
    store.append(u"old");
    store.set_accept(false);
    store.set_accept(true);
    EXPECT_FALSE(store.take_newest(taken));
    // Accepting again while accepting keeps the queue.
    store.append(u"kept");
    store.set_accept(true);
    EXPECT_EQ(store.size(), 1U);
    for (int i = 0; i < 100; ++i) store.append(u"x");
    // One kept sentence plus 100 more exceeds kLimit, so the size stops at the limit.
    EXPECT_EQ(store.size(), comlib::GpsSentences::kLimit);
}

// Bytes that arrive before the store accepts are dropped, whole or partial, and no text is carried
// into the capture.
TEST(GpsReceiver, BytesAreParsedOnlyWhileACaptureAccepts) {
    comlib::GpsSentences store;
    CSRL_Comm receiver(store);
    auto feed = [&](const std::string& bytes) {
        receiver.take_bytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    };
    feed(kRmc1);
    feed(kRmc2.substr(0, 20));
    EXPECT_EQ(store.size(), 0U);
    EXPECT_TRUE(receiver.pending_text().empty());  // discarded, not kept for later
    store.set_accept(true);
    // Once accepting, an RMC split over two feeds completes, the GGA after it is dropped, and the
    // newest sentence is kRmc2.
    feed(kRmc2.substr(0, 20));
    feed(kRmc2.substr(20) + kGga);
    std::u16string taken;
    ASSERT_TRUE(store.take_newest(taken));
    EXPECT_EQ(platform::to_utf8(taken), kRmc2);
    // A zero byte ends the text.
    feed(kRmc1.substr(0, 10) + std::string(1, '\0') + kRmc1.substr(10));
    // Everything after the zero byte is ignored, so the split RMC never completes and nothing is
    // queued.
    EXPECT_EQ(store.size(), 0U);
    // More than the accumulator holds is cut, never written beyond it.
    feed(std::string(CSRL_Comm::kAccumulatorBytes + 10, 'y'));
    // Bytes past kAccumulatorBytes are cut, and the all-"y" text queues nothing.
    EXPECT_EQ(store.size(), 0U);
}

// Matching is exact and case-sensitive: an unknown number, an empty text or a lowercase name gives
// no rate. The 28800 and 33600 entries both select 38400.
TEST(GpsReceiver, TheBaudTableSelectsTheRates) {
    struct Case {
        std::u16string text;
        std::optional<unsigned> rate;
    };
    const Case cases[] = {{u"300", 300},           {u"9600", 9600},         {u"19200", 19200},
                          {u"28800", 38400},       {u"33600", 38400},       {u"38400", 38400},
                          {u"115200", 115200},     {u"256000", 256000},     {u"PCI_9600", 1075},
                          {u"PCI_19200", 2212},    {u"PCI_38400", 4300},    {u"PCI_57600", 6450},
                          {u"PCI_500K", 56000},    {u"9601", std::nullopt}, {u"", std::nullopt},
                          {u"pci_500k", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(CSRL_Comm::rate_of(c.text), c.rate) << platform::to_utf8(c.text);
}

// Opening a missing path fails and leaves nothing running. The two rounds show that the port opens
// again after close, each reading a sentence written to the terminal within ten seconds.
TEST(GpsReceiver, OpensReadsClosesAndOpensAgainOnAPseudoTerminal) {
    serial_test::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ready());
    comlib::GpsSentences store;
    CSRL_Comm receiver(store);
    EXPECT_FALSE(receiver.open("/nonexistent/tty"));
    EXPECT_FALSE(receiver.running());
    // Acceptance is set once before the rounds and is not reset by close and reopen.
    store.set_accept(true);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(receiver.open(terminal.slave_path())) << "round " << round;
        EXPECT_TRUE(receiver.running());
        ASSERT_TRUE(terminal.write_all(std::vector<std::uint8_t>(kRmc1.begin(), kRmc1.end())));
        std::u16string taken;
        EXPECT_TRUE(tamrel::test::eventually([&] { return store.take_newest(taken); }, 10s)) << "round " << round;
        EXPECT_EQ(platform::to_utf8(taken), kRmc1);
        receiver.close();
        EXPECT_FALSE(receiver.running());
    }
}

}  // namespace
