// A play session driven only through the player remote API, as an external player-control
// program drives it: datagrams to the API port from a socket of its own, replies read there,
// and nothing of the packet protocol arriving while the API holds control.

#include "tamrelapi/sim/control.hpp"
#include "tests/comlib/playerapi/api_fixture.hpp"
#include "tests/support/eventually.hpp"

namespace {

using namespace std::chrono_literals;
using tamrel::api::DeviceKind;
namespace control = tamrel::sim::control;

class ApiPlayTest : public PlayerApiTest, public ::testing::WithParamInterface<DeviceKind> {
protected:
    void SetUp() override {
        PlayerApiTest::SetUp();
        ASSERT_TRUE(client_.open().ok());
        ASSERT_TRUE(client_.bind("127.0.0.1", 0).ok());
        client_port_ = client_.local_port().value();
    }

    // Sends `request` to the API port and returns the result of its reply.
    std::string request(const std::u16string& text) {
        const std::vector<std::uint8_t> datagram = api_datagram(text);
        EXPECT_TRUE(client_.send_to(kLoopback, platform::port_with_offset(comlib::kPlayerApiPort), datagram.data(),
                                    datagram.size())
                        .ok());
        while (const std::optional<ApiReply> reply = receive_api(client_, 10s, &foreign_)) {
            EXPECT_EQ(reply->command, 0U);
            if (reply->text.starts_with(text + u" ")) return platform::to_utf8(reply->text.substr(text.size() + 1));
        }
        return "<no reply>";
    }

    // Asks `text` until the result is `expected`, within the limit.
    bool answers(const std::u16string& text, const std::string& expected, std::chrono::milliseconds limit = 20s) {
        return tamrel::test::eventually([&] { return request(text) == expected; }, limit);
    }

    platform::UdpSocket client_;
    std::uint16_t client_port_ = 0;
    std::size_t foreign_ = 0;  // datagrams of another protocol the client received
};

TEST_P(ApiPlayTest, ConnectListOpenPlayPauseResumeStopDisconnect) {
    use_generation(GetParam() == DeviceKind::second_generation);
    control::reset(GetParam());
    ASSERT_TRUE(control::set_play_pacing(tamrel::api::CapturePacing{false, 1.0}).ok());
    write_recording("api", 3);
    ASSERT_EQ(session_->TmOpenDevice(), 0U);  // the session's threads run from here on
    comlib::SessionParts& p = parts();

    const std::u16string port = platform::from_utf8(std::to_string(client_port_));
    ASSERT_EQ(request(u"connect " + port), "Received");
    ASSERT_TRUE(tamrel::test::eventually([&] { return p.state.settings.get(&_TmSettingBlock_t::Connected) == 1; }, 20s));
    EXPECT_EQ(p.state.api_in_control.load(), 1U);
    // The connect's second line put the board in play: "modechange 0", or "t2sysmode 6".
    EXPECT_TRUE(tamrel::test::eventually([&] { return p.state.direction.load() == 0; }, 20s));
    if (second_) {
        EXPECT_TRUE(tamrel::test::eventually(
            [&] { return p.state.settings.get(&_TmSettingBlock_t::SystemMode) == TM2_SYSMODE_PLAY; }, 20s));
        EXPECT_TRUE(answers(u"get freq_min", "100000 (hz)"));
    }
    EXPECT_EQ(request(u"connect " + port), "Invalid Status");  // already connected

    ASSERT_EQ(request(u"set current_directory D:\\TamrelData\\Record\\"), "Received");
    ASSERT_TRUE(answers(u"get file_count", "1"));
    ASSERT_EQ(request(u"get filename 0"), "api.wpj");
    ASSERT_EQ(request(u"openfile api.wpj"), "Received");
    ASSERT_TRUE(answers(u"get play_time_total", "3 (sec)"));
    EXPECT_EQ(request(u"get openfile"), "api.wpj");

    ASSERT_EQ(request(u"play start"), "Received");
    ASSERT_TRUE(answers(u"get play_status", "play"));
    EXPECT_EQ(request(u"play start"), "Invalid Status");
    // The elapsed seconds rise while it plays.
    ASSERT_TRUE(tamrel::test::eventually([&] { return request(u"get play_time_current") != "0 (sec)"; }, 20s));
    ASSERT_EQ(request(u"play pause"), "Received");
    ASSERT_TRUE(answers(u"get play_status", "pause"));
    ASSERT_EQ(request(u"play resume"), "Received");
    ASSERT_TRUE(answers(u"get play_status", "play"));
    ASSERT_EQ(request(u"play stop"), "Received");
    ASSERT_TRUE(answers(u"get play_status", "stop"));

    // While the API held control the packet protocol said nothing to the host's port.
    EXPECT_EQ(foreign_, 0U);
    ASSERT_EQ(request(u"disconnect"), "Received");
    EXPECT_TRUE(tamrel::test::eventually([&] { return p.state.settings.get(&_TmSettingBlock_t::Connected) == 0; }, 20s));
    EXPECT_EQ(p.state.api_in_control.load(), 0U);
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, ApiPlayTest,
                         ::testing::Values(DeviceKind::first_generation, DeviceKind::second_generation),
                         [](const ::testing::TestParamInfo<DeviceKind>& generation) {
                             return generation.param == DeviceKind::first_generation ? std::string("First")
                                                                                     : std::string("Second");
                         });

}  // namespace
