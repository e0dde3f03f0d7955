/*
 * Answers the host's "sim" command lines. "sim trigger" raises the simulated board's trigger input
 * through the sim control interface, "sim status" prints describe_simulator()'s lines, and
 * anything else prints the list of sim commands. Lines are split into a command word and a
 * blank-trimmed rest, so "  sim   status  " matches. A line whose command word is sim is always
 * answered on the output queue, and other lines return false.
 */
#include "host/sim_command.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tamrelapi/device_select.hpp"
#include "tamrelapi/sim/control.hpp"

namespace {

namespace control = tamrel::sim::control;
using tamrel::api::DeviceKind;

constexpr const char* kNoBoard = "sim: device none: no simulated board is fitted";

// The words of `line` after leading blanks: the command word and the rest, blanks trimmed.
struct Words {
    // Both views point into the caller's line, which must outlive them.
    std::string_view command;
    std::string_view rest;
};

// Only spaces separate words. For " sim  trigger ", start is 1 and end is 4, so the command is
// "sim"; the rest "  trigger " loses its leading and trailing blanks and becomes "trigger". An
// all-blank line gives two empty views.
Words split(std::string_view line) {
    const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
    const std::size_t end = std::min(line.find(' ', start), line.size());
    std::string_view rest = line.substr(end);
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    // For an empty or all-blank rest, find_last_not_of gives npos and npos + 1 wraps to 0, so the
    // rest is left empty.
    rest = rest.substr(0, rest.find_last_not_of(' ') + 1);
    return {line.substr(start, end - start), rest};
}

const char* content_name(tamrel::sim::CaptureContent content) {
    switch (content) {
    case tamrel::sim::CaptureContent::signal: return "signal";
    case tamrel::sim::CaptureContent::counter: return "counter";
    case tamrel::sim::CaptureContent::constant: return "constant";
    }
    // Reached only for a value outside the enumerators, which is reported as signal.
    return "signal";
}

std::string pacing_text(tamrel::api::CapturePacing pacing) {
    if (pacing.unpaced) return "unpaced";
    char text[48];
    // %g drops trailing zeros: a factor of 1 prints "1x real time", and 0.5 prints "0.5x real
    // time".
    std::snprintf(text, sizeof text, "%gx real time", pacing.speed_factor);
    return text;
}

void list_commands(OutputQueue& out) {
    out.push(std::string("  ") + kSimTriggerHelp);
    out.push(std::string("  ") + kSimStatusHelp);
}

// Only exactly 1 reads as on; any other value, 2 included, prints off.
const char* on_off(unsigned on) { return on == 1 ? "on" : "off"; }

// A setting the session may not have made yet: its value and unit, or "not set".
template <typename T>
std::string value_or_unset(const std::optional<T>& value, const char* unit) {
    // The unit is appended directly, so callers begin it with a space.
    return value ? std::to_string(*value) + unit : std::string("not set");
}

}  // namespace

std::vector<std::string> describe_simulator() {
    const DeviceKind kind = control::device_kind();
    // With no board, the single kNoBoard line is returned and no other control reading is made.
    if (kind == DeviceKind::none) return {kNoBoard};
    std::vector<std::string> lines;
    char text[256];
    std::snprintf(text, sizeof text, "sim: device %s, %s; trigger input %u",
                  tamrel::api::device_kind_name(kind), control::is_open() ? "open" : "closed",
                  control::readings().trigger_in_level);
    lines.emplace_back(text);

    const tamrel::sim::CaptureStats stats = control::capture_stats();
    char state[64];
    if (stats.running) {
        std::snprintf(state, sizeof state, "running at %u samples/s", stats.rate);
    } else {
        std::snprintf(state, sizeof state, "stopped");
    }
    std::snprintf(text, sizeof text, "sim: capture %s; %s content, pacing %s", state,
                  content_name(control::capture_content()), pacing_text(control::capture_pacing()).c_str());
    lines.emplace_back(text);

    std::snprintf(text, sizeof text,
                  "sim: capture run: produced %" PRIu64 " bytes, delivered %" PRIu64 ", lost %" PRIu64
                  ", waiting %" PRIu64 ", discarded %" PRIu64 "; FIFO overflows %" PRIu64,
                  stats.produced, stats.delivered, stats.lost, stats.waiting, stats.discarded, stats.overflows);
    lines.emplace_back(text);
    // Only the second-generation board adds the record and play lines; the first generation gets
    // the three lines above.
    if (kind == DeviceKind::second_generation) {
        // What the session told the board: a user sees here that a setting reached it.
        const tamrel::sim::TransferSettings transfer = control::transfer_settings();
        const tamrel::sim::CaptureSettings capture = control::capture_settings();
        const tamrel::sim::SystemSettings system = control::system_settings();
        std::snprintf(text, sizeof text,
                      "sim: record: system mode %u, centre %u Hz, rate %u samples/s, range %d x 0.1 dBm, AGC %s "
                      "(%u ms), playback %s; reference %s, trigger %s, trigger output %s",
                      transfer.system_mode, transfer.record_freq, transfer.record_iq_rate,
                      static_cast<int>(capture.range), on_off(capture.agc), capture.agc_speed,
                      on_off(capture.loop_through), system.ref_10m == 1 ? "external" : "internal",
                      on_off(system.trigger), system.trigger_out_level == 1 ? "high" : "low");
        lines.emplace_back(text);
        const tamrel::sim::PlaySettings play = control::play_settings();
        // awgn_levels packs two 16-bit levels: the low half is printed as the signal level, the
        // high half as the noise level.
        std::snprintf(text, sizeof text,
                      "sim: play: centre %s, rate %s, user gain %s, spectral inversion %s, noise injection %s "
                      "(signal %u, noise %u)",
                      value_or_unset(play.tm2_freq, " Hz").c_str(), value_or_unset(play.tm2_iq_rate, " samples/s").c_str(),
                      value_or_unset(play.user_gain, " x 0.1 dB").c_str(), on_off(play.spectral_inversion),
                      on_off(play.awgn_enable), play.awgn_levels & 0xFFFFU, play.awgn_levels >> 16);
        lines.emplace_back(text);
    }
    return lines;
}

bool run_sim_command(const std::string& line, OutputQueue& out) {
    const Words words = split(line);
    if (words.command != "sim") return false;
    // The rest must be exactly the word, so "sim trigger now" is treated as an unknown sim
    // command.
    if (words.rest == "trigger") {
        if (control::device_kind() == DeviceKind::none) {
            out.push(std::string(kNoBoard) + "; nothing raised");
            return true;
        }
        control::raise_trigger();
        out.push("sim: trigger input raised");
        return true;
    }
    if (words.rest == "status") {
        for (std::string& text : describe_simulator()) out.push(std::move(text));
        return true;
    }
    // A bare "sim" and an unknown sub-command both end with the command list, and both count as
    // answered.
    if (words.rest.empty()) {
        out.push("Simulator commands:");
    } else {
        out.push("Unknown sim command '" + std::string(words.rest) + "'; the simulator commands:");
    }
    list_commands(out);
    return true;
}
