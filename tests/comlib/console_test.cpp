// The command console: queue, lookup, argument forms and the console thread end to end.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "comlib/console/command_line.hpp"
#include "comlib/core/command_queue.hpp"
#include "comlib/core/command_table.hpp"
#include "session_fixture.hpp"

namespace {

using namespace std::chrono_literals;

// The queue holds at most 5000 lines: the 5001st push returns 6915 instead of 0 and is not stored,
// so the size stays 5000. A non-blocking take frees one slot, and the next push succeeds again.
TEST(CommandQueue, RefusesThe5001stLineAndAcceptsAgainAfterATake) {
    comlib::CommandQueue queue;
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(queue.push(u"line"), 0U);
    EXPECT_EQ(queue.push(u"one too many"), 6915U);
    EXPECT_EQ(queue.size(), 5000U);
    ASSERT_TRUE(queue.take(0ms).has_value());
    EXPECT_EQ(queue.push(u"fits again"), 0U);
}

// The take must hand back the pushed line as soon as it arrives, whichever thread runs first; the
// 10 s limit only bounds a hung test.
TEST(CommandQueue, AQueuedLineWakesAWaitingTakeAtOnce) {
    comlib::CommandQueue queue;
    std::thread producer([&queue] { queue.push(u"record 1"); });
    const auto line = queue.take(10s);  // would time out only if the line never arrived
    producer.join();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, u"record 1");
}

// Each row's id equals its index and the last unit of its name is a terminator. The table's total
// byte size is pinned at 132 × 2052.
TEST(CommandTable, EveryRowIsItsIndexWithA1024UnitName) {
    for (std::size_t row = 0; row < TM_CONSOLE_CMD_COUNT; ++row) {
        EXPECT_EQ(gt_TmCACC[row].id, row);
        EXPECT_EQ(gt_TmCACC[row].name[TM_CONSOLE_CMD_NAME_LEN - 1], u'\0');
    }
    EXPECT_EQ(sizeof gt_TmCACC, 132U * 2052U);
}

// Only the first word is looked up, leading blanks are skipped, and the match is whole and
// case-sensitive: "Record", "recordx" and the empty line all miss, and a miss returns 132 instead
// of a row.
TEST(CommandLookup, FindsTheFirstExactCaseSensitiveRow) {
    struct Case {
        std::u16string_view line;
        std::size_t row;
    };
    const Case cases[] = {
        {u"search", 0},          {u"record 1", 5},        {u"play", 7},
        {u"preview 0", 11},      {u"t2recordfreq 1", 71}, {u"t2recordiqrate", 79},
        {u"hdr_play 1", 117},    {u"evtrecord", 126},     {u"None", 3},
        {u"   capturefreq 5", 31}, {u"Record", 132},      {u"", 132},
        {u"recordx", 132},       {u"evtgen x y", 130},
    };
    for (const auto& c : cases) {
        const CommandWord word = split_command_word(c.line);
        EXPECT_EQ(find_command_row(word.word), c.row) << std::string(c.line.begin(), c.line.end());
    }
}

// The word's end counts leading blanks: two spaces plus the eight units of "playfile" give 10. The
// file argument starts after the separating blank and keeps inner spaces. It is empty when nothing
// follows the word.
TEST(CommandLine, ArgumentsStartAfterTheRealEndOfTheWord) {
    const std::u16string_view line = u"  playfile D:\\Tamrel Data\\a b.wpj";
    const CommandWord word = split_command_word(line);
    EXPECT_EQ(word.word, u"playfile");
    EXPECT_EQ(word.end, 10U);
    EXPECT_EQ(file_argument(line, word.end), u"D:\\Tamrel Data\\a b.wpj");
    EXPECT_EQ(file_argument(u"playfile", 8), u"");
    EXPECT_EQ(file_argument(u"playfile ", 8), u"");
}

// The first argument is a scan result and the second the expected count. A result of -1 gives
// read, a full count gives write, and a partial count, zero included, gives usage.
TEST(CommandLine, ScanResultSelectsTheForm) {
    EXPECT_EQ(argument_form(-1, 2), ArgumentForm::read);
    EXPECT_EQ(argument_form(2, 2), ArgumentForm::write);
    EXPECT_EQ(argument_form(1, 2), ArgumentForm::usage);
    EXPECT_EQ(argument_form(0, 1), ArgumentForm::usage);
}

class ConsoleTest : public SessionTest {};

// Each line is echoed as typed, then answered with No Command and the split word, without its
// leading blanks, then closed with a ">" prompt. Waiting for four prompts means all four lines
// were handled. "None" gets No Command even though the lookup finds it at row 3.
TEST_F(ConsoleTest, UnknownWordsAreEchoedAnsweredAndClosedWithPrompt) {
    session_->BeginThread();
    for (const char16_t* line : {u"hello", u"Record", u"  None", u""}) {
        ASSERT_EQ(session_->TmTypeEditAddCmd(line), 0U);
    }
    ASSERT_TRUE(window_.wait_until(
        [](const auto& entries) {
            int prompts = 0;
            for (const auto& e : entries) prompts += e.text == u">" ? 1 : 0;
            return prompts == 4;
        },
        10s));
    const auto echoes = window_.texts_of(platform::kMsgCommandEcho);
    EXPECT_EQ(echoes, (std::vector<std::u16string>{u"hello", u"Record", u"  None", u""}));
    std::vector<std::u16string> lines;
    for (const auto& text : window_.texts_of(platform::kMsgStatusLine)) {
        // Periodic "Update Time" lines are dropped so that only the console's answers are
        // compared.
        if (text.rfind(u"Update Time", 0) != 0) lines.push_back(text);
    }
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"No Command(hello)", u">", u"No Command(Record)",
                                                  u">", u"No Command(None)", u">",
                                                  u"No Command()", u">"}));
}

// BeginThread starts five threads and a second call adds none. TerminateAllThread brings the count
// to zero and can be repeated, and power-off then frees the engine's ring.
TEST_F(ConsoleTest, ASecondBeginThreadStartsNoSecondSetAndShutDownLeavesNoThread) {
    session_->BeginThread();
    EXPECT_EQ(comlib::parts_of(*session_).running_threads(), 5U);
    session_->BeginThread();
    EXPECT_EQ(comlib::parts_of(*session_).running_threads(), 5U);
    session_->TerminateAllThread();
    EXPECT_EQ(comlib::parts_of(*session_).running_threads(), 0U);
    session_->TerminateAllThread();  // nothing left to stop: returns at once
    session_->TmSetPowerOff();
    EXPECT_EQ(comlib::parts_of(*session_).engine.ring(), nullptr);
}

// The ring exists before any thread starts and sits on a 4096-byte boundary. Destroying the
// session after power-off must not free it a second time.
TEST_F(ConsoleTest, TerminateWithNothingStartedReturnsAndPowerOffThenDestroyFreesOnce) {
    session_->TerminateAllThread();
    EXPECT_EQ(comlib::parts_of(*session_).running_threads(), 0U);
    EXPECT_NE(comlib::parts_of(*session_).engine.ring(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(comlib::parts_of(*session_).engine.ring()) % 4096, 0U);
    session_->TmSetPowerOff();
    EXPECT_EQ(comlib::parts_of(*session_).engine.ring(), nullptr);
    session_.reset();  // destroying after power-off stops and frees nothing twice
}

}  // namespace
