/*
 * Parses the copy's destination drive, names a drive, renders the progress bar's text, and decides
 * which percentage reports get drawn. parse_copy_drive reads a leading digit with from_chars or
 * takes one letter with an optional colon, maps both to the same numbering, then applies one range
 * check. ProgressThrottle::show keeps the last drawn percentage, which is what each later report
 * is compared against.
 */
#include "tools/remote/progress.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace tamrel::remote {
namespace {

constexpr std::uint32_t kBarCells = 20;
constexpr std::uint32_t kFileStep = 10;  // points between two lines of the bar in a file or pipe

std::uint32_t clamped(std::uint32_t percent) { return std::min<std::uint32_t>(percent, 100); }

}  // namespace

std::optional<std::int32_t> parse_copy_drive(std::string_view text) {
    // Stays -1 for a letter outside A-Z and a-z, so the range check below rejects it.
    std::int32_t drive = -1;
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, drive);
        if (ec != std::errc() || ptr != end) return std::nullopt;
    } else {
        if (text.size() == 2 && text[1] == ':') text.remove_suffix(1);
        if (text.size() != 1) return std::nullopt;
        const char letter = text[0];
        if (letter >= 'A' && letter <= 'Z') drive = letter - 'A';
        if (letter >= 'a' && letter <= 'z') drive = letter - 'a';
    }
    if (drive < kFirstCopyDrive || drive > kLastCopyDrive) return std::nullopt;
    return drive;
}

std::string drive_name(std::int32_t drive) { return std::string(1, static_cast<char>('A' + drive)) + ":"; }

std::string progress_bar(std::uint32_t percent) {
    percent = clamped(percent);
    // Integer division floors: 45 gives 45 x 20 / 100 = 9 cells, 99 gives 19, and only 100 fills
    // all 20.
    const std::uint32_t filled = percent * kBarCells / 100;
    char number[8];
    (void)std::snprintf(number, sizeof number, "%3u%%", static_cast<unsigned>(percent));
    return "copy [" + std::string(filled, '#') + std::string(kBarCells - filled, '.') + "] " + number;
}

bool ProgressThrottle::show(std::uint32_t percent) {
    percent = clamped(percent);
    bool wanted = false;
    if (!last_shown_) {
        wanted = true;
    } else if (terminal_) {
        wanted = percent != *last_shown_;
    } else {
        // With 95 last drawn, 100 is under 95 + 10 but the second clause still draws it, so a file
        // always ends on 100.
        wanted = percent >= *last_shown_ + kFileStep || (percent == 100 && *last_shown_ < 100);
    }
    if (wanted) last_shown_ = percent;
    return wanted;
}

}  // namespace tamrel::remote
