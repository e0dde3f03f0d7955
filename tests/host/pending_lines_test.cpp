// The host's lines waiting for room in the command queue: refused lines are kept, in order, and
// delivered when room comes; nothing is delivered out of turn and nothing is lost.

#include "host/pending_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A command queue of `room` free places; the console takes lines from it with make_room().
struct FakeQueue {
    std::size_t room;
    Lines taken;
    bool take(const std::string& line) {
        if (room == 0) return false;
        --room;
        taken.push_back(line);
        return true;
    }
};

TEST(PendingLines, DeliversAtOnceWhileThereIsRoom) {
    FakeQueue queue{3, {}};
    PendingLines pending([&](const std::string& line) { return queue.take(line); });
    pending.add("a");
    pending.add("b");
    EXPECT_EQ(queue.taken, (Lines{"a", "b"}));
    EXPECT_TRUE(pending.empty());
}

TEST(PendingLines, KeepsARefusedLineAndTheLinesAfterItUntilThereIsRoom) {
    FakeQueue queue{2, {}};
    PendingLines pending([&](const std::string& line) { return queue.take(line); });
    for (const char* line : {"a", "b", "c", "d", "e"}) pending.add(line);
    EXPECT_EQ(queue.taken, (Lines{"a", "b"}));
    EXPECT_EQ(pending.size(), 3U);

    pending.deliver_waiting();  // no room yet: nothing moves
    EXPECT_EQ(pending.size(), 3U);

    queue.room = 1;
    pending.deliver_waiting();
    EXPECT_EQ(queue.taken, (Lines{"a", "b", "c"}));
    EXPECT_EQ(pending.size(), 2U);

    // Room that comes as a new line arrives goes to the oldest waiting line first.
    queue.room = 1;
    pending.add("f");
    EXPECT_EQ(queue.taken, (Lines{"a", "b", "c", "d"}));

    queue.room = 10;
    pending.deliver_waiting();
    EXPECT_EQ(queue.taken, (Lines{"a", "b", "c", "d", "e", "f"}));
    EXPECT_TRUE(pending.empty());
}

TEST(PendingLines, LinesTheHostAnswersItselfWaitTheirTurn) {
    // The host's own commands never need room, but they must not overtake a waiting line.
    FakeQueue queue{0, {}};
    Lines answered;
    PendingLines pending([&](const std::string& line) {
        if (line.starts_with("help")) {
            answered.push_back(line);
            return true;
        }
        return queue.take(line);
    });
    pending.add("help");
    pending.add("record 1");
    pending.add("help record");
    EXPECT_EQ(answered, (Lines{"help"}));
    queue.room = 1;
    pending.deliver_waiting();
    EXPECT_EQ(queue.taken, (Lines{"record 1"}));
    EXPECT_EQ(answered, (Lines{"help", "help record"}));
    EXPECT_TRUE(pending.empty());
}

}  // namespace
