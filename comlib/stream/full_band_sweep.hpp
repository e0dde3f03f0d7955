#pragma once
// The full-band sweep: the centre frequencies the full-band preview steps through, one step per
// request, each step one capture of the band around its centre.
//
//   first generation, 8 MHz:  34 MHz, then 42, 50, ... 986 MHz, then 34 MHz again
//   first generation, 24 MHz: 42 MHz, then 66, 90, ... 978 MHz, then 42 MHz again
//   second generation:        start + O, start + O + S, ... up to stop - O, then start + O;
//                             O and S by hardware variant (below 2: 24 and 48 MHz, else 28 and
//                             56 MHz); start and stop 48 and 960 MHz unless set otherwise
//
// Thread-safety: pure functions; the range's words are atomics any thread may read.

#include <atomic>
#include <cstdint>

namespace comlib {

struct SweepStep {
    std::uint32_t index;   // the step the next request takes
    std::uint32_t centre;  // Hz
};

// First generation: where the sweep starts for the capture bandwidth (24 MHz or 8 MHz).
constexpr std::uint32_t first_sweep_start(bool bandwidth_24) { return bandwidth_24 ? 42'000'000U : 34'000'000U; }

// First generation: after step `i` was taken, the next step and its centre.
constexpr SweepStep first_sweep_next(std::uint32_t i, bool bandwidth_24) {
    const std::uint64_t step = bandwidth_24 ? 24'000'000U : 8'000'000U;
    const std::uint64_t base = bandwidth_24 ? 66'000'000U : 42'000'000U;
    const std::uint64_t bound = bandwidth_24 ? 978'000'000U : 986'000'000U;
    const std::uint64_t centre = std::uint64_t{i} * step + base;
    if (centre > bound) return {0, first_sweep_start(bandwidth_24)};
    return {i + 1, static_cast<std::uint32_t>(centre)};
}

struct SecondSweepGeometry {
    std::uint32_t offset;
    std::uint32_t step;
};

constexpr SecondSweepGeometry second_sweep_geometry(std::uint32_t hardware_variant) {
    return hardware_variant < 2 ? SecondSweepGeometry{24'000'000U, 48'000'000U}
                                : SecondSweepGeometry{28'000'000U, 56'000'000U};
}

// Second generation: after step `k` was taken, the next step and its centre.
constexpr SweepStep second_sweep_next(std::uint32_t k, std::uint32_t start_hz, std::uint32_t stop_hz,
                                      std::uint32_t hardware_variant) {
    const SecondSweepGeometry g = second_sweep_geometry(hardware_variant);
    const std::uint64_t centre = std::uint64_t{start_hz} + g.offset + (std::uint64_t{k} + 1) * g.step;
    if (centre + g.offset > stop_hz) return {0, start_hz + g.offset};
    return {k + 1, static_cast<std::uint32_t>(centre)};
}

// The second generation's sweep range (set by the full-band frequency command).
struct SweepRange {
    std::atomic<std::uint32_t> start_hz{48'000'000U};
    std::atomic<std::uint32_t> stop_hz{960'000'000U};
};

}  // namespace comlib
