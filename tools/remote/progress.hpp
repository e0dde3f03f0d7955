#pragma once
// The copy command's pieces that need no instrument: the destination drive argument and the
// progress bar, its text and which reports of the percentage are shown.
//
// Thread-safety: free functions and a plain value class; one ProgressThrottle per display.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamrel::remote {

// The drives a copy may go to: 3 (D:) to 24 (Y:), the numbering of the settings block's drive.
inline constexpr std::int32_t kFirstCopyDrive = 3;
inline constexpr std::int32_t kLastCopyDrive = 24;

// "4", "E", "e" or "E:" is 4; nothing for anything else and for drives outside 3..24.
std::optional<std::int32_t> parse_copy_drive(std::string_view text);
// "E:" for 4.
std::string drive_name(std::int32_t drive);

// "copy [#########...........]  45%": 20 cells of 5 points each, the percentage right-aligned
// in three places. A percentage above 100 is drawn as 100.
std::string progress_bar(std::uint32_t percent);

// Which percentage reports are drawn. On a terminal the bar is redrawn in place, so every change
// is drawn. In a file or pipe each drawing is a line of its own: the first report, then each one
// 10 points or more past the last drawn, and 100 - eleven lines at most for a whole copy.
class ProgressThrottle {
public:
    explicit ProgressThrottle(bool terminal) : terminal_(terminal) {}

    // Whether `percent` is to be drawn; remembers it when it is.
    bool show(std::uint32_t percent);

private:
    bool terminal_;
    std::optional<std::uint32_t> last_shown_;
};

}  // namespace tamrel::remote
