// The black-box ring on its own: building and linking, events and the groups they keep, the
// refusals, and the ring going on around kept groups.

#include <gtest/gtest.h>

#include <vector>

#include "comlib/blackbox/black_box_ring.hpp"
#include "comlib/core/status_codes.hpp"

namespace {

using comlib::BlackBoxRing;
using comlib::EventMark;
using comlib::SavedGroup;
constexpr unsigned kRefused = comlib::status::kRefused;

// A ring of `n` files in which files 0 .. current-1 were recorded and `current` is recording.
void record_up_to(BlackBoxRing& ring, std::int32_t current) {
    // Every file before `current` is set to recorded, so a helper call with `current` 0 leaves
    // nothing recorded and only sets file 0 recording.
    for (std::int32_t i = 0; i < current; ++i) ring.set_state(ring.record(i), TM_BBR_FILE_RECORDED);
    ring.set_recording(current, -1, nullptr);
}

// Only file, position and mask are set, and the mask defaults to the trigger type, so each test
// states just the fields it checks.
EventMark mark_at(std::int32_t file, std::int64_t position = 0, std::int32_t mask = TM_BBR_MASK_TRIGGER) {
    EventMark mark;
    mark.file_index = file;
    mark.position = position;
    mark.mask_type = mask;
    return mark;
}

// Follows next links from `from` for `steps` files.
std::vector<std::int32_t> walk(const BlackBoxRing& ring, std::int32_t from, int steps) {
    std::vector<std::int32_t> seen;
    std::int32_t at = from;
    for (int i = 0; i < steps; ++i) {
        at = ring.next_index(at);
        seen.push_back(at);
    }
    return seen;
}

// A fresh ring is circular: file 3 links forward to 0 and file 0 back to 3, and next(-1) yields
// the first record although record(-1) is null.
TEST(BlackBoxRingTest, ABuiltRingLinksEveryFileBothWaysAndIsAllFree) {
    BlackBoxRing ring;
    ring.build(4);
    ASSERT_EQ(ring.size(), 4);
    EXPECT_EQ(ring.available(), 4);
    EXPECT_EQ(ring.recording(), -1);
    EXPECT_EQ(ring.next(-1), ring.record(0));
    EXPECT_EQ(ring.prev(0), ring.record(3));
    EXPECT_EQ(ring.next(3), ring.record(0));
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ring.record(i)->Index, i);
        EXPECT_EQ(ring.record(i)->Type, TM_BBR_FILE_FREE);
        EXPECT_EQ(ring.record(i)->Next->Prev, ring.record(i));
    }
    EXPECT_EQ(ring.record(4), nullptr);
    EXPECT_EQ(ring.record(-1), nullptr);
    EXPECT_EQ(ring.next(4), nullptr);
}

// In a 20-file ring, an event in file 7 with a keep count of 3 keeps one file before it and one
// after it: the group closes at 8, `before` is 5, and available drops from 20 to 17. Keeping the
// group then links 5 straight to 9 and cuts the outer links of 6 and 8.
TEST(BlackBoxRingTest, AnEventInFileSevenKeepsSixSevenAndEightAndTheRingGoesOnInNine) {
    BlackBoxRing ring;
    ring.build(20);
    record_up_to(ring, 7);
    ASSERT_EQ(ring.receive_event(mark_at(7, 1234), 3), 0U);
    EXPECT_EQ(ring.state(8), TM_BBR_FILE_CLOSES);
    EXPECT_EQ(ring.available(), 17);

    const std::optional<SavedGroup> group = ring.pending_group(8, 3);
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(group->files, (std::vector<std::int32_t>{6, 7, 8}));
    EXPECT_EQ(group->before, 5);
    EXPECT_EQ(group->mark.position, 1234);
    const SavedGroup kept = ring.keep_group(*group);
    EXPECT_EQ(kept.event_number, 0);
    for (std::int32_t i : {6, 7, 8}) EXPECT_EQ(ring.state(i), TM_BBR_FILE_KEPT);
    EXPECT_EQ(ring.state(5), TM_BBR_FILE_FREE);
    EXPECT_EQ(ring.next_index(5), 9);
    EXPECT_EQ(ring.prev(9), ring.record(5));
    EXPECT_EQ(ring.prev(6), nullptr);
    EXPECT_EQ(ring.next(8), nullptr);
    EXPECT_EQ(ring.events_saved(), 1);
}

// File 0 has no recorded file before it, so the group runs forward as 0, 1, 2 and closes at 2,
// while `before` wraps round to 9, the last file of the 10-file ring.
TEST(BlackBoxRingTest, AnEventInTheVeryFirstFileKeepsTheFirstThree) {
    BlackBoxRing ring;
    ring.build(10);
    record_up_to(ring, 0);
    ASSERT_EQ(ring.receive_event(mark_at(0), 3), 0U);
    EXPECT_EQ(ring.state(2), TM_BBR_FILE_CLOSES);
    const auto group = ring.pending_group(2, 3);
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(group->files, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(group->before, 9);
}

// File 1 in a 6-file ring gives the group 0, 1, 2; once it is kept, the three free files form a
// ring of their own.
TEST(BlackBoxRingTest, TheRingWrapsPastKeptFilesAndNeverReachesThemAgain) {
    BlackBoxRing ring;
    ring.build(6);
    record_up_to(ring, 1);
    ASSERT_EQ(ring.receive_event(mark_at(1), 3), 0U);
    ring.keep_group(*ring.pending_group(2, 3));
    // Files 3, 4, 5 remain: the ring runs 3 → 4 → 5 → 3 ...
    EXPECT_EQ(ring.next_index(5), 3);
    // The walk starts at 5, the closing file 2 plus the keep count 3, and cycles only through 3, 4
    // and 5.
    EXPECT_EQ(walk(ring, 2 + 3, 7), (std::vector<std::int32_t>{3, 4, 5, 3, 4, 5, 3}));
    EXPECT_EQ(ring.available(), 3);
}

// The event is refused and nothing changes.
struct RefusalCase {
    const char* name;
    // A value of 0 leaves the ring unbuilt, so size() is 0 and the state check below has nothing
    // to loop over.
    std::int32_t files;
    // The file that record_up_to leaves recording; every file before it is recorded.
    std::int32_t recording;
    std::int32_t event_file;
    std::int32_t keep;
};

class BlackBoxRingRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BlackBoxRingRefusalTest, IsRefusedAndChangesNothing) {
    const RefusalCase& c = GetParam();
    BlackBoxRing ring;
    if (c.files > 0) {
        ring.build(c.files);
        record_up_to(ring, c.recording);
    }
    // The count is read before the call so the test can show that a refusal promises no files.
    const std::int32_t available = ring.available();
    EXPECT_EQ(ring.receive_event(mark_at(c.event_file), c.keep), kRefused) << c.name;
    EXPECT_EQ(ring.available(), available);
    // No file may be left in the closing state, which an accepted event sets on the group's last
    // file.
    for (std::int32_t i = 0; i < ring.size(); ++i) EXPECT_NE(ring.state(i), TM_BBR_FILE_CLOSES) << c.name;
}

// Reading the cases: 3 files with 3 available cannot keep 3, so more files must be free than the
// group takes; file 6 is refused while file 3 is recording; and with file 6 recording, an event in
// file 2 would close at 3, which is already recorded.
INSTANTIATE_TEST_SUITE_P(
    Events, BlackBoxRingRefusalTest,
    ::testing::Values(RefusalCase{"no ring", 0, 0, 0, 3}, RefusalCase{"index below the ring", 10, 5, -1, 3},
                      RefusalCase{"index beyond the ring", 10, 5, 10, 3},
                      RefusalCase{"a huge index", 10, 5, 2'000'000'000, 3},
                      RefusalCase{"as many files available as kept", 3, 1, 1, 3},
                      RefusalCase{"keep count 0", 10, 5, 5, 0}, RefusalCase{"keep count 6", 20, 10, 10, 6},
                      RefusalCase{"a file not recorded yet", 10, 3, 6, 3},
                      RefusalCase{"a group already complete", 10, 6, 2, 3}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) {
        std::string name = param.param.name;
        // gtest allows only letters, digits and underscores in parameter names, so each space
        // becomes '_'.
        for (char& ch : name) ch = (ch == ' ') ? '_' : ch;
        return name;
    });

// The first event promises files 6, 7 and 8. A second event in file 7, an event in file 6 that
// would close at 7, and an event in the still-pending file 8 are all refused, so available stays
// at 17.
TEST(BlackBoxRingTest, AnEventWithinReachOfAPendingOneIsRefused) {
    BlackBoxRing ring;
    ring.build(20);
    record_up_to(ring, 7);
    ASSERT_EQ(ring.receive_event(mark_at(7), 3), 0U);  // closes at 8, keeps 6 7 8
    EXPECT_EQ(ring.receive_event(mark_at(7), 3), kRefused);  // its file is promised
    EXPECT_EQ(ring.receive_event(mark_at(6), 3), kRefused);  // would close at 7, inside the group
    ring.set_recording(8, -1, nullptr);
    ring.set_state(ring.record(7), TM_BBR_FILE_RECORDED);
    EXPECT_EQ(ring.receive_event(mark_at(8), 3), kRefused);  // the pending file itself
    EXPECT_EQ(ring.available(), 17);
}

// After group 0, 1, 2 is kept, files 3 to 6 remain and available is 4. The second group leaves
// only file 6, and a keep count of 1 against 1 available file is refused, as in the "as many files
// available as kept" case.
TEST(BlackBoxRingTest, WhenEveryFileIsPromisedNoMoreEventsAreAccepted) {
    BlackBoxRing ring;
    ring.build(7);
    record_up_to(ring, 1);
    ASSERT_EQ(ring.receive_event(mark_at(1), 3), 0U);  // keeps 0 1 2
    EXPECT_EQ(ring.available(), 4);
    ring.keep_group(*ring.pending_group(2, 3));
    ring.set_recording(3, -1, nullptr);
    ASSERT_EQ(ring.receive_event(mark_at(3), 3), 0U);  // 6 is free: keeps 3 4 5
    EXPECT_EQ(ring.available(), 1);
    EXPECT_EQ(ring.receive_event(mark_at(3), 1), kRefused);
}

TEST(BlackBoxRingTest, EachPendingEventKeepsItsOwnMark) {
    BlackBoxRing ring;
    ring.build(30);
    record_up_to(ring, 7);
    ASSERT_EQ(ring.receive_event(mark_at(7, 100, TM_BBR_MASK_ATSC), 3), 0U);  // closes at 8
    ring.set_state(ring.record(7), TM_BBR_FILE_RECORDED);
    for (std::int32_t i = 8; i < 14; ++i) ring.set_state(ring.record(i), TM_BBR_FILE_RECORDED);
    // The loop above overwrote file 8 with recorded, so its closing state is set again to keep the
    // first event pending.
    ring.set_state(ring.record(8), TM_BBR_FILE_CLOSES);
    ring.set_recording(14, -1, nullptr);
    ASSERT_EQ(ring.receive_event(mark_at(14, 200, TM_BBR_MASK_BWPOWER), 3), 0U);  // closes at 15
    const auto first = ring.pending_group(8, 3);
    const auto second = ring.pending_group(15, 3);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->mark.position, 100);
    EXPECT_EQ(first->mark.mask_type, TM_BBR_MASK_ATSC);
    EXPECT_EQ(second->mark.position, 200);
    EXPECT_EQ(second->mark.mask_type, TM_BBR_MASK_BWPOWER);
}

TEST(BlackBoxRingTest, ACancelledEventGivesItsFilesBack) {
    BlackBoxRing ring;
    ring.build(10);
    record_up_to(ring, 4);
    ASSERT_EQ(ring.receive_event(mark_at(4), 3), 0U);
    EXPECT_EQ(ring.available(), 7);
    // File 5 is the closing file of the group 4 was given, and cancelling frees all three promised
    // files: available goes from 7 back to 10.
    ring.cancel_event(5, 3);
    EXPECT_EQ(ring.state(5), TM_BBR_FILE_RECORDED);
    EXPECT_EQ(ring.available(), 10);
    EXPECT_FALSE(ring.pending_group(5, 3).has_value());
}

TEST(BlackBoxRingTest, AGroupCannotBeWalkedThroughAKeptGroupsCutLink) {
    BlackBoxRing ring;
    ring.build(10);
    record_up_to(ring, 1);
    ASSERT_EQ(ring.receive_event(mark_at(1), 3), 0U);
    ring.keep_group(*ring.pending_group(2, 3));
    // A record set to "closes" by hand inside the kept group has no group before it.
    ring.set_state(ring.record(1), TM_BBR_FILE_CLOSES);
    // A group of 3 closing at 1 would have to reach back through file 0, whose back link
    // keep_group has cut.
    EXPECT_FALSE(ring.pending_group(1, 3).has_value());
}

}  // namespace
