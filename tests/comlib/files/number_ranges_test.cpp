// Gains and powers turned into tenths of a dB (comlib/core/tenths.hpp): exactly the plain casts
// for every value whose tenths fit 16 bits, saturated beyond, 0 for a NaN, never undefined.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "comlib/core/tenths.hpp"

namespace {

using comlib::saturated_short;
using comlib::tenths_rounded;
using comlib::tenths_toward_zero;

TEST(Tenths, OrdinaryValuesAreThePlainCastsInTheCallersOwnType) {
    for (const float db : {0.0F, -0.0F, 5.0F, -39.7F, 4.1F, -2.3F, 12.34F, -12.34F, 0.05F, -0.05F, -2.07F,
                           999.9F, -1000.0F, 3276.7F, -3276.8F}) {
        SCOPED_TRACE(db);
        EXPECT_EQ(tenths_toward_zero(db), static_cast<short>(static_cast<int>(db * 10.0F)));
        const double wide = db;
        EXPECT_EQ(tenths_toward_zero(wide), static_cast<short>(static_cast<int>(wide * 10.0)));
        EXPECT_EQ(tenths_rounded(db), static_cast<short>(db * 10.0F + 0.5F));
        EXPECT_EQ(tenths_rounded(wide), static_cast<short>(static_cast<int>(wide * 10.0 + 0.5)));
    }
    // The type matters at the last step, which is why each caller keeps its own.
    EXPECT_EQ(tenths_toward_zero(4.1F), 41);
    EXPECT_EQ(tenths_toward_zero(static_cast<double>(4.1F)), 40);  // 4.0999999 × 10 in double
    EXPECT_EQ(tenths_rounded(-20.5), -204);
    EXPECT_EQ(tenths_rounded(-2.07F), -20);
}

TEST(Tenths, NonFiniteAndHugeValuesSaturate) {
    constexpr short kMax = std::numeric_limits<short>::max();
    constexpr short kMin = std::numeric_limits<short>::min();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(tenths_toward_zero(nan), 0);
    EXPECT_EQ(tenths_toward_zero(-nan), 0);
    EXPECT_EQ(tenths_rounded(nan), 0);
    EXPECT_EQ(tenths_toward_zero(static_cast<double>(nan)), 0);
    EXPECT_EQ(tenths_toward_zero(inf), kMax);
    EXPECT_EQ(tenths_toward_zero(-inf), kMin);
    EXPECT_EQ(tenths_rounded(-inf), kMin);
    EXPECT_EQ(tenths_toward_zero(1e30F), kMax);
    EXPECT_EQ(tenths_toward_zero(std::numeric_limits<float>::max()), kMax);  // × 10 is infinite in float
    EXPECT_EQ(tenths_toward_zero(1e300), kMax);
    EXPECT_EQ(tenths_rounded(-1e300), kMin);
    // At the edges of short: 3276.79 dB still truncates to 32767, -3276.89 to -32768.
    EXPECT_EQ(tenths_toward_zero(3276.79), kMax);
    EXPECT_EQ(tenths_toward_zero(3276.8), kMax);
    EXPECT_EQ(tenths_toward_zero(-3276.89), kMin);
    EXPECT_EQ(tenths_toward_zero(-3277.0), kMin);
}

TEST(Tenths, SumsOfTenthsSaturate) {
    EXPECT_EQ(saturated_short(std::int64_t{-30}), -30);
    EXPECT_EQ(saturated_short(std::int64_t{32767} + 1), std::numeric_limits<short>::max());
    EXPECT_EQ(saturated_short(std::int64_t{-32768} - 300), std::numeric_limits<short>::min());
    EXPECT_EQ(saturated_short(std::numeric_limits<std::int64_t>::max()), std::numeric_limits<short>::max());
}

}  // namespace
