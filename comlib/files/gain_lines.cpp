#include "comlib/files/gain_lines.hpp"

#include "comlib/files/project_lines.hpp"
#include "comlib/files/text_numbers.hpp"
#include "platform/fs/text_line_reader.hpp"

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t kGainField = 1;
constexpr std::size_t kPowerField = 3;
constexpr std::size_t kTimeField = 7;

// Field `index` of `line` between commas, counting empty fields; empty when there are fewer.
std::u16string_view field_at(std::u16string_view line, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t comma = line.find(u',', start);
        if (comma == std::u16string_view::npos) return {};
        start = comma + 1;
    }
    const std::size_t end = line.find(u',', start);
    return line.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
}

// Within [low, high]; a NaN is not.
bool within(double value, double low, double high) { return value >= low && value <= high; }

}  // namespace

std::optional<GainLine> parse_gain_line(std::u16string_view line) {
    if (!line.starts_with(kGainLinePrefix)) return std::nullopt;
    const double gain = text_to_double(field_at(line, kGainField));
    const double power = text_to_double(field_at(line, kPowerField));
    // Read wider than it is kept, so a time beyond 32 bits is out of range rather than
    // saturated into it.
    const std::int64_t time = text_to_int64(field_at(line, kTimeField));
    if (!within(gain, -kGainLineGainLimitDb, kGainLineGainLimitDb) ||
        !within(power, kGainLinePowerMinDbm, kGainLinePowerMaxDbm) || time < 0 || time > kGainLineTimeMax) {
        return GainLine{0.0F, kNoPower, 0, false};
    }
    // In range, so each conversion is exact (time) or the nearest float (gain and power).
    return GainLine{static_cast<float>(gain), static_cast<float>(power), static_cast<int>(time), true};
}

bool is_gps_line(std::u16string_view line) { return line.starts_with(kGpsLinePrefix); }

platform::Result<GainTables> read_gain_lines(const platform::DriveTable& drives,
                                             std::u16string_view project_path,
                                             std::size_t expected_seconds) {
    auto posix = drives.resolve(project_path);
    if (!posix) return posix.status();
    auto reader = platform::TextLineReader::open(*posix);
    if (!reader) return reader.status();

    // The table grows line by line rather than being reserved: expected_seconds comes from a
    // file and may be far larger than what the file holds.
    const std::size_t capacity =
        expected_seconds == std::numeric_limits<std::size_t>::max() ? expected_seconds : expected_seconds + 1;
    GainTables tables;
    // The gain of the latest valid line; empty until the first one.
    std::optional<float> last_valid_gain;
    bool header = true;
    for (;;) {
        auto line = reader->next_line();
        if (!line) return line.status();
        if (!line->has_value()) break;
        if (header) {  // line 1 is the header, read by parse_project_header
            header = false;
            continue;
        }
        const std::u16string& text = **line;
        if (is_gps_line(text)) {
            tables.gps_lines.push_back(text);
            continue;
        }
        const auto gain = parse_gain_line(text);
        if (!gain || tables.gain.size() == capacity) continue;
        // Play takes entry k as second k + 1 (the gain set each second, the loudest second's
        // position), so an invalid line is not dropped, which would move every later second
        // one place early: it keeps its place with a gain that changes nothing, the gain of
        // the second before it, and with kNoPower, so it is never the strongest. Invalid lines
        // before the first valid one take that line's gain when it comes.
        if (gain->valid) {
            if (!last_valid_gain) std::fill(tables.gain.begin(), tables.gain.end(), gain->gain);
            last_valid_gain = gain->gain;
        }
        tables.gain.push_back(gain->valid ? gain->gain : last_valid_gain.value_or(0.0F));
        tables.power.push_back(gain->power);
        if (gain->valid && gain->power > tables.max_power) {
            tables.max_power = gain->power;
            tables.max_power_time = gain->time;
            tables.lines_to_max = tables.gain.size();
        }
    }
    if (platform::Status s = reader->close(); !s) return s;
    return tables;
}

