// The storage commands: naming the next recording (capturefile), deleting (deletefile,
// deletefileex) and renaming (renamesrcfile, renamedstfile) files on the drives, the copy drive
// (copydstdrive, copysrcfile), the storage kind (storage), the working drive (drive) and the disk
// rescan (rescandisk). Each is checked by its status lines, the packets the host received and
// what is on disk afterwards.
//
// Most cases run on a session with no device opened and no session thread running: the host is
// attached by hand, so every packet the host receives was sent by the command under test, and a
// packet that did not arrive was not sent. The cases that need a recording in progress open the
// simulated instrument (and so run the session's threads); they check only the packets of the
// command's own kinds.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "comlib/core/session_env.hpp"
#include "play_files_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using tamrel::api::DeviceKind;
using namespace std::chrono_literals;

// Opening with trunc replaces any earlier content, so a case can rewrite a file it made in the
// fixture. A failed ASSERT here returns only from this helper, which is why callers such as SetUp
// and lay_out check HasFatalFailure afterwards.
void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The stream is checked after writing, so a write into a folder that does not exist fails the
    // test here. Otherwise it would show up later as a missing file that looks like a deletion.
    ASSERT_TRUE(out.good()) << path;
}

// Reads the whole file as raw bytes. If the file cannot be opened, the iterators compare equal at
// once and the result is empty. A comparison with the expected content then fails instead of
// throwing.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the value's in-memory bytes, so the result is in host byte order. For example, 5120 on a
// little-endian host gives 00 14 00 00. Payloads of a single 32-bit value are compared with this.
std::vector<std::uint8_t> u32_bytes(std::uint32_t value) {
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// A connected session without a device and without session threads (see the file comment).
class StorageCommandTest : public PlayFilesTest {
protected:
    // Each step returns early after a fatal failure, because an ASSERT inside the base SetUp or
    // attach_host_only returns only from that call.
    void SetUp() override {
        PlayFilesTest::SetUp();
        if (HasFatalFailure()) return;
        attach_host_only();
        if (HasFatalFailure()) return;
        // The capture-file window is registered so that the capturefile cases can read the "File
        // Name:" text the session shows there. The call answers 0 when it accepts the window.
        ASSERT_EQ(session_->TmSetStaticWinID(TM_STATIC_CAPTURE_FILE, &capture_file_window_), 0U);
    }

    // Runs `line`; its status lines, and the packets it sent in `sent`.
    std::vector<std::u16string> lines_of(const std::u16string& line, std::vector<ReceivedPacket>& sent) {
        // The window is cleared first, so lines left by earlier commands of the same test are not
        // returned with this command's lines.
        window_.clear();
        sent = packets_of(line);
        return window_.texts_of();
    }

    // Returns the setting block by value, so each call reads the session's current settings, not a
    // snapshot taken earlier.
    _TmSettingBlock_t settings() const { return session_->SettingBlock(); }

    // Drives are folders named by their letter under root_, so D's data folder is
    // root_/D/TamrelData.
    fs::path data_folder() const { return root_ / "D" / "TamrelData"; }

    // `total` and `free` bytes as the space of drive `letter` (docs/drives.md).
    void set_capacity(const char* letter, std::uint64_t total, std::uint64_t free) const {
        // Writes the two numbers as decimal text separated by a blank. For example, 100 GiB total
        // and 40 GiB free gives "107374182400 42949672960".
        write_bytes(root_ / letter / ".capacity", std::to_string(total) + " " + std::to_string(free) + "\n");
    }

    // Receives the text the session puts in its static capture-file window.
    platform::RecordingHostWindow capture_file_window_;
};

// ---- capturefile ---------------------------------------------------------------------------

struct CaptureCase {
    // Used both as the test name suffix and by PrintTo.
    const char* name;
    const char16_t* argument;
    // Drives are counted from A as 0, so 3 is D and 4 is E, as the expected stems show.
    std::uint32_t drive_index;
    const char16_t* stem;  // the pair's path without extension when the name is taken; null: refused
};
// Lets googletest print a case by its name instead of dumping the struct's raw bytes and pointers.
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

// Each CaptureCase runs on a fresh StorageCommandTest session.
class CaptureFileTest : public StorageCommandTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureFileTest, TakesAFreeBareNameAndRefusesAnyOther) {
    // In D's recording folder: taken.iqw alone and half.wpj alone.
    write_sample(u"taken.iqw", 4096, 1);
    write_text(u"half.wpj", header_line(u"half.iqw", 10'000'000, false, 50'000'000, 0));
    const CaptureCase& c = GetParam();
    // The drive index decides which drive's record folder the name is checked against and placed
    // in.
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::DriveIndex, c.drive_index);
    // An earlier name: a refused name must clear it, a taken one replace it.
    CTamrelComMFCTestPeer::set_record_override(*session_, u"D:\\TamrelData\\Record\\old.iqw",
                                               u"D:\\TamrelData\\Record\\old.wpj");

    std::vector<ReceivedPacket> sent;
    // The argument follows a single blank, exactly as typed, including any extension, blanks or
    // forbidden characters.
    const auto lines = lines_of(std::u16string(u"capturefile ") + c.argument, sent);
    // A non-null stem means the name is accepted.
    if (c.stem != nullptr) {
        const std::u16string stem = c.stem;
        EXPECT_EQ(lines, std::vector<std::u16string>{u"capturefile:Ok"});
        // The override holds the sample path and the project path joined together. For "x.txt"
        // this gives "D:\TamrelData\Record\x.txt.iqw" followed by
        // "D:\TamrelData\Record\x.txt.wpj".
        EXPECT_EQ(CTamrelComMFCTestPeer::record_override(*session_), stem + u".iqw" + stem + u".wpj");
        // The window shows the argument as typed, not the stem. For example, "x.wpj" shows "File
        // Name:x.wpj" even though the stored path drops the extension.
        EXPECT_EQ(capture_file_window_.window_text(), std::u16string(u"File Name:") + c.argument);
        // With no session threads, the acknowledgement must be the only packet.
        ASSERT_EQ(sent.size(), 1U);
        EXPECT_EQ(sent[0].cmd, TM_CMD_CAPTUREFILE);
        EXPECT_EQ(sent[0].rw, TM_RW_ACK);
        // The empty form now shows the name taken.
        EXPECT_EQ(lines_of(u"capturefile", sent), std::vector<std::u16string>{u"capturefile:" + stem + u".iqw"});
    } else {
        // A refusal also clears the earlier old.iqw/old.wpj override and leaves the window with
        // only its prefix.
        EXPECT_EQ(lines, std::vector<std::u16string>{u"capturefile:Fail"});
        EXPECT_EQ(CTamrelComMFCTestPeer::record_override(*session_), u"");
        EXPECT_EQ(capture_file_window_.window_text(), u"File Name:");
        // Exactly one error report, carrying code 6913, accompanies the refusal packet.
        EXPECT_EQ(error_reports(sent), std::vector<std::uint32_t>{6913});
        EXPECT_EQ(only(sent, TM_CMD_CAPTUREFILE, TM_RW_NAME_IN_USE).size(), 1U);
        EXPECT_EQ(sent.size(), 2U) << "only the error report and the refusal";
    }
    // Refused or not, nothing is created.
    EXPECT_FALSE(fs::exists(record_folder() / "x.iqw"));
    EXPECT_FALSE(fs::exists(record_folder() / "x.wpj"));
}

// The longest name whose sample file name ("<name>.iqw") still fits a file record (99 units), so
// the recording can be listed and played; one more unit is refused.
const std::u16string kLongestName(95, u'n');
// The stem expected when the longest name is accepted on D.
const std::u16string kLongestStem = u"D:\\TamrelData\\Record\\" + kLongestName;
const std::u16string kTooLongName(96, u'n');

// The cases show the following. Only .wpj and .iqw are dropped, in any letter case, while "x.txt"
// keeps its extension. A name taken on D is still free on E. Any separator, parent folder or
// character not allowed in a file name is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureFileTest,
    ::testing::Values(
        CaptureCase{"BareName", u"x", 3, u"D:\\TamrelData\\Record\\x"},
        CaptureCase{"ProjectExtensionDropped", u"x.wpj", 3, u"D:\\TamrelData\\Record\\x"},
        CaptureCase{"SampleExtensionInCapitalsDropped", u"x.IQW", 3, u"D:\\TamrelData\\Record\\x"},
        CaptureCase{"OtherExtensionKept", u"x.txt", 3, u"D:\\TamrelData\\Record\\x.txt"},
        CaptureCase{"BlanksKept", u"my take 2", 3, u"D:\\TamrelData\\Record\\my take 2"},
        CaptureCase{"OnTheWorkingDrive", u"x", 4, u"E:\\TamrelData\\Record\\x"},
        CaptureCase{"NameTakenOnlyOnAnotherDrive", u"taken", 4, u"E:\\TamrelData\\Record\\taken"},
        CaptureCase{"SampleFileExists", u"taken", 3, nullptr},
        CaptureCase{"SampleFileExistsNameTypedWithProjectExtension", u"taken.wpj", 3, nullptr},
        CaptureCase{"ProjectFileExists", u"half", 3, nullptr},
        CaptureCase{"ProjectFileExistsNameTypedWithSampleExtension", u"half.iqw", 3, nullptr},
        CaptureCase{"Backslash", u"sub\\x", 3, nullptr},
        CaptureCase{"Slash", u"sub/x", 3, nullptr},
        CaptureCase{"ParentFolder", u"..", 3, nullptr},
        CaptureCase{"ParentFolderThenName", u"..\\x", 3, nullptr},
        CaptureCase{"Star", u"a*b", 3, nullptr},
        CaptureCase{"QuestionMark", u"a?b", 3, nullptr},
        CaptureCase{"Colon", u"a:b", 3, nullptr},
        CaptureCase{"AngleBracket", u"a<b", 3, nullptr},
        CaptureCase{"Quote", u"a\"b", 3, nullptr},
        CaptureCase{"Bar", u"a|b", 3, nullptr},
        CaptureCase{"LongestName", kLongestName.c_str(), 3, kLongestStem.c_str()},
        CaptureCase{"NameTooLongForAFileRecord", kTooLongName.c_str(), 3, nullptr}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A new working drive (or internal storage) forgets the operator's name, which named a file on
// the old drive: the next recording gets a generated name on the new one.
TEST_F(StorageCommandTest, ChangingTheWorkingDriveForgetsTheCapturefileName) {
    // Each pass first names "mine" again, so both ways of changing the drive, picking E and
    // switching to internal storage, are tested on their own.
    for (const char16_t* change : {u"drive 4", u"storage 0"}) {
        std::vector<ReceivedPacket> sent;
        ASSERT_EQ(lines_of(u"capturefile mine", sent), std::vector<std::u16string>{u"capturefile:Ok"});
        run(change);
        // The stored name must be gone right after the change, before any recording starts.
        EXPECT_EQ(CTamrelComMFCTestPeer::record_override(*session_), u"") << platform::to_utf8(change);
        const auto lines = lines_of(u"capturefile", sent);
        ASSERT_EQ(lines.size(), 1U);
        // The read form now shows a generated path, which must not contain the forgotten name.
        EXPECT_EQ(lines[0].find(u"mine"), std::u16string::npos) << platform::to_utf8(lines[0]);
    }
}

TEST_F(StorageCommandTest, CapturefileAloneShowsTheNextGeneratedSamplePath) {
    // The drive is checked first. The expected path is then taken from the drives part directly,
    // so the command's line can be compared with it exactly.
    session_->TmCheckDrive(TM_DRIVE_D);
    const std::u16string next = comlib::parts_of(*session_).drives.capture_file_path();
    // The generated path lies in D's record folder and is a sample file.
    ASSERT_TRUE(next.starts_with(u"D:\\TamrelData\\Record\\")) << platform::to_utf8(next);
    ASSERT_TRUE(next.ends_with(u".iqw")) << platform::to_utf8(next);
    std::vector<ReceivedPacket> sent;
    EXPECT_EQ(lines_of(u"capturefile", sent), std::vector<std::u16string>{u"capturefile:" + next});
    // The read form only prints and sends no packet.
    EXPECT_TRUE(sent.empty());
}

// ---- deletefile ----------------------------------------------------------------------------

// Every file the deletefile cases start with, relative to D:\TamrelData.
const std::vector<std::string> kDeleteLayout = {
    "Record/rec.wpj",      "Record/rec.iqw",          "Record/other.wpj",   "Record/other.iqw",
    "Record/alias.wpj",    "Record/alias.iqw",        "Record/target.iqw",  "Record/notes.txt",
    "Record/bbr_event_0000.bbr", "Record/BIG_0001.BBR", "Record/nosample.wpj", "Record/lonely.wpj",
    "Record/escape.wpj",   "outside.iqw",             "Record/sub/inner.txt", "Record/folder.bbr/inner.txt",
};

// A deletefile case pairs the path as typed with the layout files that must be gone afterwards.
struct DeleteCase {
    const char* name;
    const char16_t* path;
    // An empty list doubles as the failure marker, since no successful deletion removes nothing.
    std::vector<std::string> deleted;  // relative to D:\TamrelData; empty: the command fails
};
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteFileTest : public StorageCommandTest, public ::testing::WithParamInterface<DeleteCase> {
protected:
    // Builds every file in kDeleteLayout. Each one is checked to exist before the command, so a
    // file that was never made cannot pass as deleted.
    void lay_out() {
        for (const char16_t* title : {u"rec", u"other"}) {
            // rec and other are written as full recordings, each giving a .wpj and a .iqw of 4096
            // sample bytes.
            RecordingPlan plan;
            plan.title = title;
            plan.seconds = seconds_of(1, [](unsigned) { return RecordedSecond{}; });
            plan.sample_bytes = 4096;
            write_recording(plan);
        }
        // alias.wpj names target.iqw; alias.iqw is not its sample.
        write_text(u"alias.wpj", header_line(u"target.iqw", 10'000'000, false, 50'000'000, 0));
        write_sample(u"alias.iqw", 4096, 2);
        write_sample(u"target.iqw", 4096, 3);
        write_text(u"notes.txt", u"notes\r\n");
        // Black-box set files that name recordings. Deleting a set must not touch the recordings
        // it lists.
        write_black_box_set(u"bbr_event_0000.bbr", {u"rec", u"other"});
        write_black_box_set(u"BIG_0001.BBR", {u"rec"});
        // A header whose sample name is empty, so deleting this project removes only itself.
        write_text(u"nosample.wpj", header_line(u"", 10'000'000, false, 50'000'000, 0));
        write_text(u"lonely.wpj", header_line(u"lonely.iqw", 10'000'000, false, 50'000'000, 0));
        // A header naming a sample outside its folder.
        write_text(u"escape.wpj", header_line(u"..\\outside.iqw", 10'000'000, false, 50'000'000, 0));
        write_bytes(data_folder() / "outside.iqw", "outside");
        fs::create_directories(record_folder() / "sub");
        write_bytes(record_folder() / "sub" / "inner.txt", "inner");
        // A folder whose name ends in .bbr, so that a folder cannot pass as a black-box set file.
        fs::create_directories(record_folder() / "folder.bbr");
        write_bytes(record_folder() / "folder.bbr" / "inner.txt", "inner");
        // The ASSERT returns only from lay_out, which is why the test checks HasFatalFailure after
        // calling it.
        for (const std::string& file : kDeleteLayout) ASSERT_TRUE(fs::exists(data_folder() / file)) << file;
    }
};

TEST_P(DeleteFileTest, DeletesAFileAndAProjectsSampleButNothingElse) {
    lay_out();
    if (HasFatalFailure()) return;
    const DeleteCase& c = GetParam();
    // An empty deleted list means the command must fail.
    const bool succeeds = !c.deleted.empty();
    std::vector<ReceivedPacket> sent;
    const auto lines = lines_of(std::u16string(u"deletefile ") + c.path, sent);

    EXPECT_EQ(lines, std::vector<std::u16string>{succeeds ? u"deletefile:Ok" : u"deletefile:Fail"});
    // Exactly one of ACK and NAK is sent, matching the status line.
    EXPECT_EQ(only(sent, TM_CMD_DELETEFILE, TM_RW_ACK).size(), succeeds ? 1U : 0U);
    EXPECT_EQ(only(sent, TM_CMD_DELETEFILE, TM_RW_NAK).size(), succeeds ? 0U : 1U);
    // Every layout file is checked, not only the target. Listed files must be gone and all others
    // present. For alias.wpj, alias.iqw stays while target.iqw goes.
    for (const std::string& file : kDeleteLayout) {
        const bool expect_gone = std::find(c.deleted.begin(), c.deleted.end(), file) != c.deleted.end();
        EXPECT_EQ(fs::exists(data_folder() / file), !expect_gone) << file;
    }
    // Folder cases must fail without removing the folder or its contents.
    EXPECT_TRUE(fs::is_directory(record_folder()));
    EXPECT_TRUE(fs::is_directory(record_folder() / "sub"));
}

// Slashes and a lower-case drive letter are accepted. A path that leaves the drives with ".." and
// comes back to notes.txt is refused, as is a path with no drive letter.
INSTANTIATE_TEST_SUITE_P(
    Table, DeleteFileTest,
    ::testing::Values(
        DeleteCase{"ProjectWithItsSample", u"D:\\TamrelData\\Record\\rec.wpj", {"Record/rec.wpj", "Record/rec.iqw"}},
        DeleteCase{"ProjectWithTheSampleItsHeaderNames", u"D:\\TamrelData\\Record\\alias.wpj",
                   {"Record/alias.wpj", "Record/target.iqw"}},
        DeleteCase{"ProjectGivenWithSlashesAndLowerCaseDrive", u"d:/TamrelData/Record/rec.wpj",
                   {"Record/rec.wpj", "Record/rec.iqw"}},
        DeleteCase{"SampleFileOnly", u"D:\\TamrelData\\Record\\rec.iqw", {"Record/rec.iqw"}},
        DeleteCase{"TextFileOnly", u"D:\\TamrelData\\Record\\notes.txt", {"Record/notes.txt"}},
        DeleteCase{"BlackBoxSetFileOnly", u"D:\\TamrelData\\Record\\bbr_event_0000.bbr", {"Record/bbr_event_0000.bbr"}},
        DeleteCase{"BlackBoxSetInCapitalsOnly", u"D:\\TamrelData\\Record\\BIG_0001.BBR", {"Record/BIG_0001.BBR"}},
        DeleteCase{"HeaderNamingNoSample", u"D:\\TamrelData\\Record\\nosample.wpj", {"Record/nosample.wpj"}},
        DeleteCase{"HeaderNamingAMissingSample", u"D:\\TamrelData\\Record\\lonely.wpj", {"Record/lonely.wpj"}},
        DeleteCase{"HeaderNamingASampleOutsideItsFolderKeepsThatFile", u"D:\\TamrelData\\Record\\escape.wpj",
                   {"Record/escape.wpj"}},
        DeleteCase{"Folder", u"D:\\TamrelData\\Record\\sub", {}},
        DeleteCase{"FolderNamedLikeABlackBoxSet", u"D:\\TamrelData\\Record\\folder.bbr", {}},
        DeleteCase{"RecordFolder", u"D:\\TamrelData\\Record", {}},
        DeleteCase{"RecordFolderWithSeparator", u"D:\\TamrelData\\Record\\", {}},
        DeleteCase{"DriveRoot", u"D:\\", {}},
        DeleteCase{"MissingFile", u"D:\\TamrelData\\Record\\missing.wpj", {}},
        DeleteCase{"PathEscapingTheDrives", u"D:\\..\\D\\TamrelData\\Record\\notes.txt", {}},
        DeleteCase{"NoDriveLetter", u"TamrelData\\Record\\notes.txt", {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A sample file is present so that the check after the command can show nothing was deleted.
TEST_F(StorageCommandTest, DeletefileWithoutAPathSaysNoneAndSendsNothing) {
    write_text(u"notes.txt", u"notes\r\n");
    std::vector<ReceivedPacket> sent;
    // "None" is the answer when no path is given, and no packet is sent for it.
    EXPECT_EQ(lines_of(u"deletefile", sent), std::vector<std::u16string>{u"deletefile:None"});
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(fs::exists(record_folder() / "notes.txt"));
}

// ---- deletefileex --------------------------------------------------------------------------

struct DeleteExCase {
    const char* name;
    const char16_t* line;
    // A null value doubles as the failure marker.
    const char* deleted;  // relative to the drives root; null: the command fails
};
void PrintTo(const DeleteExCase& c, std::ostream* os) { *os << c.name; }

class DeleteFileExTest : public StorageCommandTest, public ::testing::WithParamInterface<DeleteExCase> {};

TEST_P(DeleteFileExTest, DeletesAFileOrAFolderTreeInsideADrive) {
    // D: 100 GiB, 40 GiB free. D:\TamrelData\Record holds notes.txt and sub\ (two levels);
    // E:\stuff holds a file.
    set_capacity("D", 100ULL << 30, 40ULL << 30);
    write_text(u"notes.txt", u"notes\r\n");
    fs::create_directories(record_folder() / "sub" / "deeper");
    write_bytes(record_folder() / "sub" / "a.txt", "a");
    write_bytes(record_folder() / "sub" / "deeper" / "b.txt", "b");
    fs::create_directories(root_ / "E" / "stuff");
    write_bytes(root_ / "E" / "stuff" / "c.txt", "c");
    // Folders are listed as well as files, so a failed command must leave every one of them in
    // place.
    const std::vector<std::string> layout = {"D/TamrelData/Record/notes.txt", "D/TamrelData/Record/sub",
                                             "D/TamrelData/Record/sub/deeper/b.txt", "E/stuff/c.txt", "E/stuff"};

    const DeleteExCase& c = GetParam();
    std::vector<ReceivedPacket> sent;
    const auto lines = lines_of(c.line, sent);
    // Only drive-size notifications are taken. Exactly one follows a successful delete and none
    // follows a failure.
    const auto figures = only(sent, TM_CMD_DRIVE_SIZE, TM_RW_NOTIFY);
    if (c.deleted != nullptr) {
        EXPECT_EQ(lines, std::vector<std::u16string>{u"deletefileex:Ok"});
        EXPECT_FALSE(fs::exists(root_ / c.deleted));
        ASSERT_EQ(figures.size(), 1U);
        // Three 32-bit figures in GiB: total 100, free 40 and used 60, where 100 − 40 = 60. They
        // match what set_capacity wrote, not the bytes the deletion freed.
        ASSERT_EQ(figures[0].payload.size(), 12U);
        EXPECT_EQ(value_at<std::int32_t>(figures[0].payload, 0), 100);
        EXPECT_EQ(value_at<std::int32_t>(figures[0].payload, 4), 40);
        EXPECT_EQ(value_at<std::int32_t>(figures[0].payload, 8), 60);
    } else {
        EXPECT_EQ(lines, std::vector<std::u16string>{u"deletefileex:Fail"});
        EXPECT_TRUE(figures.empty());
        for (const std::string& path : layout) {
            EXPECT_TRUE(fs::exists(root_ / path)) << path;
        }
    }
    // Even the drive-root cases must leave the drive folders themselves in place.
    EXPECT_TRUE(fs::is_directory(root_ / "D"));
    EXPECT_TRUE(fs::is_directory(root_ / "E"));
}

// Folders are removed with their whole tree, with or without a trailing separator, and on any
// present drive. The following are refused: an empty path, a missing path, a drive root however
// written (including "D:\TamrelData\.." and "D:"), any path that leaves the drives even to land on
// E, and a drive that is not present.
INSTANTIATE_TEST_SUITE_P(
    Table, DeleteFileExTest,
    ::testing::Values(DeleteExCase{"File", u"deletefileex D:\\TamrelData\\Record\\notes.txt", "D/TamrelData/Record/notes.txt"},
                      DeleteExCase{"FolderTree", u"deletefileex D:\\TamrelData\\Record\\sub", "D/TamrelData/Record/sub"},
                      DeleteExCase{"FolderTreeWithSeparator", u"deletefileex D:\\TamrelData\\Record\\sub\\",
                                   "D/TamrelData/Record/sub"},
                      DeleteExCase{"FolderOnAnotherDrive", u"deletefileex E:\\stuff", "E/stuff"},
                      DeleteExCase{"Empty", u"deletefileex", nullptr},
                      DeleteExCase{"Missing", u"deletefileex D:\\TamrelData\\nothing", nullptr},
                      DeleteExCase{"DriveRoot", u"deletefileex D:\\", nullptr},
                      DeleteExCase{"DriveRootWithoutSeparator", u"deletefileex D:", nullptr},
                      DeleteExCase{"DriveRootByParentFolder", u"deletefileex D:\\TamrelData\\..", nullptr},
                      DeleteExCase{"EscapingTheDrives", u"deletefileex D:\\..\\x", nullptr},
                      DeleteExCase{"EscapingTheDrivesIntoAnother", u"deletefileex D:\\..\\E\\stuff", nullptr},
                      DeleteExCase{"DriveNotPresent", u"deletefileex X:\\stuff", nullptr}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- renamesrcfile / renamedstfile ---------------------------------------------------------

struct RenameCase {
    const char* name;
    // With a null source, renamesrcfile is run with no path, which answers None and leaves no
    // source for the rename.
    const char16_t* source;  // null: "renamesrcfile" with no path
    const char16_t* destination;
    // A null value doubles as the failure marker.
    const char* moved_to;  // relative to the drives root; null: the rename fails
};
void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

class RenameFileTest : public StorageCommandTest, public ::testing::WithParamInterface<RenameCase> {};

// Renaming takes two commands. renamesrcfile records the source, and renamedstfile performs the
// move and gives the outcome. Both run on the same session, one after the other.
TEST_P(RenameFileTest, MovesTheSourceToAFreeDestination) {
    write_bytes(record_folder() / "rec.iqw", "recorded bytes");
    write_bytes(record_folder() / "taken.iqw", "taken bytes");
    const RenameCase& c = GetParam();
    std::vector<ReceivedPacket> sent;
    if (c.source == nullptr) {
        EXPECT_EQ(lines_of(u"renamesrcfile", sent), std::vector<std::u16string>{u"renamesrcfile:None"});
    } else {
        EXPECT_EQ(lines_of(std::u16string(u"renamesrcfile ") + c.source, sent),
                  std::vector<std::u16string>{u"renamesrcfile:Ok"});
    }
    // sent is overwritten here, so only the packets of renamedstfile are checked.
    const auto lines = lines_of(std::u16string(u"renamedstfile ") + c.destination, sent);
    if (c.moved_to != nullptr) {
        // Success and failure are reported as "renamefile:", not under the name of the command
        // typed.
        EXPECT_EQ(lines, std::vector<std::u16string>{u"renamefile:Ok"});
        EXPECT_EQ(only(sent, TM_CMD_RENAMEDSTFILE, TM_RW_ACK).size(), 1U);
        EXPECT_TRUE(only(sent, TM_CMD_RENAMEDSTFILE, TM_RW_NAK).empty());
        EXPECT_FALSE(fs::exists(record_folder() / "rec.iqw"));
        // The content must arrive at the destination and the source must be gone. A new empty file
        // would not pass.
        EXPECT_EQ(read_all(root_ / c.moved_to), "recorded bytes");
    } else {
        EXPECT_EQ(lines, std::vector<std::u16string>{u"renamefile:Fail"});
        EXPECT_EQ(only(sent, TM_CMD_RENAMEDSTFILE, TM_RW_NAK).size(), 1U);
        EXPECT_TRUE(only(sent, TM_CMD_RENAMEDSTFILE, TM_RW_ACK).empty());
        // A failed rename leaves the source's content where it was.
        EXPECT_EQ(read_all(record_folder() / "rec.iqw"), "recorded bytes");
    }
    // taken.iqw must survive every case, which shows that an existing destination is refused, not
    // overwritten.
    EXPECT_EQ(read_all(record_folder() / "taken.iqw"), "taken bytes");
}

// Moves within a folder, to another folder and to another drive all succeed. A missing source, no
// source, an existing destination and a destination outside the drives all fail.
INSTANTIATE_TEST_SUITE_P(
    Table, RenameFileTest,
    ::testing::Values(
        RenameCase{"InTheSameFolder", u"D:\\TamrelData\\Record\\rec.iqw", u"D:\\TamrelData\\Record\\renamed.iqw",
                   "D/TamrelData/Record/renamed.iqw"},
        RenameCase{"NameWithBlanks", u"D:\\TamrelData\\Record\\rec.iqw", u"D:\\TamrelData\\Record\\my take.iqw",
                   "D/TamrelData/Record/my take.iqw"},
        RenameCase{"ToAnotherFolder", u"D:\\TamrelData\\Record\\rec.iqw", u"D:\\TamrelData\\renamed.iqw",
                   "D/TamrelData/renamed.iqw"},
        RenameCase{"ToAnotherDrive", u"D:\\TamrelData\\Record\\rec.iqw", u"E:\\renamed.iqw", "E/renamed.iqw"},
        RenameCase{"SourceMissing", u"D:\\TamrelData\\Record\\missing.iqw", u"D:\\TamrelData\\Record\\renamed.iqw",
                   nullptr},
        RenameCase{"NoSourceNamed", nullptr, u"D:\\TamrelData\\Record\\renamed.iqw", nullptr},
        RenameCase{"DestinationExists", u"D:\\TamrelData\\Record\\rec.iqw", u"D:\\TamrelData\\Record\\taken.iqw",
                   nullptr},
        RenameCase{"DestinationEscapesTheDrives", u"D:\\TamrelData\\Record\\rec.iqw", u"D:\\..\\renamed.iqw",
                   nullptr}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// With a source recorded, renamedstfile without a path prints no line and sends no packet, and the
// file stays where it is.
TEST_F(StorageCommandTest, RenamedstfileWithoutAPathDoesNothing) {
    write_bytes(record_folder() / "rec.iqw", "recorded bytes");
    std::vector<ReceivedPacket> sent;
    (void)lines_of(u"renamesrcfile D:\\TamrelData\\Record\\rec.iqw", sent);
    // Unlike renamesrcfile, no "None" line is printed here.
    EXPECT_TRUE(lines_of(u"renamedstfile", sent).empty());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(read_all(record_folder() / "rec.iqw"), "recorded bytes");
}

// ---- copydstdrive / copysrcfile ------------------------------------------------------------

struct CopyDriveCase {
    // The whole command line, including any malformed argument.
    const char* name;
    const char16_t* line;
    bool accepted;
    // The free space expected in the answer, in MiB.
    std::uint32_t free_mib;
};
void PrintTo(const CopyDriveCase& c, std::ostream* os) { *os << c.name; }

class CopyDriveTest : public StorageCommandTest, public ::testing::WithParamInterface<CopyDriveCase> {};

TEST_P(CopyDriveTest, AcceptsDAndUpAndAnswersWithTheFreeMebibytes) {
    // D has 1 TiB total and 5120 MiB free. E has 1 GiB total and 3 MiB free. A payload of 5120 or
    // 3 therefore shows the figure is in MiB and belongs to the drive asked for.
    set_capacity("D", 1ULL << 40, 5120ULL << 20);
    set_capacity("E", 1ULL << 30, 3ULL << 20);
    const CopyDriveCase& c = GetParam();
    std::vector<ReceivedPacket> sent;
    const auto lines = lines_of(c.line, sent);
    // The answer is the ACK packet itself, whose payload is the free space as one 32-bit value.
    const auto answers = only(sent, TM_CMD_COPYDSTDRIVE, TM_RW_ACK);
    if (c.accepted) {
        EXPECT_EQ(lines, std::vector<std::u16string>{u"copydstdrive:Ok"});
        ASSERT_EQ(answers.size(), 1U);
        EXPECT_EQ(answers[0].payload, u32_bytes(c.free_mib));
    } else {
        // Every refused form prints the write usage line and sends nothing.
        EXPECT_EQ(lines, std::vector<std::u16string>{u"Usage(write) : copydstdrive 0/1/2/3/4...(A/B/C/D...)"});
        EXPECT_TRUE(sent.empty());
    }
}

// Indices 3 (D) to 24 (Y) are accepted, and a drive that is not present answers 0 MiB free. 2 (C)
// and 25 (Z) are refused. 4294967299 is 2^32 + 3, which would be D if cut to 32 bits, so it is
// refused instead.
INSTANTIATE_TEST_SUITE_P(Table, CopyDriveTest,
                         ::testing::Values(CopyDriveCase{"D", u"copydstdrive 3", true, 5120},
                                           CopyDriveCase{"E", u"copydstdrive 4", true, 3},
                                           CopyDriveCase{"YNotPresent", u"copydstdrive 24", true, 0},
                                           CopyDriveCase{"C", u"copydstdrive 2", false, 0},
                                           CopyDriveCase{"Z", u"copydstdrive 25", false, 0},
                                           CopyDriveCase{"Negative", u"copydstdrive -1", false, 0},
                                           CopyDriveCase{"NoArgument", u"copydstdrive", false, 0},
                                           CopyDriveCase{"TwoNumbers", u"copydstdrive 3 4", false, 0},
                                           CopyDriveCase{"NotANumber", u"copydstdrive x", false, 0},
                                           CopyDriveCase{"BeyondThirtyTwoBits", u"copydstdrive 4294967299", false, 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// As with deletefile, a missing path answers None and sends no packet.
TEST_F(StorageCommandTest, CopysrcfileWithoutAPathSaysNone) {
    std::vector<ReceivedPacket> sent;
    EXPECT_EQ(lines_of(u"copysrcfile", sent), std::vector<std::u16string>{u"copysrcfile:None"});
    EXPECT_TRUE(sent.empty());
}

// ---- storage -------------------------------------------------------------------------------

TEST_F(StorageCommandTest, StorageAloneShowsTheStorageKind) {
    std::vector<ReceivedPacket> sent;
    // The fixture starts with Storage 0, read as Internal. Setting it to 1 directly makes the read
    // form say External.
    EXPECT_EQ(lines_of(u"storage", sent), std::vector<std::u16string>{u"Storage is Internal"});
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::Storage, 1U);
    EXPECT_EQ(lines_of(u"storage", sent), std::vector<std::u16string>{u"Storage is External"});
    EXPECT_TRUE(sent.empty());
}

struct StorageCase {
    const char* name;
    std::vector<const char*> absent;           // drive folders removed first
    // The indices of drives still present, in the order their packets must arrive.
    std::vector<std::uint32_t> drives;         // the drive indices sent, in order
    // D and lower never count as external, so C and D alone set this.
    bool none_external;                        // no present drive above D
};
void PrintTo(const StorageCase& c, std::ostream* os) { *os << c.name; }

class ExternalStorageTest : public StorageCommandTest, public ::testing::WithParamInterface<StorageCase> {};

TEST_P(ExternalStorageTest, SendsThePresentDrivesAndSaysWhenNoneIsExternal) {
    // Removing a drive's folder makes that drive absent before switching to external storage.
    for (const char* letter : GetParam().absent) fs::remove_all(root_ / letter);
    std::vector<ReceivedPacket> sent;
    EXPECT_EQ(lines_of(u"storage 1", sent), std::vector<std::u16string>{u"Storage is External"});
    EXPECT_EQ(settings().Storage, 1U);
    std::vector<std::vector<std::uint8_t>> drives;
    // Each drive packet carries one drive index. Their order is kept so it can be compared with
    // the expected list.
    for (const ReceivedPacket& p : only(sent, TM_CMD_STORAGE, TM_RW_DRIVE)) drives.push_back(p.payload);
    std::vector<std::vector<std::uint8_t>> expected;
    for (const std::uint32_t drive : GetParam().drives) expected.push_back(u32_bytes(drive));
    EXPECT_EQ(drives, expected);
    // With only C and D present, the switch is still made, but one error report with code 6923 and
    // one no-drive packet follow. With E present, neither is sent, even when D is absent.
    if (GetParam().none_external) {
        EXPECT_EQ(error_reports(sent), std::vector<std::uint32_t>{6923});
        EXPECT_EQ(only(sent, TM_CMD_STORAGE, TM_RW_DRIVE_NONE).size(), 1U);
    } else {
        EXPECT_TRUE(error_reports(sent).empty());
        EXPECT_TRUE(only(sent, TM_CMD_STORAGE, TM_RW_DRIVE_NONE).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ExternalStorageTest,
                         ::testing::Values(StorageCase{"CDAndE", {}, {2, 3, 4}, false},
                                           StorageCase{"CAndD", {"E"}, {2, 3}, true},
                                           StorageCase{"CAndE", {"D"}, {2, 4}, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(StorageCommandTest, InternalStorageMakesDsRecordingFolders) {
    // Storage is set to external first, so "storage 0" is a real change back to internal storage.
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::Storage, 1U);
    // The data folder is removed, so the record folder must be created by the command.
    fs::remove_all(data_folder());
    std::vector<ReceivedPacket> sent;
    EXPECT_EQ(lines_of(u"storage 0", sent), std::vector<std::u16string>{u"Storage is Internal"});
    EXPECT_EQ(settings().Storage, 0U);
    EXPECT_TRUE(fs::is_directory(record_folder()));
}

// ---- drive ---------------------------------------------------------------------------------

TEST_F(StorageCommandTest, DriveAloneShowsTheWorkingDriveRoot) {
    std::vector<ReceivedPacket> sent;
    // The default index 3 reads as "D:\". Setting index 4 directly makes it read as "E:\".
    EXPECT_EQ(lines_of(u"drive", sent), std::vector<std::u16string>{u"drive : D:\\"});
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::DriveIndex, 4U);
    EXPECT_EQ(lines_of(u"drive", sent), std::vector<std::u16string>{u"drive : E:\\"});
}

struct DriveCase {
    const char* name;
    const char16_t* line;
    std::uint32_t index;
    const char* letter;
    // When true, the drive's folder is made before the command runs.
    bool present;  // the drive's folder exists before the command
};
void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

class WorkingDriveTest : public StorageCommandTest, public ::testing::WithParamInterface<DriveCase> {};

// The drive index is set whether or not the drive is present. Only a present drive gets its
// TamrelData\Record folder.
TEST_P(WorkingDriveTest, SetsTheDriveAndMakesItsRecordingFolderWhenPresent) {
    const DriveCase& c = GetParam();
    if (c.present) fs::create_directories(root_ / c.letter);
    std::vector<ReceivedPacket> sent;
    EXPECT_EQ(lines_of(c.line, sent), std::vector<std::u16string>{u"drive:Ok"});
    EXPECT_EQ(settings().DriveIndex, c.index);
    EXPECT_EQ(fs::is_directory(root_ / c.letter / "TamrelData" / "Record"), c.present);
    // The command never makes the drive folder itself, so an absent drive stays absent.
    EXPECT_EQ(fs::exists(root_ / c.letter), c.present) << "a drive folder was made";
    // The letter gives the expected root, for example "Y" gives "Y:\".
    const std::u16string root = platform::from_utf8(c.letter) + u":\\";
    EXPECT_EQ(lines_of(u"drive", sent), std::vector<std::u16string>{u"drive : " + root});
}

// Unlike copydstdrive, "drive 0" (A) is accepted, and so is Y when it is not present.
INSTANTIATE_TEST_SUITE_P(Table, WorkingDriveTest,
                         ::testing::Values(DriveCase{"Y", u"drive 24", 24, "Y", true},
                                           DriveCase{"YNotPresent", u"drive 24", 24, "Y", false},
                                           DriveCase{"E", u"drive 4", 4, "E", true},
                                           DriveCase{"ANotPresent", u"drive 0", 0, "A", false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- usage forms ---------------------------------------------------------------------------

struct UsageCase {
    const char* name;
    const char16_t* line;
    std::vector<std::u16string> lines;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class StorageUsageTest : public StorageCommandTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(StorageUsageTest, ShowsTheUsageAndChangesNothing) {
    std::vector<ReceivedPacket> sent;
    EXPECT_EQ(lines_of(GetParam().line, sent), GetParam().lines);
    // Usage forms send nothing and leave the fixture's Storage 0 and DriveIndex 3 in place.
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(settings().Storage, 0U);
    EXPECT_EQ(settings().DriveIndex, 3U);
}

// Both usage lines are printed, read form first, for any malformed storage argument.
const std::vector<std::u16string> kStorageUsage = {u"Usage(read) : storage",
                                                   u"Usage(write) : storage 0/1(Internal/External Storage)"};
const std::vector<std::u16string> kDriveUsage = {u"Usage(read) : drive",
                                                 u"Usage(write) : drive 0/1/2/3/4...(A/B/C/D...)"};

// The refused drive forms match copydstdrive's, including 2^32 + 3, which is refused rather than
// cut down to 3. 0 to 24 remain valid here.
INSTANTIATE_TEST_SUITE_P(Table, StorageUsageTest,
                         ::testing::Values(UsageCase{"StorageTwo", u"storage 2", kStorageUsage},
                                           UsageCase{"StorageTwoNumbers", u"storage 1 2", kStorageUsage},
                                           UsageCase{"StorageNegative", u"storage -1", kStorageUsage},
                                           UsageCase{"StorageNotANumber", u"storage x", kStorageUsage},
                                           UsageCase{"DriveZ", u"drive 25", kDriveUsage},
                                           UsageCase{"DriveNegative", u"drive -1", kDriveUsage},
                                           UsageCase{"DriveTwoNumbers", u"drive 3 4", kDriveUsage},
                                           UsageCase{"DriveNotANumber", u"drive x", kDriveUsage},
                                           UsageCase{"DriveBeyondThirtyTwoBits", u"drive 4294967299", kDriveUsage}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- rescandisk ----------------------------------------------------------------------------

struct RescanCase {
    const char* name;
    // An empty argv means no rescan command is configured.
    std::vector<std::string> argv;
    // How long the command may run before it is stopped.
    unsigned timeout_ms;
    // A text the line before the outcome must contain.
    const char16_t* said;  // text the line before the outcome contains; null: no such line
    bool ok;
};
void PrintTo(const RescanCase& c, std::ostream* os) { *os << c.name; }

// The fixture builds its own session, because the rescan command is chosen in the environment the
// session is made with.
class RescanDiskTest : public SessionTest, public ::testing::WithParamInterface<RescanCase> {
protected:
    // A session over the process environment with this case's rescan command.
    void SetUp() override {
        SessionTest::SetUp();
        if (HasFatalFailure()) return;
        // The session made by SessionTest is dropped before a new one is built over this case's
        // environment.
        session_.reset();
        rescan_.argv = GetParam().argv;
        rescan_.timeout_ms = GetParam().timeout_ms;
        env_ = comlib::SessionEnv::process();
        // The environment holds the address of rescan_, so the session reads this case's argv and
        // limit from the fixture.
        env_.rescan = &rescan_;
        session_ = std::make_unique<CTamrelComMFC>(env_);
        // Status lines go to window_, where the test reads them.
        session_->SetMainWndHandle(&window_);
    }

    comlib::RescanCommand rescan_;
    comlib::SessionEnv env_{};
};

TEST_P(RescanDiskTest, RunsTheConfiguredCommandWithinItsLimit) {
    const RescanCase& c = GetParam();
    window_.clear();
    // The command returns: one that outlives its limit is stopped, not waited for.
    std::atomic<bool> returned{false};
    std::thread console([&] {
        CTamrelComMFCTestPeer::run(*session_, u"rescandisk");
        returned.store(true);
    });
    EXPECT_TRUE(tamrel::test::eventually([&] { return returned.load(); })) << "rescandisk did not return";
    console.join();
    const std::vector<std::u16string> lines = window_.texts_of();
    // Only the outcome line differs between Ok and Fail.
    const std::u16string outcome = c.ok ? u"Rescan disk:Ok" : u"Rescan disk:Fail";
    // A successful configured command prints the outcome alone.
    if (c.said == nullptr) {
        EXPECT_EQ(lines, std::vector<std::u16string>{outcome});
        return;
    }
    // Otherwise, exactly one explaining line comes before the outcome.
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_NE(lines[0].find(c.said), std::u16string::npos) << platform::to_utf8(lines[0]);
    EXPECT_EQ(lines[1], outcome);
}

// The cases use the common POSIX true, false and sleep tools. Having no command configured counts
// as Ok but says so. A non-zero exit, a run past the limit, or a program that cannot start gives
// Fail with a line naming the program.
INSTANTIATE_TEST_SUITE_P(
    Table, RescanDiskTest,
    ::testing::Values(RescanCase{"NotConfigured", {}, 60'000, u"no rescan command", true},
                      RescanCase{"Succeeds", {"true"}, 60'000, nullptr, true},
                      RescanCase{"Fails", {"false"}, 60'000, u"false", false},
                      RescanCase{"OutlivesItsLimit", {"sleep", "5"}, 200, u"sleep", false},
                      RescanCase{"DoesNotStart", {"/nonexistent/rescan-tool"}, 60'000, u"rescan-tool", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- with a recording in progress ----------------------------------------------------------

// A connected first-generation instrument recording "take" into D:\TamrelData\Record.
class RecordingInProgressTest : public PlayFilesTest {
protected:
    // Opening the simulated instrument starts the session's threads, so packets and lines from
    // those threads can mix with the command's.
    void SetUp() override {
        PlayFilesTest::SetUp();
        if (HasFatalFailure()) return;
        open_connected(DeviceKind::first_generation);
    }

    // The checks run in order: the override must name take.iqw and take.wpj, the start must be
    // acknowledged, and the mode must be RECORD. Callers check HasFatalFailure afterwards.
    void start_take() {
        run(u"capturefile take");
        ASSERT_EQ(CTamrelComMFCTestPeer::record_override(*session_),
                  std::u16string(u"D:\\TamrelData\\Record\\take.iqw") + u"D:\\TamrelData\\Record\\take.wpj");
        run(u"record 1");
        ASSERT_TRUE(wait_packet(TM_CMD_RECORD_START, TM_RW_ACK).has_value());
        ASSERT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD);
    }

    // Waits for the stop acknowledgement, so the files are closed before the next step.
    void stop_take() {
        run(u"record 0");
        ASSERT_TRUE(wait_packet(TM_CMD_RECORD_STOP, TM_RW_ACK).has_value());
    }

    // Runs `lines` in order; the status lines of the last, and the packets of the last in `sent`.
    std::vector<std::u16string> lines_of(const std::vector<std::u16string>& lines, std::vector<ReceivedPacket>& sent) {
        // All lines but the last run without collection. For a rename, renamesrcfile runs first,
        // and only renamedstfile's lines and packets are returned.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) run(lines[i]);
        window_.clear();
        sent = packets_of(lines.back());
        // Only what the command said: the session's threads may add lines of their own.
        std::vector<std::u16string> said;
        for (const std::u16string& text : window_.texts_of()) {
            // Two texts are needed, because "deletefileex:Ok" holds "fileex:" but not "file:".
            // Lines like "renamefile:Fail" and "deletefile:Ok" match the first.
            if (text.find(u"file:") != std::u16string::npos || text.find(u"fileex:") != std::u16string::npos) {
                said.push_back(text);
            }
        }
        return said;
    }
};

TEST_F(RecordingInProgressTest, CapturefileNamesTheFilesTheNextRecordingWrites) {
    // One recorded second, so that the files hold something.
    run(u"capturestoptype 1");
    run(u"capturetime 1");
    start_take();
    if (HasFatalFailure()) return;
    // The 0 ms wait only looks at lines already shown. The recording announces its sample and
    // project names when it starts.
    EXPECT_TRUE(window_.wait_for_text(u"R-IQW(take.iqw)", 0ms));
    EXPECT_TRUE(window_.wait_for_text(u"R-WPJ(take.wpj)", 0ms));
    // The time-limit notice shows the recorded second has passed before the take is stopped.
    ASSERT_TRUE(wait_packet(TM_CMD_RECORD_NOTICE, TM_RW_TIME_LIMIT_REACHED).has_value());
    stop_take();
    // The sample holds data, and the project's first line names the sample by its bare name.
    EXPECT_GT(fs::file_size(record_folder() / "take.iqw"), 0U);
    const std::vector<std::u16string> project = read_lines((record_folder() / "take.wpj").string());
    ASSERT_FALSE(project.empty());
    EXPECT_TRUE(project[0].starts_with(u"$Ver,1,IQ FileName,take.iqw,")) << platform::to_utf8(project[0]);
}

// The working drive changed during the recording: pulling out the drive the recording writes to
// still stops it, and pulling out the new working drive does not.
TEST_F(RecordingInProgressTest, TheDriveTheRecordingWritesToIsTheOneWhoseRemovalStopsIt) {
    start_take();
    if (HasFatalFailure()) return;
    // Switching to E while recording must not move the recording, which keeps writing to D.
    run(u"drive 4");
    session_->ExternalDriveRemoved(TM_DRIVE_E);
    // Removing E gives no stop within 300 ms, and the mode stays RECORD.
    EXPECT_FALSE(wait_packet(TM_CMD_RECORD_STOP, TM_RW_ACK, 300ms).has_value());
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD);
    session_->ExternalDriveRemoved(TM_DRIVE_D);
    ASSERT_TRUE(wait_packet(TM_CMD_RECORD_STOP, TM_RW_ACK).has_value());
    // Removing D stops the take, and the mode returns to INIT.
    EXPECT_TRUE(eventually([&] { return comlib::parts_of(*session_).state.mode.load() == TM_MODE_INIT; }));
    // Stopping on removal keeps both files the take wrote.
    EXPECT_TRUE(fs::exists(record_folder() / "take.iqw"));
    EXPECT_TRUE(fs::exists(record_folder() / "take.wpj"));
}

struct WritingCase {
    const char* name;
    std::vector<std::u16string> lines;  // the command; the last line's answer is checked
    const char16_t* refused;            // its line while "take" is written
    std::uint32_t cmd;                  // its answer's packet (0: none); NAK while written, ACK after
    const char16_t* accepted;           // its line once the recording has stopped
    std::vector<std::string> kept;      // relative to the record folder: there while written
};
void PrintTo(const WritingCase& c, std::ostream* os) { *os << c.name; }

class WritingTest : public RecordingInProgressTest, public ::testing::WithParamInterface<WritingCase> {};

// Each command is tried twice with the same lines. It is refused while take is written and
// accepted after stop_take.
TEST_P(WritingTest, WhatARecordingWritesIsNeitherDeletedNorRenamedUntilItStops) {
    const WritingCase& c = GetParam();
    start_take();
    if (HasFatalFailure()) return;
    std::vector<ReceivedPacket> sent;
    EXPECT_EQ(lines_of(c.lines, sent), std::vector<std::u16string>{c.refused});
    // cmd 0 marks the deletefileex forms, whose answer packets are not checked.
    if (c.cmd != 0) {
        EXPECT_EQ(only(sent, static_cast<TM_CMD_ID_e>(c.cmd), TM_RW_NAK).size(), 1U);
        EXPECT_TRUE(only(sent, static_cast<TM_CMD_ID_e>(c.cmd), TM_RW_ACK).empty());
    }
    // Every file the recording writes must survive the refused attempt. A refused project deletion
    // leaves both the project and its sample.
    for (const std::string& file : c.kept) {
        EXPECT_TRUE(fs::exists(record_folder() / file)) << file;
    }
    // A refused command must not stop the recording either.
    EXPECT_EQ(comlib::parts_of(*session_).state.mode.load(), TM_MODE_RECORD);

    // The same command succeeds once the recording has closed its files.
    stop_take();
    if (HasFatalFailure()) return;
    // sent is reused, and the ACK now expected shows the refusal was tied to the recording, not to
    // the path.
    EXPECT_EQ(lines_of(c.lines, sent), std::vector<std::u16string>{c.accepted});
    if (c.cmd != 0) {
        EXPECT_EQ(only(sent, static_cast<TM_CMD_ID_e>(c.cmd), TM_RW_ACK).size(), 1U);
    }
}

// The full paths of the take's sample and project, as the record override stores them.
const char16_t* const kTakeSample = u"D:\\TamrelData\\Record\\take.iqw";
const char16_t* const kTakeProject = u"D:\\TamrelData\\Record\\take.wpj";

// The cases cover lower-case drives and slashes, and the record folder reached through "sub\..".
// The data folder that contains it is covered too. Any path that would remove a file the take
// writes is refused. The rename cases refuse moving either file.
INSTANTIATE_TEST_SUITE_P(
    Table, WritingTest,
    ::testing::Values(
        WritingCase{"DeletefileSample", {std::u16string(u"deletefile ") + kTakeSample}, u"deletefile:Fail",
                    TM_CMD_DELETEFILE, u"deletefile:Ok", {"take.iqw"}},
        WritingCase{"DeletefileProject", {std::u16string(u"deletefile ") + kTakeProject}, u"deletefile:Fail",
                    TM_CMD_DELETEFILE, u"deletefile:Ok", {"take.wpj", "take.iqw"}},
        WritingCase{"DeletefileSampleLowerCaseDrive", {u"deletefile d:/TamrelData/Record/take.iqw"},
                    u"deletefile:Fail", TM_CMD_DELETEFILE, u"deletefile:Ok", {"take.iqw"}},
        WritingCase{"DeletefileexSample", {std::u16string(u"deletefileex ") + kTakeSample}, u"deletefileex:Fail", 0,
                    u"deletefileex:Ok", {"take.iqw"}},
        WritingCase{"DeletefileexRecordFolder", {u"deletefileex D:\\TamrelData\\Record"}, u"deletefileex:Fail", 0,
                    u"deletefileex:Ok", {"take.iqw", "take.wpj"}},
        WritingCase{"DeletefileexRecordFolderWithSeparator", {u"deletefileex D:\\TamrelData\\Record\\"},
                    u"deletefileex:Fail", 0, u"deletefileex:Ok", {"take.iqw", "take.wpj"}},
        WritingCase{"DeletefileexRecordFolderByParentFolder", {u"deletefileex D:\\TamrelData\\Record\\sub\\.."},
                    u"deletefileex:Fail", 0, u"deletefileex:Ok", {"take.iqw", "take.wpj"}},
        WritingCase{"DeletefileexDataFolderBySlashes", {u"deletefileex d:/TamrelData"}, u"deletefileex:Fail", 0,
                    u"deletefileex:Ok", {"take.iqw", "take.wpj"}},
        WritingCase{"RenameSample",
                    {std::u16string(u"renamesrcfile ") + kTakeSample, u"renamedstfile D:\\TamrelData\\Record\\moved.iqw"},
                    u"renamefile:Fail", TM_CMD_RENAMEDSTFILE, u"renamefile:Ok", {"take.iqw"}},
        WritingCase{"RenameProject",
                    {std::u16string(u"renamesrcfile ") + kTakeProject, u"renamedstfile D:\\TamrelData\\Record\\moved.wpj"},
                    u"renamefile:Fail", TM_CMD_RENAMEDSTFILE, u"renamefile:Ok", {"take.wpj"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(RecordingInProgressTest, FilesBesideTheRecordingCanBeDeletedAndRenamedWhileItRuns) {
    // "take" with no extension, and "take.iq": their paths begin with the recording's path.
    write_bytes(record_folder() / "take", "a");
    write_bytes(record_folder() / "take.iq", "b");
    write_bytes(record_folder() / "ta", "c");
    start_take();
    if (HasFatalFailure()) return;
    std::vector<ReceivedPacket> sent;
    // Each command is checked separately. A refusal here would show that a file beside the take
    // was treated as one of its files.
    EXPECT_EQ(lines_of({u"deletefile D:\\TamrelData\\Record\\take"}, sent), std::vector<std::u16string>{u"deletefile:Ok"});
    EXPECT_EQ(lines_of({u"deletefileex D:\\TamrelData\\Record\\take.iq"}, sent),
              std::vector<std::u16string>{u"deletefileex:Ok"});
    EXPECT_EQ(lines_of({u"renamesrcfile D:\\TamrelData\\Record\\ta", u"renamedstfile D:\\TamrelData\\Record\\tb"}, sent),
              std::vector<std::u16string>{u"renamefile:Ok"});
    EXPECT_FALSE(fs::exists(record_folder() / "take"));
    EXPECT_FALSE(fs::exists(record_folder() / "take.iq"));
    EXPECT_TRUE(fs::exists(record_folder() / "tb"));
    // The take's own sample is still in place after its neighbours were changed.
    EXPECT_TRUE(fs::exists(record_folder() / "take.iqw"));
    // The take is ended with no check on the outcome, since this case only tests the neighbouring
    // files.
    stop_take();
}

}  // namespace
