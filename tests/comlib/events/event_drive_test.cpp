// The event recorder's folders on a drive: making them, and what the drive check lists in them —
// the recorder's own recordings and event files, never anything else that lies there.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "comlib/events/event_drive.hpp"
#include "comlib/events/event_file.hpp"
#include "comlib/files/project_lines.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/text_file_writer.hpp"
#include "platform/text/utf.hpp"
#include "tests/platform/fs/fs_test_support.hpp"

namespace {

using comlib::EventDriveLists;
using comlib::MemberRecording;
using comlib::RingRecording;
using comlib::SavedEventEntry;

// Exercises how the event recorder's folders are made on a drive and how a drive listing reads
// them, against a throwaway drives root in which only drive D exists. The fixture points a drive
// table at that root and writes sparse sample files and event files in the recorder's own format.
// list() then reads drive D and gives three lists: the ring from RecordForever, the event files
// from RecordEvent, and the member recordings of those events. The names_of overloads reduce a
// list to its names, so a whole ordering can be compared in one assertion.
std::vector<std::u16string> names_of(const std::vector<RingRecording>& ring) {
    std::vector<std::u16string> names;
    for (const RingRecording& r : ring) names.push_back(r.name);
    return names;
}

// Same as the ring overload, for event entries; both keep the listed order, and several tests
// assert that order.
std::vector<std::u16string> names_of(const std::vector<SavedEventEntry>& events) {
    std::vector<std::u16string> names;
    for (const SavedEventEntry& e : events) names.push_back(e.name);
    return names;
}

TEST(EventFoldersTest, AreTheTwoFoldersUnderTamrelDataOfTheDrive) {
    // The paths are built from the drive letter alone, with backslash separators and a closing
    // backslash, so a file name can be appended directly.
    const comlib::EventFolders folders = comlib::event_folders(u'E');
    EXPECT_EQ(folders.forever, u"E:\\TamrelData\\RecordForever\\");
    EXPECT_EQ(folders.event, u"E:\\TamrelData\\RecordEvent\\");
}

// A private drives root with an empty drive D.
class EventDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every path below lies under this private root, so nothing can go on if it could not be
        // made.
        ASSERT_TRUE(root_.ok());
        // Only D gets a folder, so any other letter, such as E, counts as a drive that is not
        // there.
        fs_test::make_folder(root_ / "D");
        // The drive table resolves drive letters under this root, which is how the backslash paths
        // from event_folders reach root_/D.
        drives_.set_root(root_.path());
    }

    // With no name the result is the folder itself, ending in a slash; these paths go straight to
    // the host file system, hence the forward slashes.
    std::string forever(std::string_view name = {}) const {
        return root_ / ("D/TamrelData/RecordForever/" + std::string(name));
    }
    std::string event(std::string_view name = {}) const {
        return root_ / ("D/TamrelData/RecordEvent/" + std::string(name));
    }

    // Tests that use this helper also depend on folder creation by the code under test.
    void make_folders() { ASSERT_TRUE(comlib::create_event_folders(drives_, u'D')); }

    // A sample file of `size` bytes; sparse, so sizes cost nothing.
    static void make_sample(const std::string& path, std::uint64_t size) {
        auto file = platform::File::open(path, platform::FileMode::write);
        ASSERT_TRUE(file) << file.status().describe();
        ASSERT_TRUE(file->truncate(size));
        ASSERT_TRUE(file->close());
    }

    // An event file in RecordEvent as the recorder writes it: line 1, then one line per member
    // project file.
    void write_event(std::string_view name, std::uint32_t count, std::u16string_view text,
                     const std::vector<std::u16string>& member_projects) const {
        // The count is written as given and need not match the number of member lines, which lets
        // tests write events whose count and members disagree.
        std::u16string contents = comlib::event_file_first_line(count, text);
        for (const std::u16string& member : member_projects) contents += set_member_line(member);
        write_text(event(name), contents);
    }

    // Writes the text as is, without the first-line helper, so tests can make event files that
    // lack a count or are empty.
    static void write_text(const std::string& path, std::u16string_view text) {
        auto writer = platform::TextFileWriter::open(path);
        ASSERT_TRUE(writer) << writer.status().describe();
        ASSERT_TRUE(writer->write(text));
        ASSERT_TRUE(writer->close());
    }

    // Lists drive D through the same drive-letter folder paths the recorder itself would use.
    EventDriveLists list() const { return comlib::list_event_folders(drives_, comlib::event_folders(u'D')); }

    fs_test::TempDir root_;
    platform::DriveTable drives_;
};

// ---- Making the folders.

TEST_F(EventDriveTest, CreatesTamrelDataAndBothFoldersWhereMissing) {
    // The first call has to make the intermediate folder as well as both record folders.
    EXPECT_TRUE(comlib::create_event_folders(drives_, u'D'));
    EXPECT_TRUE(std::filesystem::is_directory(forever()));
    EXPECT_TRUE(std::filesystem::is_directory(event()));
    // Folders already there, with files in them, are fine and kept.
    make_sample(forever("20260307_090000.iqw"), 10);
    // A second call over folders that already exist must still succeed and must leave the files in
    // them alone.
    EXPECT_TRUE(comlib::create_event_folders(drives_, u'D'));
    EXPECT_TRUE(fs_test::path_exists(forever("20260307_090000.iqw")));
}

TEST_F(EventDriveTest, ReportsAFolderThatCannotBeMadeAndStillMakesTheOther) {
    fs_test::make_folder(root_ / "D/TamrelData");
    // A regular file placed at RecordEvent's path makes that folder impossible to create.
    fs_test::write_bytes(root_ / "D/TamrelData/RecordEvent", "a file in the folder's place");
    // The call reports failure even though only one of the two folders could not be made.
    EXPECT_FALSE(comlib::create_event_folders(drives_, u'D'));
    // RecordForever is still made, so one blocked folder does not stop the other.
    EXPECT_TRUE(std::filesystem::is_directory(forever()));
    EXPECT_FALSE(std::filesystem::is_directory(event()));
}

TEST_F(EventDriveTest, ReportsADriveThatIsNotThere) {
    // For a drive with no folder under the root the call fails and creates nothing.
    EXPECT_FALSE(comlib::create_event_folders(drives_, u'E'));
    EXPECT_FALSE(fs_test::path_exists(root_ / "E"));
}

// ---- The ring.

TEST_F(EventDriveTest, ListsNothingWhenTheFoldersAreMissing) {
    // Missing folders give empty lists, not an error.
    const EventDriveLists lists = list();
    EXPECT_TRUE(lists.ring.empty());
    EXPECT_TRUE(lists.events.empty());
    EXPECT_TRUE(lists.members.empty());
}

TEST_F(EventDriveTest, ListsTheRingByNameWithSizesAndNoOffsets) {
    make_folders();
    make_sample(forever("20260307_090200.iqw"), 300);
    make_sample(forever("20260307_090000_1.iqw"), 150);
    make_sample(forever("20260307_090100.IQW"), 5'000'000'000);
    make_sample(forever("20260307_090000.iqw"), 100);
    const EventDriveLists lists = list();
    // The order is by name: 090000.iqw sorts before 090000_1.iqw because '.' comes before '_'. The
    // upper-case .IQW file is still a recording, because the extension is matched without regard
    // to case.
    ASSERT_EQ(names_of(lists.ring), (std::vector<std::u16string>{u"20260307_090000.iqw", u"20260307_090000_1.iqw",
                                                                 u"20260307_090100.IQW", u"20260307_090200.iqw"}));
    EXPECT_EQ(lists.ring[0].size, 100u);
    EXPECT_EQ(lists.ring[1].size, 150u);
    // 5'000'000'000 needs more than 32 bits, so the listed size has to be at least 64 bits wide to
    // equal it.
    EXPECT_EQ(lists.ring[2].size, 5'000'000'000u);
    EXPECT_EQ(lists.ring[3].size, 300u);
    // A drive listing gives no offsets, and -1 marks that for every ring entry.
    for (const RingRecording& r : lists.ring) EXPECT_EQ(r.offset, -1);
    EXPECT_TRUE(lists.events.empty());
}

TEST_F(EventDriveTest, LeavesForeignFilesOutOfTheRing) {
    make_folders();
    make_sample(forever("20260307_090000.iqw"), 100);
    // Each of these names breaks the recorder's own form in one way: a prefix, a plain word, a
    // short time stem, a _0 suffix, a trailing second extension, or another extension.
    make_sample(forever("Cap_20260307_090000.iqw"), 1);
    make_sample(forever("notes.iqw"), 1);
    make_sample(forever("20260307_0901.iqw"), 1);
    make_sample(forever("20260307_090100_0.iqw"), 1);
    make_sample(forever("20260307_090100.iqw.bak"), 1);
    make_sample(forever("20260307_090100.wpj"), 1);      // project files are not counted
    make_sample(forever("20260307_090100.wev"), 1);      // nor an event file still being written
    // A folder is left out even when its name has the recording form, and the file inside it is
    // not found either, because the listing does not descend into folders.
    fs_test::make_folder(forever("20260307_090200.iqw"));  // a folder named like a recording
    make_sample(forever("20260307_090200.iqw/20260307_090300.iqw"), 1);
    make_sample(event("20260307_090400.iqw"), 1);  // a member, not the ring's
    const EventDriveLists lists = list();
    EXPECT_EQ(names_of(lists.ring), (std::vector<std::u16string>{u"20260307_090000.iqw"}));
}

// ---- Events.

TEST_F(EventDriveTest, ReadsTheEventFilesInNameOrderWithTheirMembersSizes) {
    make_folders();
    write_event("20260307_100000.wev", 2, u"later", {u"20260307_095900.wpj", u"20260307_100000.wpj"});
    // This event is written after the later one yet listed first, because events come in name
    // order, not in the order they were made.
    write_event("20260307_090000.wev", 3, u"earlier", {u"20260307_085900.wpj", u"20260307_090000.wpj"});
    make_sample(event("20260307_095900.iqw"), 400);
    make_sample(event("20260307_100000.iqw"), 500);
    make_sample(event("20260307_085900.iqw"), 100);
    // 20260307_090000.iqw is missing from RecordEvent; one of that name in the ring is not it.
    make_sample(forever("20260307_090000.iqw"), 7);

    const EventDriveLists lists = list();
    ASSERT_EQ(lists.events.size(), 2u);
    EXPECT_EQ(lists.events[0].index, 0);
    EXPECT_EQ(lists.events[0].name, u"20260307_090000.wev");
    // The count is 2 even though one member's file is missing: a member is counted for each
    // accepted name, not for each file found.
    EXPECT_EQ(lists.events[0].members, 2u);
    // 100 comes from 085900.iqw alone. 090000.iqw is absent from RecordEvent and adds nothing, and
    // the 7-byte ring file of the same name is not used.
    EXPECT_EQ(lists.events[0].total, 100u);
    EXPECT_EQ(lists.events[1].index, 1);
    EXPECT_EQ(lists.events[1].name, u"20260307_100000.wev");
    EXPECT_EQ(lists.events[1].members, 2u);
    // 400 + 500 = 900.
    EXPECT_EQ(lists.events[1].total, 900u);

    ASSERT_EQ(lists.members.size(), 4u);
    // The missing member is still listed, with size 0, under the index of its own event.
    const std::vector<MemberRecording> expected{{0, u"20260307_085900.iqw", 100},
                                                {0, u"20260307_090000.iqw", 0},
                                                {1, u"20260307_095900.iqw", 400},
                                                {1, u"20260307_100000.iqw", 500}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lists.members[i].event, expected[i].event) << i;
        EXPECT_EQ(lists.members[i].name, expected[i].name) << i;
        EXPECT_EQ(lists.members[i].size, expected[i].size) << i;
    }
    // The members' sample files are the events', not the ring's.
    EXPECT_EQ(names_of(lists.ring), (std::vector<std::u16string>{u"20260307_090000.iqw"}));
}

TEST_F(EventDriveTest, SkipsEventFilesWithoutACountAndNumbersOnlyThoseListed) {
    make_folders();
    write_event("20260307_080000.wev", 1, u"first", {u"20260307_080000.wpj"});
    // This first line has no Total field, so the file gives no count and is skipped.
    write_text(event("20260307_090000.wev"), u"$Ver,1,storm,\r\n$File,20260307_090000.wpj,\r\n");
    // A count of zero is skipped in the same way.
    write_event("20260307_093000.wev", 0, u"counted nothing", {u"20260307_093000.wpj"});
    // An empty file has no first line and is skipped.
    write_text(event("20260307_094500.wev"), u"");
    write_event("20260307_100000.wev", 1, u"last", {u"20260307_100000.wpj"});
    for (const char* member : {"20260307_080000.iqw", "20260307_090000.iqw", "20260307_093000.iqw", "20260307_100000.iqw"}) {
        make_sample(event(member), 10);
    }
    const EventDriveLists lists = list();
    EXPECT_EQ(names_of(lists.events), (std::vector<std::u16string>{u"20260307_080000.wev", u"20260307_100000.wev"}));
    ASSERT_EQ(lists.events.size(), 2u);
    // The index is 1, not 4: indexes number only the events that were listed, in name order.
    EXPECT_EQ(lists.events[1].index, 1);
    ASSERT_EQ(lists.members.size(), 2u);
    EXPECT_EQ(lists.members[1].event, 1);
    EXPECT_EQ(lists.members[1].name, u"20260307_100000.iqw");
}

TEST_F(EventDriveTest, LeavesForeignEventFilesAndForeignMembersOut) {
    make_folders();
    // Of the five names, only 085900 and 090300 are plain own-form names. The others reach into
    // RecordForever or a subfolder, or carry a foreign prefix.
    write_event("20260307_090000.wev", 5, u"storm",
                {u"20260307_085900.wpj", u"..\\RecordForever\\20260307_090000.wpj", u"sub\\20260307_090100.wpj",
                 u"Cap_20260307_090200.wpj", u"20260307_090300.wpj"});
    // Event files whose own names lack the recorder's form are not read at all, whatever their
    // contents.
    write_event("bbr_event_0000.wev", 1, u"foreign", {u"20260307_085900.wpj"});
    write_event("20260307_0900.wev", 1, u"foreign", {u"20260307_085900.wpj"});
    fs_test::make_folder(event("20260307_110000.wev"));  // a folder named like an event file
    make_sample(event("20260307_085900.iqw"), 100);
    make_sample(event("20260307_090300.iqw"), 300);
    make_sample(forever("20260307_090000.iqw"), 1'000);
    fs_test::make_folder(event("sub"));
    make_sample(event("sub/20260307_090100.iqw"), 1'000);
    make_sample(event("Cap_20260307_090200.iqw"), 1'000);

    const EventDriveLists lists = list();
    EXPECT_EQ(names_of(lists.events), (std::vector<std::u16string>{u"20260307_090000.wev"}));
    ASSERT_EQ(lists.events.size(), 1u);
    // The member count is 2, not the written count of 5, and 100 + 300 = 400. The 1'000-byte files
    // behind the rejected names are never counted.
    EXPECT_EQ(lists.events[0].members, 2u);
    EXPECT_EQ(lists.events[0].total, 400u);
    ASSERT_EQ(lists.members.size(), 2u);
    EXPECT_EQ(lists.members[0].name, u"20260307_085900.iqw");
    EXPECT_EQ(lists.members[1].name, u"20260307_090300.iqw");
}

TEST_F(EventDriveTest, ListsAnEventFileThatCannotBeOpenedWithNoMembers) {
    make_folders();
    write_event("20260307_080000.wev", 1, u"first", {u"20260307_080000.wpj"});
    make_sample(event("20260307_080000.iqw"), 10);
    // An event file whose contents cannot be reached: a link to a file that is gone.
    std::error_code ec;
    // A dangling symbolic link has an event name of the right form, but its contents cannot be
    // read.
    std::filesystem::create_symlink(root_ / "gone.wev", event("20260307_090000.wev"), ec);
    ASSERT_FALSE(ec) << ec.message();
    write_event("20260307_100000.wev", 1, u"last", {u"20260307_100000.wpj"});
    make_sample(event("20260307_100000.iqw"), 20);

    const EventDriveLists lists = list();
    // The unreadable event is still listed, in its place by name.
    ASSERT_EQ(names_of(lists.events), (std::vector<std::u16string>{u"20260307_080000.wev", u"20260307_090000.wev",
                                                                   u"20260307_100000.wev"}));
    EXPECT_EQ(lists.events[1].index, 1);
    // With nothing read, it has no members and a zero total.
    EXPECT_EQ(lists.events[1].members, 0u);
    EXPECT_EQ(lists.events[1].total, 0u);
    // Because the unreadable event took index 1, the last event gets index 2, and its member is
    // filed under 2.
    EXPECT_EQ(lists.events[2].index, 2);
    EXPECT_EQ(lists.events[2].total, 20u);
    ASSERT_EQ(lists.members.size(), 2u);
    EXPECT_EQ(lists.members[1].event, 2);
}

TEST_F(EventDriveTest, ListsAnEventFileWithoutReadPermissionWithNoMembers) {
    // Permissions do not stop root from reading a file, so this case cannot be built when running
    // as root.
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: every file can be read";
    make_folders();
    write_event("20260307_090000.wev", 1, u"locked", {u"20260307_090000.wpj"});
    make_sample(event("20260307_090000.iqw"), 10);
    // Mode 0 removes every permission from the event file, including read for its owner.
    ASSERT_EQ(::chmod(event("20260307_090000.wev").c_str(), 0), 0);
    const EventDriveLists lists = list();
    ASSERT_EQ(lists.events.size(), 1u);
    EXPECT_EQ(lists.events[0].name, u"20260307_090000.wev");
    // The result is the same as for a dangling link: listed, but with no members.
    EXPECT_EQ(lists.events[0].members, 0u);
    EXPECT_EQ(lists.events[0].total, 0u);
    EXPECT_TRUE(lists.members.empty());
}

TEST_F(EventDriveTest, ALongEventTextAddsNoMemberOfItsOwn) {
    make_folders();
    // Another event's member, which this event must never claim (nor delete when dropped).
    write_event("20260307_080000.wev", 1, u"other", {u"20260307_080000.wpj"});
    make_sample(event("20260307_080000.iqw"), 1'000);
    // The first line carries over a thousand characters and then a $File field naming the other
    // event's project, but members are read only from the lines after the first.
    const std::u16string text = std::u16string(1'100, u'x') + u",$File,20260307_080000.wpj";
    write_event("20260307_090000.wev", 1, text, {u"20260307_090000.wpj"});
    make_sample(event("20260307_090000.iqw"), 10);

    const EventDriveLists lists = list();
    ASSERT_EQ(lists.events.size(), 2u);
    // One member and 10 bytes: only its own member line counts, not the 1'000-byte sample named in
    // its text.
    EXPECT_EQ(lists.events[1].members, 1u);
    EXPECT_EQ(lists.events[1].total, 10u);
    // Two members in all, one per event; the other event's sample is not claimed a second time.
    EXPECT_EQ(lists.members.size(), 2u);
}

}  // namespace
