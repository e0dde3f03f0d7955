#pragma once
// Gains and powers in tenths of a dB, the 16-bit values the board and the host packets take.
// A gain or power that came from a recording is turned into tenths only here: converting a
// floating value beyond the target's range, or a NaN, to an integer is undefined, so each
// conversion saturates at the limits of short (a NaN gives 0). The readers already keep such
// values out (docs/formats.md, "Reading the per-second lines"); this is the second defence.
//
// For every value whose tenths fit 16 bits the result is exactly what the plain casts gave:
// the product is computed in the caller's own type (float or double), since the two differ at
// the last step (4.1F × 10 is 41 in float, but 40.99... and so 40 in double).
//
// Thread-safety: pure functions; safe from any thread.

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>

namespace comlib {

// `value` truncated toward zero, saturated at the limits of short; a NaN gives 0.
template <std::floating_point T>
constexpr short saturated_short(T value) {
    constexpr T kAbove = T{std::numeric_limits<short>::max()} + T{1};  // 32768: truncates past the top
    constexpr T kBelow = T{std::numeric_limits<short>::min()} - T{1};  // -32769: past the bottom
    if (value != value) return 0;  // NaN
    if (value >= kAbove) return std::numeric_limits<short>::max();
    if (value <= kBelow) return std::numeric_limits<short>::min();
    return static_cast<short>(value);
}

// An integer sum of tenths (a base gain plus a recorded one), saturated at the limits of short.
constexpr short saturated_short(std::int64_t value) {
    return static_cast<short>(std::clamp<std::int64_t>(value, std::numeric_limits<short>::min(),
                                                       std::numeric_limits<short>::max()));
}

// `db` × 10 in the type of `db`, truncated toward zero.
template <std::floating_point T>
constexpr short tenths_toward_zero(T db) {
    return saturated_short(db * T{10});
}

// `db` × 10 + 0.5 in the type of `db`, truncated toward zero: the rounding the board's code has
// always used, to the nearest tenth from -0.05 dB up (below, -2.07 dB gives -20, not -21).
template <std::floating_point T>
constexpr short tenths_rounded(T db) {
    return saturated_short(db * T{10} + T{0.5});
}

}  // namespace comlib
