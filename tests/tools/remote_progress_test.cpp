// The copy command's pieces that need no instrument: the destination drive argument, the
// progress bar's text, which percentages are drawn, and the bar among the printed packets on a
// terminal and in a file.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/remote/printer.hpp"
#include "tools/remote/progress.hpp"

namespace {

using namespace tamrel::remote;

// A drive is a number from 3 to 24 or a letter from D to Y in either case, with at most one
// trailing colon on a letter. A letter maps to its distance from A, so E and e give 4. Leading
// zeros pass ("04"), but signs, C, Z, a colon after a number, and 5000000000 (beyond 32 bits) are
// refused. drive_name maps back to an upper-case letter and colon.
TEST(RemoteCopyDrive, TakesANumberOrALetterOfTheDrivesDToY) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> drive;
    };
    const Case cases[] = {
        {"3", 3},       {"4", 4},         {"24", 24},       {"04", 4},        {"E", 4},
        {"e", 4},       {"E:", 4},        {"d:", 3},        {"Y", 24},        {"y:", 24},
        {"2", {}},      {"25", {}},       {"0", {}},        {"-4", {}},       {"+4", {}},
        {"4x", {}},     {"4:", {}},       {"C", {}},        {"c:", {}},       {"Z", {}},
        {"", {}},       {":", {}},        {"E::", {}},      {"EE", {}},       {"E\\", {}},
        {"5000000000", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_copy_drive(c.text), c.drive) << '"' << c.text << '"';
    }
    EXPECT_EQ(drive_name(3), "D:");
    EXPECT_EQ(drive_name(4), "E:");
    EXPECT_EQ(drive_name(24), "Y:");
}

// Filled cells are the percentage divided by five, rounded down: 4 gives none, 45 gives 9 and 99
// gives 19. The number is right-aligned in three places, and anything above 100 is drawn as 100.
TEST(RemoteProgress, TheBarHasTwentyCellsOfFivePointsAndTheRightAlignedPercentage) {
    struct Case {
        std::uint32_t percent = 0;
        const char* text = nullptr;
    };
    const Case cases[] = {
        {0, "copy [....................]   0%"},
        {4, "copy [....................]   4%"},
        {5, "copy [#...................]   5%"},
        {45, "copy [#########...........]  45%"},
        {99, "copy [###################.]  99%"},
        {100, "copy [####################] 100%"},
        {250, "copy [####################] 100%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progress_bar(c.percent), c.text) << c.percent;
    }
}

std::vector<std::uint32_t> shown(bool terminal, const std::vector<std::uint32_t>& reports) {
    // One throttle sees the whole sequence in order, since whether a report is drawn depends on
    // the ones drawn before it.
    ProgressThrottle throttle(terminal);
    std::vector<std::uint32_t> drawn;
    for (const std::uint32_t percent : reports) {
        if (throttle.show(percent)) drawn.push_back(percent);
    }
    return drawn;
}

TEST(RemoteProgress, InAFileEveryTenPointsAreALineOnATerminalEveryChangeIsDrawn) {
    std::vector<std::uint32_t> whole_copy;
    for (std::uint32_t p = 0; p <= 100; ++p) whole_copy.push_back(p);
    struct Case {
        const char* what;
        bool terminal;
        std::vector<std::uint32_t> reports;
        std::vector<std::uint32_t> drawn;
    };
    // In a file, the cases show a report drawn when it is the first, at least ten above the last
    // drawn, or the first to reach 100. In the uneven steps, 5 and 9 are skipped, 12 is drawn, 21
    // (nine above 12) is skipped, 25 and 96 are drawn, the first 100 is drawn and the second is
    // not. A report of 180 counts as reaching 100, so the later 100 is a repeat. On a terminal
    // only exact repeats are skipped.
    const Case cases[] = {
        {"a whole copy, file", false, whole_copy, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {"a single-file copy, file", false, {50, 100}, {50, 100}},
        {"uneven steps, file", false, {0, 5, 9, 12, 21, 25, 96, 100, 100}, {0, 12, 25, 96, 100}},
        {"above 100 counts as 100, file", false, {95, 180, 100}, {95, 180}},
        {"a whole copy, terminal", true, whole_copy, whole_copy},
        {"repeats, terminal", true, {0, 0, 1, 1, 2, 100, 100}, {0, 1, 2, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(c.terminal, c.reports), c.drawn) << c.what;
    }
}

std::vector<std::uint8_t> datagram(std::uint32_t cmd, std::uint32_t kind, std::size_t payload) {
    PacketBuffer buffer{};
    // Every payload byte is 7, and only the `size` bytes encode_packet reports as written are
    // kept.
    const std::vector<std::uint8_t> bytes(payload, 7);
    const std::size_t size = encode_packet(cmd, kind, bytes, buffer);
    return {buffer.begin(), buffer.begin() + static_cast<long>(size)};
}

// The same reports with a packet and a raw transfer in between, printed to a terminal and to a
// file.
std::string printed(bool terminal) {
    const auto report = datagram(TM_CMD_WATCHDOG_EXPIRED, TM_RW_NOTIFY, 0);
    const auto raw = datagram(TM_CMD_RAW_CAPTURE, TM_RW_RAW_FIRST, 10);
    std::ostringstream out;
    PacketPrinter printer(out, terminal);
    // The second progress(45) repeats the last drawing and so draws nothing in either mode. The
    // file mode also skips 50, which is only five above 45.
    printer.progress(0);
    printer.progress(45);
    printer.print(*decode_packet(report));
    printer.progress(45);
    printer.progress(50);
    printer.print(*decode_packet(raw));
    printer.progress(60);
    printer.progress(100);
    printer.line("copied");
    return out.str();
}

TEST(RemoteProgress, OnATerminalTheBarIsRedrawnInPlaceAndEndedByTheNextOutput) {
    // Each bar starts with "\r" and has no line end, so the next bar overwrites it. Before a
    // packet or line is printed, the open bar is ended with "\n". After the packet, 50 is drawn
    // because the terminal draws every change.
    EXPECT_EQ(printed(true),
              "\rcopy [....................]   0%"
              "\rcopy [#########...........]  45%\n"
              "[48/4] watchdog expired\n"
              "\rcopy [##########..........]  50%\n"
              "[3/raw] raw data, 1 chunks, 10 bytes\n"
              "\rcopy [############........]  60%"
              "\rcopy [####################] 100%\n"
              "copied\n");
}

TEST(RemoteProgress, InAFileEachDrawingIsALine) {
    // Without a terminal there is no "\r": each drawn bar is a line of its own, and 0, 45, 60 and
    // 100 are the reports ten or more apart or reaching 100.
    EXPECT_EQ(printed(false),
              "copy [....................]   0%\n"
              "copy [#########...........]  45%\n"
              "[48/4] watchdog expired\n"
              "[3/raw] raw data, 1 chunks, 10 bytes\n"
              "copy [############........]  60%\n"
              "copy [####################] 100%\n"
              "copied\n");
}

}  // namespace
