// Drives pulled out (ExternalDriveRemoved): per mode and generation, the stop line queued for
// the console and the packets the host hears; and the list of present drives
// (TmExternalRemovedInfoNoti).
//
// The session has no device opened and runs none of its threads: the host is attached by hand,
// so a queued line stays in the command queue for the test to read, and every packet the host
// receives was sent by the call under test.

#include <filesystem>
#include <string>
#include <vector>

#include "play_files_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// One packet the host received, reduced to command, read/write code and payload, so that whole
// sequences compare with ==.
struct Sent {
    std::uint32_t cmd, rw;
    std::vector<std::uint8_t> payload;
    bool operator==(const Sent&) const = default;
};
// Lets gtest print a mismatched packet as cmd/rw followed by its payload bytes in decimal.
void PrintTo(const Sent& s, std::ostream* os) {
    *os << s.cmd << "/" << s.rw << " (" << s.payload.size() << " bytes:";
    for (const std::uint8_t b : s.payload) *os << " " << static_cast<unsigned>(b);
    *os << ")";
}

// A storage packet with no payload, such as the drive-list start or the none marker.
Sent storage(std::uint32_t rw) { return {TM_CMD_STORAGE, rw, {}}; }

// 39/150 carrying a drive index.
Sent drive(std::uint32_t index) {
    Sent s{TM_CMD_STORAGE, TM_RW_DRIVE, std::vector<std::uint8_t>(4)};
    // The index is copied as four bytes in the machine's own byte order.
    std::memcpy(s.payload.data(), &index, 4);
    return s;
}

// 131/182 carrying `text` as UTF-16LE, without a terminator.
Sent removed_notice(std::u16string_view text) {
    Sent s{TM_CMD_EVT_NOTICE, TM_RW_EVT_DRIVE_REMOVED, {}};
    // Each UTF-16 unit becomes two bytes, low byte first, so u"D:" gives 68, 0, 58, 0.
    for (const char16_t unit : text) {
        s.payload.push_back(static_cast<std::uint8_t>(unit & 0xFFU));
        s.payload.push_back(static_cast<std::uint8_t>(unit >> 8U));
    }
    return s;
}

class DriveMonitorTest : public PlayFilesTest {
protected:
    void SetUp() override {
        PlayFilesTest::SetUp();
        // HasFatalFailure is checked after each step because an ASSERT inside a helper only leaves
        // that helper, not SetUp.
        if (HasFatalFailure()) return;
        attach_host_only();
        if (HasFatalFailure()) return;
    }

    // Opens the recording "played" on D for play with "playfileex", naming it with `path`.
    void open_played_file(const std::u16string& path) {
        RecordingPlan plan;
        plan.title = u"played";
        plan.seconds = seconds_of(2, [](unsigned) { return RecordedSecond{}; });
        write_recording(plan);
        // A two-second recording titled "played" is written before playfileex opens it. The assert
        // checks that the path is kept exactly as given, letter case included, which the
        // lower-case cases rely on.
        run(u"playfileex " + path);
        ASSERT_EQ(comlib::parts_of(*session_).player.file_path(), path);
    }

    // The lines waiting in the command queue, taken out in order.
    std::vector<std::u16string> queued() {
        std::vector<std::u16string> lines;
        while (auto line = comlib::parts_of(*session_).queue.take(std::chrono::milliseconds(0))) lines.push_back(*line);
        return lines;
    }

    // What `call` sent, in order (the session being connected).
    std::vector<Sent> sent_by(const std::function<void()>& call) {
        std::vector<Sent> sent;
        // settle returns an index into the received packets, or npos when the host did not settle.
        // On npos the result is empty, so the comparison fails instead of reading past the end.
        const std::size_t before = settle();
        if (before == npos) return sent;
        call();
        const std::size_t after = settle();
        if (after == npos) return sent;
        const auto& all = packets();
        // The entries at the two indices settle returned are skipped, leaving only what call sent
        // between them.
        for (std::size_t i = before + 1; i < after; ++i) sent.push_back({all[i].cmd, all[i].rw, all[i].payload});
        return sent;
    }
};

// ---- ExternalDriveRemoved --------------------------------------------------------------------

enum class Played { none, upper_case, lower_case };

struct RemovalCase {
    const char* name;
    TmMode_e mode;
    std::uint32_t generation;
    std::uint32_t capture_drive;  // DriveIndex
    Played played;                // a recording on D opened for play, and how its path is written
    // The drive index passed to ExternalDriveRemoved; prepare also deletes that drive's folder.
    std::uint32_t removed;
    // Lines the console should find queued afterwards, in order.
    std::vector<std::u16string> queued;
    // Packets the host should receive, in order.
    std::vector<Sent> sent;
};
// Names each instance after its case, so a failure shows which row broke.
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class DriveRemovedTest : public DriveMonitorTest, public ::testing::WithParamInterface<RemovalCase> {
protected:
    void prepare() {
        const RemovalCase& c = GetParam();
        // The play file is opened first, and the settings and mode are forced afterwards, so the
        // case's mode holds whatever the open left.
        if (c.played != Played::none) {
            open_played_file(c.played == Played::upper_case ? u"D:\\TamrelData\\Record\\played.wpj"
                                                            : u"d:\\TamrelData\\Record\\played.wpj");
            if (HasFatalFailure()) return;
        }
        // The open must leave nothing queued, or the lines compared later would not all come from
        // the removal.
        ASSERT_TRUE(queued().empty());
        CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::Generation, c.generation);
        CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::DriveIndex, c.capture_drive);
        CTamrelComMFCTestPeer::set_mode(*session_, c.mode);
        // The drive is gone by the time the host reports it.
        fs::remove_all(root_ / std::string(1, static_cast<char>('A' + c.removed)));
    }
};

TEST_P(DriveRemovedTest, ConnectedStopsWhatUsesTheDriveAndTellsTheHost) {
    // prepare uses ASSERT, so a fatal failure there is checked here before ExternalDriveRemoved is
    // called.
    prepare();
    if (HasFatalFailure()) return;
    const RemovalCase& c = GetParam();
    const std::vector<Sent> sent =
        sent_by([&] { session_->ExternalDriveRemoved(static_cast<_TmDriveLetterType_e>(c.removed)); });
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(queued(), c.queued);
}

// A drive list is a start packet followed by one drive packet per present drive. These two are the
// lists left when D or E is removed.
const std::vector<Sent> kListWithoutD = {storage(TM_RW_DRIVE_LIST_BEGIN), drive(2), drive(4)};
const std::vector<Sent> kListWithoutE = {storage(TM_RW_DRIVE_LIST_BEGIN), drive(2), drive(3)};
const Sent kNone = storage(TM_RW_DRIVE_NONE);
const Sent kPlayDriveRemoved = storage(TM_RW_PLAY_DRIVE_REMOVED);

// Joins two expected sequences. `first` is taken by value, so the constants passed to it stay
// unchanged.
std::vector<Sent> then(std::vector<Sent> first, const std::vector<Sent>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

constexpr std::uint32_t kC = TM_DRIVE_C, kD = TM_DRIVE_D, kE = TM_DRIVE_E;

// A play or HD Radio file on the removed drive queues a stop, whatever the letter's case, and
// sends play-removed before the none marker. A recording, black box or event record on the capture
// drive queues its stop and sends the none marker, and event record adds the removed notice.
// Second generation uses t2 lines except hdr_play and evtrecord. A recording mode losing another
// drive sends the drive list, preview sends both, and the other modes send only the none marker.
INSTANTIATE_TEST_SUITE_P(
    Table, DriveRemovedTest,
    ::testing::Values(
        // play
        RemovalCase{"PlayFileOnTheDrive", TM_MODE_PLAY, 1, kD, Played::upper_case, kD, {u"play 0"},
                    {kPlayDriveRemoved, kNone}},
        RemovalCase{"PlayFileOnTheDriveSecondGeneration", TM_MODE_PLAY, 2, kD, Played::upper_case, kD, {u"t2play 0"},
                    {kPlayDriveRemoved, kNone}},
        RemovalCase{"PlayFileOnTheDriveLowerCaseLetter", TM_MODE_PLAY, 1, kD, Played::lower_case, kD, {u"play 0"},
                    {kPlayDriveRemoved, kNone}},
        RemovalCase{"PlayFileOnAnotherDrive", TM_MODE_PLAY, 1, kD, Played::upper_case, kE, {}, {kNone}},
        RemovalCase{"PlayWithoutAFile", TM_MODE_PLAY, 1, kD, Played::none, kD, {}, {kNone}},
        // record
        RemovalCase{"RecordOnTheCaptureDrive", TM_MODE_RECORD, 1, kD, Played::none, kD, {u"record 0"}, {kNone}},
        RemovalCase{"RecordOnTheCaptureDriveSecondGeneration", TM_MODE_RECORD, 2, kD, Played::none, kD,
                    {u"t2record 0"}, {kNone}},
        RemovalCase{"RecordOnCaptureDriveE", TM_MODE_RECORD, 1, kE, Played::none, kE, {u"record 0"}, {kNone}},
        RemovalCase{"RecordAnotherDrive", TM_MODE_RECORD, 1, kD, Played::none, kE, {}, kListWithoutE},
        RemovalCase{"RecordAnotherDriveC", TM_MODE_RECORD, 2, kD, Played::none, kC, {},
                    {storage(TM_RW_DRIVE_LIST_BEGIN), drive(3), drive(4)}},
        // record preview
        RemovalCase{"PreviewCaptureDrive", TM_MODE_RECORD_PREVIEW, 1, kD, Played::none, kD, {},
                    then({kNone}, kListWithoutD)},
        RemovalCase{"PreviewAnotherDrive", TM_MODE_RECORD_PREVIEW, 2, kD, Played::none, kE, {}, kListWithoutE},
        // black box
        RemovalCase{"BlackBoxCaptureDrive", TM_MODE_BBR_RECORD, 1, kD, Played::none, kD, {u"bbrrecord 0"}, {kNone}},
        RemovalCase{"BlackBoxCaptureDriveSecondGeneration", TM_MODE_BBR_RECORD, 2, kD, Played::none, kD,
                    {u"t2bbrrecord 0"}, {kNone}},
        RemovalCase{"BlackBoxAnotherDrive", TM_MODE_BBR_RECORD, 1, kD, Played::none, kE, {}, kListWithoutE},
        // HD Radio
        RemovalCase{"HdRadioFileOnTheDrive", TM_MODE_HDRADIO, 1, kD, Played::upper_case, kD, {u"hdr_play 0"},
                    {kPlayDriveRemoved, kNone}},
        RemovalCase{"HdRadioFileOnTheDriveSecondGeneration", TM_MODE_HDRADIO, 2, kD, Played::upper_case, kD,
                    {u"hdr_play 0"}, {kPlayDriveRemoved, kNone}},
        RemovalCase{"HdRadioFileOnAnotherDrive", TM_MODE_HDRADIO, 1, kD, Played::upper_case, kE, {}, {kNone}},
        // event record
        RemovalCase{"EventRecordCaptureDrive", TM_MODE_EVENT_RECORD, 1, kD, Played::none, kD, {u"evtrecord 0"},
                    {kNone, removed_notice(u"D: Removed")}},
        RemovalCase{"EventRecordCaptureDriveSecondGeneration", TM_MODE_EVENT_RECORD, 2, kD, Played::none, kD,
                    {u"evtrecord 0"}, {kNone, removed_notice(u"D: Removed")}},
        RemovalCase{"EventRecordCaptureDriveE", TM_MODE_EVENT_RECORD, 2, kE, Played::none, kE, {u"evtrecord 0"},
                    {kNone, removed_notice(u"E: Removed")}},
        RemovalCase{"EventRecordAnotherDrive", TM_MODE_EVENT_RECORD, 1, kD, Played::none, kE, {}, kListWithoutE},
        // everything else
        RemovalCase{"Idle", TM_MODE_INIT, 1, kD, Played::none, kD, {}, {kNone}},
        RemovalCase{"IdleWithAPlayFileOnTheDrive", TM_MODE_INIT, 1, kD, Played::upper_case, kD, {}, {kNone}},
        RemovalCase{"PlayPreview", TM_MODE_PLAY_PREVIEW, 2, kD, Played::upper_case, kD, {}, {kNone}},
        RemovalCase{"FullBandPreview", TM_MODE_FULL_BAND_PREVIEW, 2, kD, Played::none, kD, {}, {kNone}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- ExternalDriveRemoved with no host attached ------------------------------------------------

struct UnattachedCase {
    const char* name;
    TmMode_e mode;
    std::uint32_t generation;
    Played played;
    std::uint32_t removed;
    std::vector<std::u16string> queued;
};
void PrintTo(const UnattachedCase& c, std::ostream* os) { *os << c.name; }

class DriveRemovedUnattachedTest : public DriveMonitorTest, public ::testing::WithParamInterface<UnattachedCase> {};

// With no host attached, only queued lines are checked. A recording, black box or event record on
// the removed drive still queues its stop, while play, HD Radio, preview and idle queue nothing.
TEST_P(DriveRemovedUnattachedTest, OnlyARecordingOnTheCaptureDriveIsStopped) {
    const UnattachedCase& c = GetParam();
    if (c.played != Played::none) open_played_file(u"D:\\TamrelData\\Record\\played.wpj");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(queued().empty());
    CTamrelComMFCTestPeer::set_setting(*session_, &_TmSettingBlock_t::Generation, c.generation);
    CTamrelComMFCTestPeer::set_mode(*session_, c.mode);
    // Marking the session disconnected is what sets these cases apart from the attached table
    // above.
    CTamrelComMFCTestPeer::set_connected(*session_, false);
    fs::remove_all(root_ / std::string(1, static_cast<char>('A' + c.removed)));
    session_->ExternalDriveRemoved(static_cast<_TmDriveLetterType_e>(c.removed));
    EXPECT_EQ(queued(), c.queued);
}

// The removed drive is D except in the two AnotherDrive rows, which remove E and expect nothing
// queued.
INSTANTIATE_TEST_SUITE_P(
    Table, DriveRemovedUnattachedTest,
    ::testing::Values(
        UnattachedCase{"Record", TM_MODE_RECORD, 1, Played::none, kD, {u"record 0"}},
        UnattachedCase{"RecordSecondGeneration", TM_MODE_RECORD, 2, Played::none, kD, {u"t2record 0"}},
        UnattachedCase{"BlackBox", TM_MODE_BBR_RECORD, 1, Played::none, kD, {u"bbrrecord 0"}},
        UnattachedCase{"BlackBoxSecondGeneration", TM_MODE_BBR_RECORD, 2, Played::none, kD, {u"t2bbrrecord 0"}},
        UnattachedCase{"EventRecord", TM_MODE_EVENT_RECORD, 1, Played::none, kD, {u"evtrecord 0"}},
        UnattachedCase{"EventRecordSecondGeneration", TM_MODE_EVENT_RECORD, 2, Played::none, kD, {u"evtrecord 0"}},
        UnattachedCase{"RecordAnotherDrive", TM_MODE_RECORD, 1, Played::none, kE, {}},
        UnattachedCase{"BlackBoxAnotherDrive", TM_MODE_BBR_RECORD, 2, Played::none, kE, {}},
        UnattachedCase{"PlayFileOnTheDrive", TM_MODE_PLAY, 1, Played::upper_case, kD, {}},
        UnattachedCase{"HdRadioFileOnTheDrive", TM_MODE_HDRADIO, 1, Played::upper_case, kD, {}},
        UnattachedCase{"PreviewCaptureDrive", TM_MODE_RECORD_PREVIEW, 1, Played::none, kD, {}},
        UnattachedCase{"Idle", TM_MODE_INIT, 1, Played::none, kD, {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- TmExternalRemovedInfoNoti -----------------------------------------------------------------

TEST_F(DriveMonitorTest, RemovedInfoSendsTheListOfPresentDrives) {
    // With D's folder gone, the call answers 0, sends the list of the remaining drives and queues
    // no line.
    fs::remove_all(root_ / "D");
    // result starts at 1, so the check for 0 fails if the call never assigns it.
    unsigned result = 1;
    const std::vector<Sent> sent = sent_by([&] { result = session_->TmExternalRemovedInfoNoti(); });
    EXPECT_EQ(result, 0U);
    EXPECT_EQ(sent, kListWithoutD);
    EXPECT_TRUE(queued().empty());
}

}  // namespace
