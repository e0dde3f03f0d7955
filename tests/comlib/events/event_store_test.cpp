// The event recorder's account of its folders on its own: the budgets from the drive's figures,
// the ring making room and handing recordings to a pending event, the event list making room and
// taking new events, and the ready information.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "comlib/events/event_store.hpp"

namespace {

using comlib::DroppedEvent;
using comlib::EventStore;
using comlib::MemberRecording;
using comlib::RingRecording;
using comlib::SavedEventEntry;

// Byte sizes used to build the drive figures; the budget reserve shows up in the cases as exactly
// 2 * kGiB.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// An offset of -1 marks a recording whose offset is unknown; promise_recording_at never hands such
// a recording out, not even when asked for -1.
RingRecording recording(std::u16string name, std::uint64_t size, std::int64_t offset = -1) {
    return RingRecording{std::move(name), size, offset};
}

// Keeps the list order, so tests can check which recordings were dropped or kept first.
std::vector<std::u16string> names_of(const std::vector<RingRecording>& recordings) {
    std::vector<std::u16string> names;
    for (const RingRecording& r : recordings) names.push_back(r.name);
    return names;
}

// A store whose ring budget is `ring_budget` bytes and whose event budget is 0: a drive far below
// the reserve, so every free byte is usable, and no event size.
EventStore store_with_ring_budget(std::uint64_t ring_budget) {
    EventStore store;
    // For example, store_with_ring_budget(1000) calls budget(4000, 1000, 0): 1000 free bytes stay
    // below the reserve, so all 1000 are usable, and with event size 0 all of them go to the ring.
    store.budget(4 * ring_budget, ring_budget, 0);
    return store;
}

// ---- Budgets.

struct BudgetCase {
    // Becomes the test's name once its spaces are turned into underscores.
    const char* what;
    // Passed as the second argument to budget; the drive total stays fixed at 100 GiB in every
    // case.
    std::uint64_t drive_free;
    std::uint64_t ring_bytes;   // of one recording in the ring
    std::uint64_t event_bytes;  // of one saved event
    std::uint64_t event_size;
    std::uint64_t event_budget;
    // Usable bytes minus event_budget; the ring gets whatever the whole events leave over.
    std::uint64_t ring_budget;
};

class EventStoreBudgetTest : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(EventStoreBudgetTest, SplitsTheUsableBytesBetweenWholeEventsAndTheRing) {
    const BudgetCase& c = GetParam();
    EventStore store;
    std::vector<RingRecording> ring;
    // A zero size leaves the ring empty, so only the drive's free bytes count.
    if (c.ring_bytes > 0) ring.push_back(recording(u"20260307_090000.iqw", c.ring_bytes));
    std::vector<SavedEventEntry> events;
    std::vector<MemberRecording> members;
    if (c.event_bytes > 0) {
        // A single event with index 0, whose one member holds all its bytes, so event_bytes()
        // equals c.event_bytes.
        events.push_back(SavedEventEntry{0, u"20260307_080000.wev", 1, c.event_bytes});
        members.push_back(MemberRecording{0, u"20260307_080000.iqw", c.event_bytes});
    }
    // Lists are loaded before budget, because budget counts the bytes already in the ring and the
    // events as usable.
    store.replace(std::move(ring), std::move(events), std::move(members));
    store.budget(100 * kGiB, c.drive_free, c.event_size);
    EXPECT_EQ(store.event_budget(), c.event_budget);
    EXPECT_EQ(store.ring_budget(), c.ring_budget);
}

// The rule the cases trace: usable = free + ring + events, minus the 2 GiB reserve only when that
// sum is above it. Half of usable, rounded down to whole events, is the event budget. For example,
// 2 GiB + 1 leaves 1 usable byte, no whole 512 MiB event fits in half of it, so the ring gets that
// byte. At exactly 2 GiB all of it is usable: 1 GiB holds two such events.
INSTANTIATE_TEST_SUITE_P(
    DriveFigures, EventStoreBudgetTest,
    ::testing::Values(
        // 10 GiB free on an empty drive, 60 s at 10 MS/s and 3 recordings kept: usable 8 GiB, its
        // half (4 GiB) holds no whole event of 7.2 GB.
        BudgetCase{"worked example", 10 * kGiB, 0, 0, 7'200'000'000, 0, 8 * kGiB},
        // usable 8 GiB: half 4 GiB holds exactly 4 events of 1 GiB.
        BudgetCase{"exactly four events", 10 * kGiB, 0, 0, kGiB, 4 * kGiB, 4 * kGiB},
        // usable 7 GiB: half 3.5 GiB holds 3 events; the ring takes the rest.
        BudgetCase{"half rounded down to whole events", 9 * kGiB, 0, 0, kGiB, 3 * kGiB, 4 * kGiB},
        // usable 6 GiB, half 3 GiB: 4 events of 750 MiB fit, the rest goes to the ring.
        BudgetCase{"uneven event size", 8 * kGiB, 0, 0, 750 * kMiB, 3000 * kMiB, 6 * kGiB - 3000 * kMiB},
        // The ring's and the events' bytes can be reused: 4 + 3 + 3 GiB, minus the reserve.
        BudgetCase{"ring and events count as usable", 4 * kGiB, 3 * kGiB, 3 * kGiB, kGiB, 4 * kGiB, 4 * kGiB},
        // At exactly 2 GiB the reserve is not taken; one byte more and it is.
        BudgetCase{"exactly the reserve", 2 * kGiB, 0, 0, 512 * kMiB, kGiB, kGiB},
        BudgetCase{"one byte above the reserve", 2 * kGiB + 1, 0, 0, 512 * kMiB, 0, 1},
        BudgetCase{"small drive keeps all it has", kGiB, 0, 0, 256 * kMiB, 512 * kMiB, 512 * kMiB},
        BudgetCase{"no event size", 10 * kGiB, 0, 0, 0, 0, 8 * kGiB},
        BudgetCase{"nothing free", 0, 0, 0, kGiB, 0, 0}),
    [](const ::testing::TestParamInfo<BudgetCase>& param_info) {
        // gtest parameter names allow only letters, digits and underscores; every `what` here
        // holds only letters and spaces, so swapping the spaces is enough.
        std::string name = param_info.param.what;
        for (char& ch : name) {
            if (ch == ' ') ch = '_';
        }
        return name;
    });

TEST(EventStoreTest, BudgetForgetsTheOffsetsOfTheRing) {
    EventStore store;
    // The event size of 1 GiB matters little here; the second budget call is the step under test.
    store.budget(10 * kGiB, 4 * kGiB, kGiB);
    store.add_recording(recording(u"20260307_090000.iqw", 100, 0));
    store.add_recording(recording(u"20260307_090100.iqw", 100, 60));
    store.budget(10 * kGiB, 4 * kGiB, kGiB);
    // Re-budgeting resets every offset to -1, so no recording can be found by offset any more.
    for (const RingRecording& r : store.ring()) EXPECT_EQ(r.offset, -1);
    EXPECT_FALSE(store.promise_recording_at(0));
    EXPECT_FALSE(store.promise_recording_at(60));
    EXPECT_EQ(store.ring().size(), 2u);
    // Only the offsets are lost: both recordings and their 200 bytes stay in the ring.
    EXPECT_EQ(store.ring_bytes(), 200u);
}

// ---- The ring.

TEST(EventStoreRingTest, DropsNothingWhileTheNewRecordingFits) {
    EventStore store = store_with_ring_budget(1000);
    store.add_recording(recording(u"a.iqw", 300));
    store.add_recording(recording(u"b.iqw", 300));
    store.add_recording(recording(u"c.iqw", 100));
    // 700 + 300 is exactly the 1000-byte budget, so a new recording that just reaches the budget
    // fits without a drop.
    EXPECT_TRUE(store.make_ring_room(300).empty());
    EXPECT_EQ(store.ring().size(), 3u);
    EXPECT_EQ(store.ring_bytes(), 700u);
}

TEST(EventStoreRingTest, DropsTheOldestFirstUntilTheNewBytesFit) {
    EventStore store = store_with_ring_budget(1000);
    store.add_recording(recording(u"a.iqw", 100));
    store.add_recording(recording(u"b.iqw", 100));
    store.add_recording(recording(u"c.iqw", 500));
    store.add_recording(recording(u"d.iqw", 250));
    // 950 + 400 is 350 too many: a and b free only 200, c is needed as well.
    const std::vector<RingRecording> dropped = store.make_ring_room(400);
    EXPECT_EQ(names_of(dropped), (std::vector<std::u16string>{u"a.iqw", u"b.iqw", u"c.iqw"}));
    // A dropped entry keeps its size as well as its name.
    EXPECT_EQ(dropped[2].size, 500u);
    EXPECT_EQ(names_of(store.ring()), (std::vector<std::u16string>{u"d.iqw"}));
    EXPECT_EQ(store.ring_bytes(), 250u);
}

TEST(EventStoreRingTest, StopsAsSoonAsTheNewBytesFitEvenWhenLessThanThemWasDropped) {
    EventStore store = store_with_ring_budget(1000);
    store.add_recording(recording(u"a.iqw", 100));
    store.add_recording(recording(u"b.iqw", 100));
    store.add_recording(recording(u"c.iqw", 500));
    // 700 + 400: dropping a (100 bytes) leaves 600 + 400, which fits.
    EXPECT_EQ(names_of(store.make_ring_room(400)), (std::vector<std::u16string>{u"a.iqw"}));
    EXPECT_EQ(store.ring_bytes(), 600u);
}

TEST(EventStoreRingTest, CountsThePromisedBytesStillLyingInTheRingFolder) {
    EventStore store = store_with_ring_budget(1000);
    store.add_recording(recording(u"a.iqw", 200));
    store.add_recording(recording(u"b.iqw", 200));
    // Only c has a known offset, so only c can be promised.
    store.add_recording(recording(u"c.iqw", 200, 120));
    // Moves c's 200 bytes from ring_bytes to promised_bytes; the file counts against the ring
    // budget either way.
    ASSERT_TRUE(store.promise_recording_at(120));
    store.promise(300);  // the recording just completed, promised without entering the ring
    // 400 in the ring + 500 promised + 200 new: a must go.
    EXPECT_EQ(names_of(store.make_ring_room(200)), (std::vector<std::u16string>{u"a.iqw"}));
    // Making ring room never touches promised bytes: only a's 200 left the ring.
    EXPECT_EQ(store.ring_bytes(), 200u);
    EXPECT_EQ(store.promised_bytes(), 500u);
}

TEST(EventStoreRingTest, EmptiesTheRingWhenTheNewBytesCannotFitAtAll) {
    EventStore store = store_with_ring_budget(1000);
    store.add_recording(recording(u"a.iqw", 300));
    store.add_recording(recording(u"b.iqw", 300));
    // 1200 is above the 1000-byte budget, so no amount of dropping makes it fit, and the whole
    // ring goes.
    EXPECT_EQ(names_of(store.make_ring_room(1200)), (std::vector<std::u16string>{u"a.iqw", u"b.iqw"}));
    EXPECT_TRUE(store.ring().empty());
    EXPECT_EQ(store.ring_bytes(), 0u);
    // With the ring already empty there is nothing to drop, and an empty result says nothing about
    // whether the bytes fit.
    EXPECT_TRUE(store.make_ring_room(1200).empty());
}

TEST(EventStoreRingTest, PromisesTheNewestRecordingNamedAtTheOffset) {
    EventStore store = store_with_ring_budget(10'000);
    store.add_recording(recording(u"a.iqw", 100, 0));
    store.add_recording(recording(u"b.iqw", 200, 60));
    store.add_recording(recording(u"c.iqw", 300, 120));
    store.add_recording(recording(u"d.iqw", 400, 60));
    // Two recordings are named at 60; the one added last, d, is taken.
    const auto promised = store.promise_recording_at(60);
    ASSERT_TRUE(promised);
    EXPECT_EQ(promised->name, u"d.iqw");
    EXPECT_EQ(promised->size, 400u);
    EXPECT_EQ(promised->offset, 60);
    EXPECT_EQ(names_of(store.ring()), (std::vector<std::u16string>{u"a.iqw", u"b.iqw", u"c.iqw"}));
    // 100 + 200 + 300 are left once d's 400 moved to the promised bytes.
    EXPECT_EQ(store.ring_bytes(), 600u);
    EXPECT_EQ(store.promised_bytes(), 400u);

    // The next one at that offset is the older one; one from the middle leaves the order alone.
    EXPECT_EQ(store.promise_recording_at(60)->name, u"b.iqw");
    EXPECT_EQ(names_of(store.ring()), (std::vector<std::u16string>{u"a.iqw", u"c.iqw"}));
    EXPECT_EQ(store.ring_bytes(), 400u);
    // 400 + 200 now promised; a and c keep their order.
    EXPECT_EQ(store.promised_bytes(), 600u);
}

TEST(EventStoreRingTest, AnOffsetNoRecordingWasNamedAtPromisesNothing) {
    EventStore store = store_with_ring_budget(10'000);
    store.add_recording(recording(u"a.iqw", 100, 0));
    store.add_recording(recording(u"b.iqw", 200, 60));
    // Neither 30 nor 180 was given to any recording; offsets are matched exactly, not by range.
    EXPECT_FALSE(store.promise_recording_at(30));
    EXPECT_FALSE(store.promise_recording_at(180));
    EXPECT_EQ(store.ring().size(), 2u);
    EXPECT_EQ(store.ring_bytes(), 300u);
    EXPECT_EQ(store.promised_bytes(), 0u);
}

TEST(EventStoreRingTest, ARecordingOfUnknownOffsetIsNeverPromised) {
    EventStore store = store_with_ring_budget(10'000);
    // replace keeps each recording's offset as given, here -1 from the helper's default.
    store.replace({recording(u"20260307_090000.iqw", 100)}, {}, {});
    EXPECT_FALSE(store.promise_recording_at(-1));
    EXPECT_EQ(store.ring().size(), 1u);
    EXPECT_EQ(store.promised_bytes(), 0u);
}

TEST(EventStoreRingTest, ReleasedPromisesNoLongerCountAndNeverWrap) {
    EventStore store = store_with_ring_budget(10'000);
    store.promise(500);
    store.promise(250);
    EXPECT_EQ(store.promised_bytes(), 750u);
    store.release(200);
    EXPECT_EQ(store.promised_bytes(), 550u);
    // Releasing more than is promised (550 - 10000) stops at zero instead of wrapping around the
    // unsigned count.
    store.release(10'000);
    EXPECT_EQ(store.promised_bytes(), 0u);
    store.release(1);
    EXPECT_EQ(store.promised_bytes(), 0u);
}

TEST(EventStoreRingTest, GivenBackRecordingsReturnToTheRingNewestLast) {
    EventStore store = store_with_ring_budget(10'000);
    store.add_recording(recording(u"a.iqw", 100, 0));
    store.add_recording(recording(u"b.iqw", 200, 60));
    store.add_recording(recording(u"c.iqw", 300, 120));
    const auto b = store.promise_recording_at(60);
    const auto c = store.promise_recording_at(120);
    ASSERT_TRUE(b && c);
    // Only the byte count is promised; d never entered the ring.
    store.promise(400);  // d, completed while the event was pending
    ASSERT_EQ(store.promised_bytes(), 900u);
    ASSERT_EQ(store.ring_bytes(), 100u);

    // Recordings return in the order given, after those still in the ring: a stays first. d enters
    // the ring here with offset 180.
    store.give_back({*b, *c, recording(u"d.iqw", 400, 180)});
    EXPECT_EQ(names_of(store.ring()), (std::vector<std::u16string>{u"a.iqw", u"b.iqw", u"c.iqw", u"d.iqw"}));
    // 100 for a plus 200 + 300 + 400 given back; the 900 promised bytes drop to 0.
    EXPECT_EQ(store.ring_bytes(), 1000u);
    EXPECT_EQ(store.promised_bytes(), 0u);
    // They keep their offsets, so a later event can promise them again.
    EXPECT_EQ(store.promise_recording_at(120)->name, u"c.iqw");
}

TEST(EventStoreRingTest, GivingBackMoreThanWasPromisedDoesNotWrap) {
    EventStore store = store_with_ring_budget(10'000);
    store.promise(100);
    // The ring takes all 300 bytes, while the promise of 100 stops at 0.
    store.give_back({recording(u"a.iqw", 300)});
    EXPECT_EQ(store.promised_bytes(), 0u);
    EXPECT_EQ(store.ring_bytes(), 300u);
}

// ---- Events.

// Three saved events of 300, 200 and 100 bytes with their members listed interleaved, and an
// event budget of 1000 bytes (usable 2000 below the reserve, event size 100).
class EventStoreEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Members point to their event by its index field. Event 0's two members (100 + 200) are
        // listed around event 1's member, so dropping an event has to pick its members out of the
        // middle of the list.
        store_.replace({recording(u"20260307_120000.iqw", 50)},
                       {SavedEventEntry{0, u"20260307_090000.wev", 2, 300},
                        SavedEventEntry{1, u"20260307_100000.wev", 1, 200},
                        SavedEventEntry{2, u"20260307_110000.wev", 1, 100}},
                       {MemberRecording{0, u"20260307_085900.iqw", 100},
                        MemberRecording{1, u"20260307_100000.iqw", 200},
                        MemberRecording{0, u"20260307_090000.iqw", 200},
                        MemberRecording{2, u"20260307_110000.iqw", 100}});
        // Free 1350 + ring 50 + events 600 = 2000 usable, below the reserve; half is 1000, which
        // is exactly ten events of 100 bytes.
        store_.budget(100 * kGiB, 2000 - 600 - 50, 100);
        ASSERT_EQ(store_.event_budget(), 1000u);
        // 300 + 200 + 100 for the three events.
        ASSERT_EQ(store_.event_bytes(), 600u);
    }

    std::vector<std::u16string> event_names() const {
        std::vector<std::u16string> names;
        for (const SavedEventEntry& e : store_.events()) names.push_back(e.name);
        return names;
    }

    EventStore store_;
};

TEST_F(EventStoreEventsTest, DropsNothingWhileTheNewEventFits) {
    // 600 + 400 is exactly the 1000-byte budget, so an event that just reaches it fits.
    EXPECT_TRUE(store_.make_event_room(400).empty());
    EXPECT_EQ(store_.events().size(), 3u);
    EXPECT_EQ(store_.members().size(), 4u);
    EXPECT_EQ(store_.event_bytes(), 600u);
}

TEST_F(EventStoreEventsTest, DropsTheOldestEventWithItsMembersAndOnlyThem) {
    // 600 + 500 is 100 too many; dropping the oldest event (300) leaves 300 + 500, which fits.
    const std::vector<DroppedEvent> dropped = store_.make_event_room(500);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].name, u"20260307_090000.wev");
    // The members come out in the order they were listed, taken from both sides of event 1's
    // member.
    EXPECT_EQ(dropped[0].members, (std::vector<std::u16string>{u"20260307_085900.iqw", u"20260307_090000.iqw"}));
    EXPECT_EQ(event_names(), (std::vector<std::u16string>{u"20260307_100000.wev", u"20260307_110000.wev"}));
    ASSERT_EQ(store_.members().size(), 2u);
    EXPECT_EQ(store_.members()[0].name, u"20260307_100000.iqw");
    // The remaining members keep their event indexes; nothing is renumbered.
    EXPECT_EQ(store_.members()[0].event, 1);
    EXPECT_EQ(store_.members()[1].name, u"20260307_110000.iqw");
    EXPECT_EQ(store_.event_bytes(), 300u);
}

TEST_F(EventStoreEventsTest, StopsAsSoonAsTheNewEventFitsEvenWhenLessThanItWasDropped) {
    // 600 + 900: the first two events (500 bytes) leave 100 + 900, which fits.
    const std::vector<DroppedEvent> dropped = store_.make_event_room(900);
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0].name, u"20260307_090000.wev");
    EXPECT_EQ(dropped[1].name, u"20260307_100000.wev");
    EXPECT_EQ(dropped[1].members, (std::vector<std::u16string>{u"20260307_100000.iqw"}));
    EXPECT_EQ(event_names(), (std::vector<std::u16string>{u"20260307_110000.wev"}));
    EXPECT_EQ(store_.members().size(), 1u);
    EXPECT_EQ(store_.event_bytes(), 100u);
}

TEST_F(EventStoreEventsTest, DropsEveryEventWhenTheNewOneCannotFitAtAll) {
    // 1001 is over the 1000-byte budget even with the list empty, so all three events go.
    EXPECT_EQ(store_.make_event_room(1001).size(), 3u);
    EXPECT_TRUE(store_.events().empty());
    EXPECT_TRUE(store_.members().empty());
    EXPECT_EQ(store_.event_bytes(), 0u);
    // A second call finds nothing left to drop and returns empty, though the event still does not
    // fit.
    EXPECT_TRUE(store_.make_event_room(1001).empty());
    // The ring is not the event list's to touch.
    EXPECT_EQ(store_.ring().size(), 1u);
    EXPECT_EQ(store_.ring_bytes(), 50u);
}

TEST_F(EventStoreEventsTest, ANewEventFollowsTheLastIndexAndAddsItsMembers) {
    // The new index is one past the last event's index (2), even though the first events start at
    // 0.
    const std::int32_t index =
        store_.add_event(u"20260307_130000.wev", {recording(u"20260307_125900.iqw", 70, 0),
                                                  recording(u"20260307_130000.iqw", 80, 60)});
    EXPECT_EQ(index, 3);
    ASSERT_EQ(store_.events().size(), 4u);
    const SavedEventEntry& added = store_.events().back();
    EXPECT_EQ(added.index, 3);
    EXPECT_EQ(added.name, u"20260307_130000.wev");
    EXPECT_EQ(added.members, 2u);
    EXPECT_EQ(added.total, 150u);
    // 600 + 70 + 80.
    EXPECT_EQ(store_.event_bytes(), 750u);
    ASSERT_EQ(store_.members().size(), 6u);
    // New members are appended after the existing four and carry the new event's index.
    EXPECT_EQ(store_.members()[4].event, 3);
    EXPECT_EQ(store_.members()[4].name, u"20260307_125900.iqw");
    EXPECT_EQ(store_.members()[5].event, 3);
    EXPECT_EQ(store_.members()[5].size, 80u);
    // An event with no members still takes the next index, 4.
    EXPECT_EQ(store_.add_event(u"20260307_140000.wev", {}), 4);
}

TEST(EventStoreTest, TheFirstEventOfAnEmptyListIsNumberedOne) {
    EventStore store;
    // With no events to follow, numbering starts at 1.
    EXPECT_EQ(store.add_event(u"20260307_090000.wev", {recording(u"20260307_090000.iqw", 10)}), 1);
    EXPECT_EQ(store.add_event(u"20260307_100000.wev", {recording(u"20260307_100000.iqw", 10)}), 2);

    // After the list was emptied, numbering starts over.
    store.budget(0, 0, 0);
    ASSERT_EQ(store.make_event_room(1).size(), 2u);
    EXPECT_TRUE(store.members().empty());
    // With the list empty again, the next event is numbered 1, as on a fresh store.
    EXPECT_EQ(store.add_event(u"20260307_110000.wev", {}), 1);
}

TEST(EventStoreTest, SavingAnEventMovesItsBytesFromPromisedToEvents) {
    EventStore store;
    // These three recordings have offset -1, so none of them can be promised.
    store.replace({recording(u"r0.iqw", 100), recording(u"r1.iqw", 100), recording(u"r2.iqw", 100)}, {}, {});
    // 5000 free + 300 in the ring stay below the reserve, so all of it is usable.
    store.budget(100 * kGiB, 5000, 100);
    store.add_recording(recording(u"r3.iqw", 100, 0));
    store.add_recording(recording(u"r4.iqw", 100, 60));
    // Takes r4 (100 bytes) out of the ring, leaving r0 to r3, which hold 400.
    const auto before = store.promise_recording_at(60);
    ASSERT_TRUE(before);
    store.promise(120);  // the recording the event happened in
    // 100 + 120 + 130 = 350 promised in all.
    store.promise(130);  // the one after it
    EXPECT_EQ(store.ring_bytes(), 400u);
    EXPECT_EQ(store.promised_bytes(), 350u);

    // The members' sizes (100 + 120 + 130) move from the promised bytes to the event bytes; the
    // ring is left as it was.
    EXPECT_EQ(store.add_event(u"e.wev", {*before, recording(u"r5.iqw", 120, 120), recording(u"r6.iqw", 130, 180)}), 1);
    EXPECT_EQ(store.promised_bytes(), 0u);
    EXPECT_EQ(store.event_bytes(), 350u);
    EXPECT_EQ(store.ring_bytes(), 400u);
    EXPECT_EQ(names_of(store.ring()), (std::vector<std::u16string>{u"r0.iqw", u"r1.iqw", u"r2.iqw", u"r3.iqw"}));
}

TEST(EventStoreTest, AnEventLargerThanItsPromiseLeavesNoNegativePromise) {
    EventStore store;
    store.promise(50);
    // 50 promised minus an 80-byte member stops at 0, while the event still counts all 80 bytes.
    EXPECT_EQ(store.add_event(u"e.wev", {recording(u"a.iqw", 80)}), 1);
    EXPECT_EQ(store.promised_bytes(), 0u);
    EXPECT_EQ(store.event_bytes(), 80u);
}

// ---- Figures.

TEST(EventStoreTest, ReadyInfoCarriesTheTotalsBudgetsAndCounts) {
    EventStore store;
    store.replace({recording(u"20260307_090000.iqw", kGiB), recording(u"20260307_090100.iqw", kGiB)},
                  {SavedEventEntry{0, u"20260307_080000.wev", 3, 3 * kGiB}},
                  {MemberRecording{0, u"20260307_075900.iqw", kGiB}, MemberRecording{0, u"20260307_080000.iqw", kGiB},
                   MemberRecording{0, u"20260307_080100.iqw", kGiB}});
    store.budget(100 * kGiB, 5 * kGiB, kGiB);  // usable 5 + 2 + 3 - 2 = 8 GiB
    // The info repeats the drive figures from the last budget call next to the list sizes and
    // counts.
    const _TmEvtRecordReadyInfo_t info = store.ready_info();
    EXPECT_EQ(info.drive_total, 100 * kGiB);
    EXPECT_EQ(info.drive_free, 5 * kGiB);
    // Used is the drive total minus the free bytes: 100 - 5 GiB.
    EXPECT_EQ(info.drive_used, 95 * kGiB);
    EXPECT_EQ(info.ring_bytes, 2 * kGiB);
    EXPECT_EQ(info.event_bytes, 3 * kGiB);
    EXPECT_EQ(info.event_budget, 4 * kGiB);
    EXPECT_EQ(info.ring_budget, 4 * kGiB);
    EXPECT_EQ(info.ring_files, 2u);
    EXPECT_EQ(info.events, 1u);
    EXPECT_EQ(info.members, 3u);
    // The padding field is always written as zero.
    EXPECT_EQ(info.padding, 0u);
}

TEST(EventStoreTest, ReadyInfoFollowsTheListsAsTheyChange) {
    EventStore store;
    // 8000 free stays below the reserve, so all 8000 are usable; half is 4000, which is exactly 40
    // events of 100 bytes.
    store.budget(10'000, 8'000, 100);  // event budget 4000, ring budget 4000
    store.add_recording(recording(u"a.iqw", 300, 0));
    store.add_recording(recording(u"b.iqw", 300, 60));
    const auto b = store.promise_recording_at(60);
    ASSERT_TRUE(b);
    // Makes b's 300 bytes an event of its own, leaving a as the ring's only file.
    store.add_event(u"e.wev", {*b});
    const _TmEvtRecordReadyInfo_t info = store.ready_info();
    EXPECT_EQ(info.ring_bytes, 300u);
    EXPECT_EQ(info.event_bytes, 300u);
    EXPECT_EQ(info.ring_files, 1u);
    EXPECT_EQ(info.events, 1u);
    EXPECT_EQ(info.members, 1u);
    // Still 10000 - 8000 from the budget call: the used figure comes from the drive figures, not
    // from the lists.
    EXPECT_EQ(info.drive_used, 2'000u);
}

TEST(EventStoreTest, ADriveReportingMoreFreeThanTotalShowsNothingUsed) {
    EventStore store;
    // A free figure above the total would wrap in an unsigned subtraction; ready_info shows 0 used
    // instead.
    store.budget(1'000, 5'000, 0);
    EXPECT_EQ(store.ready_info().drive_used, 0u);
}

}  // namespace
