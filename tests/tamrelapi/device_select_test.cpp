/*
 * Checks how the simulated instrument is chosen and configured. It covers the device kind, capture
 * pacing and seed passed to api::configure_device, the board counts each kind reports through the
 * API object, and the text parsers behind the device, speed and environment options. Fixture tests
 * use SimTest's api_ and the sim::control hooks to inspect or change the simulator directly, while
 * the parser tests need no fixture. Configuring a device closes an open board, and a later reset
 * changes only the kind, keeping the configured pacing and seed. The environment tests unset
 * TAMREL_DEVICE in TearDown so a value never reaches a later test.
 */
#include <cmath>
#include <cstdlib>
#include <string>

#include "sim_fixture.hpp"

namespace tamrel::test {
namespace {

using api::DeviceKind;

// One row of the kind table: the kind to configure and the counts that Count and Tm2Count must
// report once it is configured.
struct CountCase {
    DeviceKind kind;
    unsigned count;
    unsigned tm2_count;
};

// Runs one test body per CountCase row, each with the SimTest fixture's api_ and simulator state.
class DeviceCounts : public SimTest, public ::testing::WithParamInterface<CountCase> {};

// Sets only the kind, leaving the rest of DeviceConfig at its defaults. It then checks that both
// counts, and both the API's and the simulator's view of the kind, agree with the row.
TEST_P(DeviceCounts, EachKindReportsItsBoardsOnly) {
    api::DeviceConfig config;
    config.kind = GetParam().kind;
    ASSERT_TRUE(api::configure_device(config).ok());
    EXPECT_EQ(api_.Count(), GetParam().count);
    EXPECT_EQ(api_.Tm2Count(), GetParam().tm2_count);
    EXPECT_EQ(api::device_config().kind, GetParam().kind);
    EXPECT_EQ(sim::control::device_kind(), GetParam().kind);
}

// A first-generation board shows only in Count, a second-generation one only in Tm2Count, and none
// shows in neither, so no kind's boards leak into the other count.
INSTANTIATE_TEST_SUITE_P(Kinds, DeviceCounts,
                         ::testing::Values(CountCase{DeviceKind::first_generation, 1, 0},
                                           CountCase{DeviceKind::second_generation, 0, 1},
                                           CountCase{DeviceKind::none, 0, 0}));

TEST_F(SimTest, BoardCountCanBeRaisedAndAnIndexBeyondItIsRefused) {
    sim::control::set_board_count(2);
    EXPECT_EQ(api_.Tm2Count(), 2U);
    // With two boards the valid indices are 0 and 1, so 2 is one past the end; it is refused with
    // invalid_argument and leaves the board closed, and index 1 then opens.
    EXPECT_EQ(api_.Tm2Open(2), api::status_invalid_argument);
    EXPECT_FALSE(sim::control::is_open());
    EXPECT_EQ(api_.Tm2Open(1), api::status_ok);

    // With zero boards, a later board call reports status_no_device rather than invalid_argument.
    sim::control::set_board_count(0);
    EXPECT_EQ(api_.Tm2Count(), 0U);
    unsigned level = 7;
    EXPECT_EQ(api_.Tm2GetTriggerInLevel(level), api::status_no_device);
}

// Opens a board first so the test can see that configure_device closes it and starts a fresh
// instrument.
TEST_F(SimTest, ConfigureDeviceStartsAFreshInstrumentAndKeepsPacingAndSeed) {
    ASSERT_EQ(api_.Tm2Open(0), 0U);
    api::DeviceConfig config;
    config.kind = DeviceKind::second_generation;
    // A paced factor of 2.5 and a seed of 99 must come back unchanged from device_config and from
    // the simulator's capture pacing.
    config.pacing = {false, 2.5};
    config.seed = 99;
    ASSERT_TRUE(api::configure_device(config).ok());
    EXPECT_FALSE(sim::control::is_open());
    EXPECT_EQ(api::device_config(), config);

    EXPECT_EQ(sim::control::capture_pacing(), config.pacing);

    sim::control::reset(DeviceKind::first_generation);  // a reset changes the kind only
    // The simulator's pacing and the API's stored config both survive the reset, so a reset does
    // not undo what configure_device set.
    EXPECT_EQ(sim::control::device_kind(), DeviceKind::first_generation);
    EXPECT_EQ(sim::control::capture_pacing(), config.pacing);
    EXPECT_EQ(api::device_config().pacing, config.pacing);
    EXPECT_EQ(api::device_config().seed, 99U);
}

TEST_F(SimTest, ConfigureDeviceRefusesABadSpeedFactorAndChangesNothing) {
    ASSERT_EQ(api_.Tm2Open(0), 0U);
    // Zero, a negative, NaN and infinity are each refused with invalid_argument, and the board
    // opened above is still open afterwards, so a refused config changes nothing.
    for (double factor : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        api::DeviceConfig config;
        config.pacing = {false, factor};
        const platform::Status status = api::configure_device(config);
        EXPECT_EQ(status.code(), platform::Errc::invalid_argument) << factor;
    }
    EXPECT_TRUE(sim::control::is_open());

    api::DeviceConfig unpaced;
    unpaced.pacing = {true, 0.0};  // the factor does not matter when unpaced
    EXPECT_TRUE(api::configure_device(unpaced).ok());
}

TEST(DeviceKindOption, AcceptsTheThreeKinds) {
    EXPECT_EQ(*api::parse_device_kind("sim2"), DeviceKind::second_generation);
    EXPECT_EQ(*api::parse_device_kind("sim1"), DeviceKind::first_generation);
    EXPECT_EQ(*api::parse_device_kind("none"), DeviceKind::none);
    for (DeviceKind kind :
         {DeviceKind::none, DeviceKind::first_generation, DeviceKind::second_generation}) {
        // Round trip: the name device_kind_name gives for each kind parses back to that kind,
        // which keeps the two functions in step.
        EXPECT_EQ(*api::parse_device_kind(api::device_kind_name(kind)), kind);
    }
}

TEST(DeviceKindOption, RefusesAnythingElseNamingTheText) {
    // Matching is exact, so a change of case, a wrong digit, a missing digit and a leading or
    // trailing space are all refused. Each message quotes the text and lists the accepted names.
    for (const char* text : {"", "SIM2", "sim3", " sim2", "sim2 ", "sim", "None"}) {
        const auto parsed = api::parse_device_kind(text);
        ASSERT_FALSE(parsed.ok()) << '"' << text << '"';
        EXPECT_EQ(parsed.status().code(), platform::Errc::invalid_argument);
        EXPECT_NE(parsed.status().message().find("\"" + std::string(text) + "\""),
                  std::string::npos);
        EXPECT_NE(parsed.status().message().find("sim2, sim1 or none"), std::string::npos);
    }
}

TEST(SimSpeedOption, AcceptsPositiveFactorsAndUnpaced) {
    struct Good {
        const char* text;
        double factor;
    };
    // Text is read as a decimal number, exponent form included, so "1e2" gives 100.
    for (const Good& good : {Good{"1", 1.0}, Good{"2.5", 2.5}, Good{"10", 10.0},
                             Good{"0.25", 0.25}, Good{"1e2", 100.0}}) {
        const auto parsed = api::parse_sim_speed(good.text);
        ASSERT_TRUE(parsed.ok()) << good.text;
        EXPECT_FALSE(parsed->unpaced);
        EXPECT_DOUBLE_EQ(parsed->speed_factor, good.factor);
    }
    // The word unpaced is accepted on its own, and the test checks no speed factor for it.
    const auto unpaced = api::parse_sim_speed("unpaced");
    ASSERT_TRUE(unpaced.ok());
    EXPECT_TRUE(unpaced->unpaced);
}

TEST(SimSpeedOption, RefusesZeroNegativeNonFiniteAndGarbage) {
    // Every one of these fails: zero, negatives, stray leading or trailing characters, inf, nan,
    // an exponent out of range, a capitalised word and a leading plus sign. Each message names
    // unpaced as the alternative.
    for (const char* text :
         {"", "0", "-1", "-0.5", "abc", "1x", " 1", "inf", "nan", "1e999", "Unpaced", "+2"}) {
        const auto parsed = api::parse_sim_speed(text);
        ASSERT_FALSE(parsed.ok()) << '"' << text << '"';
        EXPECT_EQ(parsed.status().code(), platform::Errc::invalid_argument);
        EXPECT_NE(parsed.status().message().find("unpaced"), std::string::npos);
    }
}

class EnvironmentChoice : public ::testing::Test {
protected:
    // Clears the variable after each test so a value set here never reaches another test in the
    // same process.
    void TearDown() override { ::unsetenv("TAMREL_DEVICE"); }
};

TEST_F(EnvironmentChoice, UnsetOrEmptyMeansTheSecondGeneration) {
    ::unsetenv("TAMREL_DEVICE");
    auto config = api::device_config_from_environment();
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config->kind, DeviceKind::second_generation);

    ::setenv("TAMREL_DEVICE", "", 1);
    config = api::device_config_from_environment();
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config->kind, DeviceKind::second_generation);
}

TEST_F(EnvironmentChoice, NamesTheKindOrIsRefused) {
    ::setenv("TAMREL_DEVICE", "sim1", 1);
    auto config = api::device_config_from_environment();
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config->kind, DeviceKind::first_generation);

    ::setenv("TAMREL_DEVICE", "none", 1);
    config = api::device_config_from_environment();
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config->kind, DeviceKind::none);

    ::setenv("TAMREL_DEVICE", "pcie", 1);
    config = api::device_config_from_environment();
    ASSERT_FALSE(config.ok());
    EXPECT_NE(config.status().message().find("TAMREL_DEVICE"), std::string::npos);
    EXPECT_NE(config.status().message().find("\"pcie\""), std::string::npos);
}

}  // namespace
}  // namespace tamrel::test
