#include "tamrelapi/sim/pacing_clock.hpp"

namespace tamrel::sim {
namespace {

// 2^52 samples is beyond any run a test or a session makes.
constexpr double kMaxSamples = 0x1.0p52;
// A wait for samples due further out than this ends at the caller's own bound anyway.
constexpr double kMaxDueSeconds = 3600.0;

}  // namespace

std::uint64_t samples_due_at(PacingClock::time_point base, PacingClock::time_point now,
                             unsigned rate, double speed_factor) {
    if (now <= base) return 0;
    const double elapsed = std::chrono::duration<double>(now - base).count();
    return static_cast<std::uint64_t>(std::min(elapsed * rate * speed_factor, kMaxSamples));
}

PacingClock::time_point time_samples_due(PacingClock::time_point base, std::uint64_t samples,
                                         unsigned rate, double speed_factor) {
    const double per_second = rate * speed_factor;
    if (!(per_second > 0.0)) return PacingClock::time_point::max();
    const double seconds = static_cast<double>(samples) / per_second;
    if (!(seconds < kMaxDueSeconds)) return PacingClock::time_point::max();
    // Rounded up, and a little later still, so the wake-up finds the samples there.
    return base + std::chrono::ceil<PacingClock::duration>(std::chrono::duration<double>(seconds)) +
           std::chrono::microseconds(1);
}

}  // namespace tamrel::sim
