// The watchdog/status thread's passes and the gain/trigger follower, driven one pass at a time.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <fstream>

#include "comlib/core/ports.hpp"
#include "comlib/core/session_env.hpp"
#include "platform/net/net_settings.hpp"
#include "platform/sys/time.hpp"
#include "tamrelapi/tamrel_api.hpp"
#include "session_fixture.hpp"

namespace {

using tamrel::api::DeviceKind;
namespace control = tamrel::sim::control;

// The 20-byte header as five 32-bit words in host order.
struct Header {
    std::uint32_t magic, cmd, rw, length, address;
};

class PeriodicTest : public SessionTest {
protected:
    // Each test gets a socket, a host listener, and connect_window_ registered as the
    // TM_STATIC_CONNECT window, so its text can be checked afterwards.
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_EQ(session_->CreateUDP_Socket(), 0);
        host_ = listen_on(comlib::kHostPort);
        session_->TmSetStaticWinID(TM_STATIC_CONNECT, &connect_window_);
    }
    // Like a plain receive with a header check. When `payload` is given, it is filled with the
    // bytes after the header. A datagram shorter than 20 bytes gives nullopt.
    std::optional<Header> next(int timeout_ms = 5000, std::vector<std::uint8_t>* payload = nullptr) {
        std::uint8_t buffer[2048];
        auto got = host_->receive(buffer, sizeof buffer, timeout_ms);
        if (!got.ok() || got->size < 20) return std::nullopt;
        Header h{};
        std::memcpy(&h, buffer, sizeof h);
        if (payload != nullptr) payload->assign(buffer + 20, buffer + got->size);
        return h;
    }
    std::unique_ptr<platform::UdpSocket> host_;
    platform::RecordingHostWindow connect_window_;
};

// The counter goes from 1 to 0, and one status pass then acts. It sends cmd 48 / rw 4 with no
// payload, clears the connection state and the setting block's Connected flag, re-arms the counter
// to 60, and empties the queue holding the line added here. It also updates both windows' text.
TEST_F(PeriodicTest, AnExpiredWatchdogDropsTheHost) {
    CTamrelComMFCTestPeer::set_connected(*session_, true);
    session_->SetExpireCount(1);
    session_->TmTypeEditAddCmd(u"pending line");
    session_->DecreaseExpireCount();
    EXPECT_EQ(session_->GetExpireCount(), 0U);
    CTamrelComMFCTestPeer::status_pass(*session_);
    auto packet = next();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->cmd, 48U);
    EXPECT_EQ(packet->rw, 4U);
    EXPECT_EQ(packet->length, 0U);
    EXPECT_EQ(comlib::parts_of(*session_).state.connection.load(), 0U);
    EXPECT_EQ(session_->SettingBlock().Connected, 0U);
    EXPECT_EQ(session_->GetExpireCount(), 60U);
    EXPECT_EQ(comlib::parts_of(*session_).queue.size(), 0U);
    EXPECT_EQ(connect_window_.window_text(), u"Connect:Off");
    EXPECT_TRUE(window_.wait_for_text(u"Disconnected", std::chrono::milliseconds(0)));
}

// Even with the counter at 0, a pass made while the API is in control only re-arms the counter to
// 60. The connection stays at 2 and no disconnect text is shown.
TEST_F(PeriodicTest, TheWatchdogLeavesAPlayerRemoteConnectionAlone) {
    CTamrelComMFCTestPeer::set_connected(*session_, true);
    CTamrelComMFCTestPeer::set_api_in_control(*session_, true);
    session_->SetExpireCount(0);
    CTamrelComMFCTestPeer::status_pass(*session_);
    EXPECT_EQ(session_->GetExpireCount(), 60U);
    EXPECT_EQ(comlib::parts_of(*session_).state.connection.load(), 2U);
    EXPECT_FALSE(window_.wait_for_text(u"Disconnected", std::chrono::milliseconds(0)));
}

// The first decrease does nothing because the session is not connected. The last shows the count
// stops at 0 rather than wrapping.
TEST_F(PeriodicTest, TheCounterCountsDownOnlyWhileConnected) {
    session_->SetExpireCount(3);
    session_->DecreaseExpireCount();
    EXPECT_EQ(session_->GetExpireCount(), 3U);
    CTamrelComMFCTestPeer::set_connected(*session_, true);
    session_->DecreaseExpireCount();
    EXPECT_EQ(session_->GetExpireCount(), 2U);
    session_->SetExpireCount(0);
    session_->DecreaseExpireCount();
    EXPECT_EQ(session_->GetExpireCount(), 0U);
}

// The watchdog drops a remote host that stopped sending keep-alives. A connection made at the
// console, with no remote host behind it, has no one to send them and never expires.
struct WatchdogCase {
    const char* name;
    // Whether a remote connect packet is converted before the console "connect" runs.
    bool remote_host;
    // The expected counter after the 16 decreases.
    unsigned count_after_ticks;
    bool still_connected;
};
// Lets gtest print a case by its name.
void PrintTo(const WatchdogCase& c, std::ostream* os) { *os << c.name; }

class WatchdogTest : public PeriodicTest, public ::testing::WithParamInterface<WatchdogCase> {};

// Both cases connect with a counter of 8. A console-only connection ignores 16 ticks and keeps 8.
// When a remote connect was converted first, the counter reaches 0 and the following status pass
// drops the connection.
TEST_P(WatchdogTest, CountsDownOnlyForARemoteHost) {
    const WatchdogCase& c = GetParam();
    ASSERT_EQ(session_->TmOpenDevice(), 0U);
    if (c.remote_host) {
        // The packet is zeroed, so every field not set below reads 0.
        auto connect = std::make_unique<_TmPacket_t>();
        std::memset(connect.get(), 0, sizeof *connect);
        connect->magic = TM_PACKET_MAGIC;
        connect->cmd = TM_CMD_CONNECT;
        connect->rw = 2;  // a request, as a remote host sends it
        connect->length = 2;
        connect->address = htonl(INADDR_LOOPBACK);
        const std::uint16_t port = platform::port_with_offset(comlib::kHostPort);
        // The reply port goes into the first two data bytes in host byte order, matching length 2.
        std::memcpy(connect->data, &port, sizeof port);
        std::u16string line;
        ASSERT_EQ(session_->Convert_RemoteCmd2ConsoleCmd(line, connect.get()), 0U);
        ASSERT_EQ(line, u"connect");
    }
    CTamrelComMFCTestPeer::run(*session_, u"connect");
    ASSERT_EQ(comlib::parts_of(*session_).state.connection.load(), 2U);
    ASSERT_EQ(session_->GetExpireCount(), 8U);
    // Twice the connect's count of one-second ticks, as the host's timer would give them.
    for (int tick = 0; tick < 16; ++tick) session_->DecreaseExpireCount();
    EXPECT_EQ(session_->GetExpireCount(), c.count_after_ticks);
    CTamrelComMFCTestPeer::status_pass(*session_);
    EXPECT_EQ(comlib::parts_of(*session_).state.connection.load() != 0, c.still_connected);
    EXPECT_EQ(session_->SettingBlock().Connected == 1U, c.still_connected);
}

// The lambda turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Connections, WatchdogTest,
                         ::testing::Values(WatchdogCase{"ConnectTypedAtTheConsole", false, 8, true},
                                           WatchdogCase{"RemoteHostGoneSilent", true, 0, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The capacity file gives 100 GiB and 1 GiB. The payload's three words come out as 100, 1 and
// their difference, 99. A low-space notice, cmd 44 / rw 152, follows the figures.
TEST_F(PeriodicTest, DriveFiguresGoToTheHostEveryFourSecondsWithTheLowSpaceNotice) {
    constexpr std::uint64_t GiB = 1ULL << 30;
    std::ofstream(root_ / "D" / ".capacity") << 100 * GiB << ' ' << GiB << '\n';
    CTamrelComMFCTestPeer::set_connected(*session_, true);
    CTamrelComMFCTestPeer::set_mode(*session_, TM_MODE_RECORD);
    CTamrelComMFCTestPeer::status_pass(*session_);
    EXPECT_FALSE(next(200).has_value()) << "figures sent before 4 s had passed";
    platform::set_tick_offset_for_tests(4'100);
    CTamrelComMFCTestPeer::status_pass(*session_);
    // Restored straight after the pass so the shifted clock does not leak into later calls.
    platform::set_tick_offset_for_tests(0);
    std::vector<std::uint8_t> payload;
    auto figures = next(5000, &payload);
    ASSERT_TRUE(figures.has_value());
    EXPECT_EQ(figures->cmd, 43U);
    EXPECT_EQ(figures->rw, 4U);
    ASSERT_EQ(payload.size(), 12U);
    std::uint32_t gb[3];
    std::memcpy(gb, payload.data(), 12);
    EXPECT_EQ(gb[0], 100U);
    EXPECT_EQ(gb[1], 1U);
    EXPECT_EQ(gb[2], 99U);
    auto low = next();
    ASSERT_TRUE(low.has_value());
    EXPECT_EQ(low->cmd, 44U);
    EXPECT_EQ(low->rw, 152U);
}

// A clock the test steps by hand, handed to the session through its environment.
class SteppedClock final : public comlib::Clock {
public:
    std::uint32_t tick_ms() const override { return tick.load(); }
    void sleep_ms(std::uint32_t ms) const override { tick.fetch_add(ms); }
    mutable std::atomic<std::uint32_t> tick{1'000};
};

TEST_F(PeriodicTest, DriveReportsFollowTheClockOfTheSessionsEnvironment) {
    // A second session is built with a stepped clock in its environment. Its first status pass
    // after 3,999 ms sends nothing, and one more millisecond, 4,000 ms in all, brings the drive
    // figures.
    session_.reset();  // its socket holds the device port
    SteppedClock clock;
    comlib::SessionEnv env = comlib::SessionEnv::process();
    env.clock = &clock;
    auto session = std::make_unique<CTamrelComMFC>(env);
    session->SetMainWndHandle(&window_);
    ASSERT_EQ(session->CreateUDP_Socket(), 0);
    CTamrelComMFCTestPeer::set_connected(*session, true);
    clock.tick += 3'999;
    CTamrelComMFCTestPeer::status_pass(*session);
    EXPECT_FALSE(next(200).has_value()) << "figures sent before 4 s had passed on the session's clock";
    clock.tick += 1;
    CTamrelComMFCTestPeer::status_pass(*session);
    auto figures = next();
    ASSERT_TRUE(figures.has_value());
    EXPECT_EQ(figures->cmd, 43U);
    EXPECT_EQ(figures->rw, 4U);
}

// A FIFO level of 5 << 20 bytes is 5 MiB and shows as "H:5". DequeSize is 0 because nothing is
// queued.
TEST_F(PeriodicTest, LocalMonitorLineShowsTheFifoLevelInMiB) {
    control::reset(DeviceKind::second_generation);
    ASSERT_EQ(CTamrelAPI().Tm2Open(0), 0U);
    control::set_fifo_level(5U << 20);
    CTamrelComMFCTestPeer::set_local_monitor(*session_, true);
    CTamrelComMFCTestPeer::status_pass(*session_);
    EXPECT_TRUE(window_.wait_for_text(u"<DequeSize:0,H:5>", std::chrono::milliseconds(0)));
}

// A gain of -125 from the instrument becomes -12.5 dB, one tenth of it, but only while connected.
// The trigger level stays at 1 across two passes, yet only one cmd 63 / rw 160 packet is sent.
TEST_F(PeriodicTest, FollowerTakesTheSecondGenerationGainAndReportsATriggerOnce) {
    ASSERT_EQ(CTamrelAPI().Tm2Open(0), 0U);
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::Generation, 2);
    control::set_capture_gain(-125);
    CTamrelComMFCTestPeer::follower_pass(*session_);
    EXPECT_EQ(comlib::parts_of(*session_).engine.figures.capture_gain_db.load(), 0.0F) << "the follower acts only while connected";

    CTamrelComMFCTestPeer::set_connected(*session_, true);
    CTamrelComMFCTestPeer::set_mode(*session_, TM_MODE_BBR_RECORD);
    CTamrelComMFCTestPeer::follower_pass(*session_);
    EXPECT_FLOAT_EQ(comlib::parts_of(*session_).engine.figures.capture_gain_db.load(), -12.5F);
    EXPECT_FALSE(next(100).has_value());
    control::set_trigger_in_level(1);
    CTamrelComMFCTestPeer::follower_pass(*session_);
    CTamrelComMFCTestPeer::follower_pass(*session_);
    auto trigger = next();
    ASSERT_TRUE(trigger.has_value());
    EXPECT_EQ(trigger->cmd, 63U);
    EXPECT_EQ(trigger->rw, 160U);
    EXPECT_FALSE(next(100).has_value()) << "a trigger is reported once";
}

// A first-generation AGC gain of 87 becomes 8.7 dB straight away. It is applied to the play path
// only on a pass made after 1.5 s, which the 2,000 ms tick offset supplies.
TEST_F(PeriodicTest, FollowerAppliesTheFirstGenerationAgcGainToThePlayPath) {
    control::reset(DeviceKind::first_generation);
    ASSERT_EQ(CTamrelAPI().Open(0), 0U);
    CTamrelComMFCTestPeer::set_connected(*session_, true);
    CTamrelComMFCTestPeer::set_mode(*session_, TM_MODE_RECORD);
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::CaptureAGC, 1);
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::CaptureLoopThrough, 1);
    control::set_capture_gain(87);
    CTamrelComMFCTestPeer::follower_pass(*session_);
    EXPECT_FLOAT_EQ(comlib::parts_of(*session_).engine.figures.capture_gain_db.load(), 8.7F);
    EXPECT_FALSE(control::outputs().captured_gain.has_value()) << "applied before 1.5 s had passed";
    platform::set_tick_offset_for_tests(2'000);
    CTamrelComMFCTestPeer::follower_pass(*session_);
    platform::set_tick_offset_for_tests(0);
    const auto applied = control::outputs().captured_gain;
    ASSERT_TRUE(applied.has_value());
    EXPECT_EQ(*applied, (tamrel::sim::CapturedGainCompensation{0, 87, 250}));
}

// Play mode sends packets 13 and 14 with rw 145 and the 2-byte text "1". Event record sends the
// same two with rw 146 and no payload. Full-band preview sends nothing.
TEST_F(PeriodicTest, GraphInitTimeTellsTheHostsGraphsThatAModeStarts) {
    CTamrelComMFCTestPeer::set_connected(*session_, true);
    std::vector<std::uint8_t> payload;
    session_->TmSetGraphInitTime(TM_MODE_PLAY);
    for (std::uint32_t cmd : {13U, 14U}) {
        auto packet = next(5000, &payload);
        ASSERT_TRUE(packet.has_value());
        EXPECT_EQ(packet->cmd, cmd);
        EXPECT_EQ(packet->rw, 145U);
        EXPECT_EQ(payload, (std::vector<std::uint8_t>{'1', 0}));  // the wide text "1", no terminator
    }
    session_->TmSetGraphInitTime(TM_MODE_EVENT_RECORD);
    for (std::uint32_t cmd : {13U, 14U}) {
        auto packet = next(5000, &payload);
        ASSERT_TRUE(packet.has_value());
        EXPECT_EQ(packet->cmd, cmd);
        EXPECT_EQ(packet->rw, 146U);
        EXPECT_TRUE(payload.empty());
    }
    session_->TmSetGraphInitTime(TM_MODE_FULL_BAND_PREVIEW);
    EXPECT_FALSE(next(200).has_value());
}

// BeginThread leaves five threads running. Stopping the cyclic control leaves four, and starting
// it twice returns the count to five, not six.
TEST_F(PeriodicTest, TheFollowerCanBeStoppedAndStartedAgain) {
    session_->BeginThread();
    EXPECT_EQ(comlib::parts_of(*session_).running_threads(), 5U);
    session_->StartStop_ThreadCyclicControl(0);
    EXPECT_EQ(comlib::parts_of(*session_).running_threads(), 4U);
    session_->StartStop_ThreadCyclicControl(1);
    session_->StartStop_ThreadCyclicControl(1);  // already running: no second follower
    EXPECT_EQ(comlib::parts_of(*session_).running_threads(), 5U);
}

}  // namespace
