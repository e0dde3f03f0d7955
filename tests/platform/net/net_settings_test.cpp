/*
 * Tests the process-wide network settings, a port offset added to well-known ports and an IPv4
 * bind address, together with IPv4 text parsing and formatting. Setters change shared state, so
 * the fixture resets it after each test. set_port_offset takes the lowest and highest base ports
 * and refuses any offset that would push one of them outside 1 to 65535, keeping the offset it
 * had. port_with_offset adds the offset only when the result stays a valid port.
 */
#include "platform/net/ipv4_address.hpp"
#include "platform/net/net_settings.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdint>

namespace {

using platform::Errc;

// The ports of the instrument, as the session library sets its offset for them.
constexpr std::uint16_t kLowestBase = 50504;
constexpr std::uint16_t kHighestBase = 50507;

class NetSettings : public ::testing::Test {
protected:
    // Without this reset, an offset or address set by one test would be seen by the next.
    void TearDown() override { platform::reset_net_settings(); }
};

TEST_F(NetSettings, DefaultsAreTheWellKnownPortsAndAnyAddress) {
    EXPECT_EQ(platform::port_offset(), 0);
    EXPECT_EQ(platform::port_with_offset(50504), 50504);
    EXPECT_EQ(platform::port_with_offset(50505), 50505);
    EXPECT_EQ(platform::port_with_offset(50506), 50506);
    EXPECT_EQ(platform::port_with_offset(50507), 50507);
    EXPECT_EQ(platform::bind_address(), platform::kAnyAddress);
}

TEST_F(NetSettings, OffsetIsAcceptedOnlyWhileEveryWellKnownPortStaysInRange) {
    struct Case {
        int offset;
        bool accepted;
    };
    // Each limit is paired with the first value beyond it: -50504 would make 50504 become 0, and
    // 15029 would make 50507 become 65536.
    const Case cases[] = {
        {100, true},     {-50503, true},  // lowest: 50504 becomes 1
        {15028, true},                    // highest: 50507 becomes 65535
        {-50504, false}, {15029, false},  {-60000, false}, {70000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // A known offset of 7 is set first so that a refusal can be seen to keep the previous
        // value rather than fall back to 0.
        ASSERT_TRUE(platform::set_port_offset(7, kLowestBase, kHighestBase).ok());
        const auto status = platform::set_port_offset(c.offset, kLowestBase, kHighestBase);
        EXPECT_EQ(status.ok(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(platform::port_offset(), c.offset);
            // The conversion to int lets the port be compared with sums that go below or above the
            // 16-bit range.
            EXPECT_EQ(int{platform::port_with_offset(50504)}, 50504 + c.offset);
            EXPECT_EQ(int{platform::port_with_offset(50507)}, 50507 + c.offset);
        } else {
            EXPECT_EQ(status.code(), Errc::invalid_argument);
            EXPECT_EQ(platform::port_offset(), 7);
        }
    }
}

TEST_F(NetSettings, OffsetAppliesToOtherPortsOnlyWhereItFits) {
    ASSERT_TRUE(platform::set_port_offset(10000, kLowestBase, kHighestBase).ok());
    EXPECT_EQ(platform::port_with_offset(1000), 11000);
    // 60000 + 10000 would be 70000, above 65535, so the port comes back unchanged.
    EXPECT_EQ(platform::port_with_offset(60000), 60000);
}

TEST_F(NetSettings, BindAddressTakesDottedTextAndKeepsItsValueOnBadText) {
    ASSERT_TRUE(platform::set_bind_address("127.0.0.1").ok());
    EXPECT_EQ(platform::bind_address(), platform::kLoopbackAddress);
    // 300 does not fit in one octet, and the loopback value set just before has to survive the
    // failure.
    EXPECT_EQ(platform::set_bind_address("127.0.0.300").code(), Errc::invalid_argument);
    EXPECT_EQ(platform::bind_address(), platform::kLoopbackAddress);
    // This overload takes the numeric address, and its result is not checked.
    platform::set_bind_address(platform::ipv4_address(10, 1, 2, 3));
    EXPECT_EQ(platform::format_ipv4(platform::bind_address()), "10.1.2.3");
}

TEST(Ipv4Address, ConstantsAndTextAgreeWithTheSocketLibrary) {
    // inet_addr returns network byte order, so the constants and ipv4_address use that order as
    // well.
    EXPECT_EQ(platform::kLoopbackAddress, ::inet_addr("127.0.0.1"));
    EXPECT_EQ(platform::ipv4_address(192, 168, 1, 200), ::inet_addr("192.168.1.200"));
    struct Case {
        const char* text;
        std::uint32_t address;
    };
    // All-zero and all-ones addresses read the same in either byte order; the third case checks
    // that parsing and formatting round-trip.
    const Case cases[] = {{"0.0.0.0", 0},
                          {"255.255.255.255", 0xFFFFFFFFu},
                          {"10.20.30.40", platform::ipv4_address(10, 20, 30, 40)}};
    for (const auto& c : cases) {
        const auto parsed = platform::parse_ipv4(c.text);
        ASSERT_TRUE(parsed.ok()) << c.text;
        EXPECT_EQ(*parsed, c.address) << c.text;
        EXPECT_EQ(platform::format_ipv4(c.address), c.text);
    }
}

TEST(Ipv4Address, RefusesEverythingButFourDecimalParts) {
    using namespace std::string_view_literals;
    // The string_view literals keep the embedded NUL and the bytes after it, so the length check
    // cannot stop at the NUL; hex parts, shortened forms and leading space are all refused.
    for (const auto text : {""sv, "1.2.3"sv, "1.2.3.4.5"sv, "0x7f.0.0.1"sv, "127.1"sv, " 1.2.3.4"sv,
                            "1.2.3.4\0junk"sv, "a.b.c.d"sv}) {
        EXPECT_EQ(platform::parse_ipv4(text).status().code(), Errc::invalid_argument) << text;
    }
}

}  // namespace
