#pragma once
// Reading the per-second lines of a project file (everything after line 1) for play: the gain
// and power of each second, the second of the strongest power, and the GPS sentences.
//
// Thread-safety: free functions; safe from any thread (the drive table is thread-safe). The
// tables returned belong to the caller.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/drive_table.hpp"
#include "platform/status.hpp"

// Where the power tracking starts: any real reading is above it.
inline constexpr float kNoPower = -200.0F;

// What the fields of a gain line may hold, both ends included: far more than any recording
// holds (the recorder writes the device's capture gain, tens of dB, and as power that gain plus
// the level in dB full scale, above -175 dBFS for any second not all zeros, plus a few dB of
// calibration), and little enough that every value in tenths fits the 16 bits the board and the
// host take. A NaN is in no range. A second of all-zero samples has the power -inf on disk
// (10·log10 of 0): its line is invalid too, which costs nothing, since silence plays the same
// at any gain.
inline constexpr double kGainLineGainLimitDb = 1000.0;     // |gain|
inline constexpr double kGainLinePowerMinDbm = -1000.0;
inline constexpr double kGainLinePowerMaxDbm = 1000.0;
inline constexpr std::int64_t kGainLineTimeMax = 2'147'483'647;  // time from 0

struct GainLine {
    float gain = 0.0F;    // dB
    float power = 0.0F;   // dBm
    int time = 0;         // the second, from 1
    // False when a field was outside its range; the values are then the neutral ones.
    bool valid = true;
};

// A line whose first five units are "$GAIN": its fields between commas (empty ones keep their
// place) give field 1 the gain, field 3 the power (both read as wcstod), field 7 the time (read
// as a 64-bit integer, so a time beyond 32 bits is seen as such, not saturated). A missing or
// unconvertible field reads 0, which is in range. When any field is outside its range above (a
// NaN, an infinity, 1e300, a negative time, ...) the line is invalid: it is returned with
// `valid` false and the neutral values gain 0 dB, power kNoPower, time 0, never with what it
// held, so nothing out of range leaves this function. Empty for any other line.
std::optional<GainLine> parse_gain_line(std::u16string_view line);

// A line that begins with "$GPRMC".
bool is_gps_line(std::u16string_view line);

struct GainTables {
    // One entry per gain line, in file order, at most expected_seconds + 1 of them; gain lines
    // beyond that are ignored. Entry k is second k + 1 to play, so an invalid gain line keeps
    // its place rather than shifting the seconds after it: its gain is that of the nearest
    // valid line before it (of the first valid line after it when none comes before; 0 dB when
    // the file has no valid gain line), its power kNoPower.
    std::vector<float> gain;
    std::vector<float> power;
    // The strongest power among the stored valid lines (the first of equal ones), the time
    // field of its line, and how many gain lines (valid or not) were read up to and including
    // it; kNoPower, 0, 0 when there is no valid gain line.
    float max_power = kNoPower;
    int max_power_time = 0;
    std::size_t lines_to_max = 0;
    // The GPS sentences of the whole file in order, without their line ends.
    std::vector<std::u16string> gps_lines;
};

// Reads the project file at `project_path` (Windows form, resolved through `drives`). Lines that
// are neither gain lines nor GPS sentences are passed over; a line longer than the reader's
// 1023-unit piece is seen as its pieces. Fails only when the file cannot be opened or read.
platform::Result<GainTables> read_gain_lines(const platform::DriveTable& drives,
                                             std::u16string_view project_path,
                                             std::size_t expected_seconds);

