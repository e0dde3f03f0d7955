#pragma once
// What the second generation's board accepts in each system mode. In the record modes (1 HF_HP
// to 5 FULL_BAND_HF_HP) the capture path takes only the mode's band, I/Q rates and input ranges;
// in IDLE (0), PLAY (6) and HD Radio (7) the capture path is not the mode's and takes the whole
// of what the board can do. The play path takes 100 kHz to 2.7 GHz (to 200 MHz in HD Radio) and
// I/Q rates of 1,000 to 70,000,000 in every mode, so that recordings of any rate play. Entering a
// mode retunes what it would refuse to the nearest edge of its ranges (retune_into_mode()).

#include <algorithm>

namespace tamrel::sim {

struct SystemModeRanges {
    unsigned freq_min;   // capture centre frequency, Hz
    unsigned freq_max;
    unsigned rate_min;   // record I/Q rate, samples per second
    unsigned rate_max;
    short range_min;     // capture input range, 0.1 dBm
    short range_max;
    unsigned play_freq_min;  // play centre frequency, Hz
    unsigned play_freq_max;
};

inline constexpr SystemModeRanges board_ranges{100'000, 2'700'000'000U, 1'000, 70'000'000, -550, 100,
                                               100'000, 2'700'000'000U};

constexpr SystemModeRanges ranges_of_system_mode(unsigned mode) {
    switch (mode) {
    case 1:  // HF_HP
    case 5:  // FULL_BAND_HF_HP
        return {48'000'000, 2'700'000'000U, 1'250'000, 70'000'000, -550, 100, 100'000, 2'700'000'000U};
    case 2:  // HF_LP
        return {48'000'000, 2'700'000'000U, 1'250'000, 70'000'000, -550, -300, 100'000, 2'700'000'000U};
    case 3:  // LF
        return {500'000, 47'500'000, 1'250'000, 60'000'000, -450, 100, 100'000, 2'700'000'000U};
    case 4:  // LF_AM
        return {1'000'000, 1'000'000, 2'500'000, 2'500'000, -450, 100, 100'000, 2'700'000'000U};
    case 7:  // HD Radio
        return {board_ranges.freq_min, board_ranges.freq_max, board_ranges.rate_min, board_ranges.rate_max,
                board_ranges.range_min, board_ranges.range_max, 100'000, 200'000'000};
    default:  // IDLE, PLAY
        return board_ranges;
    }
}

template <typename T>
constexpr bool within(T value, T low, T high) {
    return value >= low && value <= high;
}

// What `value` becomes when a mode with edges `low` and `high` is entered.
template <typename T>
constexpr T retuned(T value, T low, T high) {
    return std::clamp(value, low, high);
}

}  // namespace tamrel::sim
