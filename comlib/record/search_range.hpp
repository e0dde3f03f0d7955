#pragma once
// The capture range that suits a measured level: the first step whose level the measurement
// reaches, in 5 dB steps from -5 dBm (range 0) down to -45 dBm (range -400), else -550.

namespace comlib {

inline short search_range(float level) {
    struct Step {
        float level;
        short range;
    };
    static constexpr Step kSteps[] = {{-5, 0},     {-10, -50},  {-15, -100}, {-20, -150}, {-25, -200},
                                      {-30, -250}, {-35, -300}, {-40, -350}, {-45, -400}};
    for (const Step& step : kSteps) {
        if (level >= step.level) return step.range;
    }
    return -550;
}

}  // namespace comlib
