// The player remote API's processors on both generations: each request's reply and the console
// lines it queues, the "get" words read from the session's fields, the current directory and
// the lists, and the datagrams on the API socket.

#include <atomic>
#include <thread>

#include "tests/comlib/playerapi/api_fixture.hpp"
#include "tests/support/eventually.hpp"

namespace {

using namespace std::chrono_literals;

// With no recording open (file length 0), "play start" and "set play_time_current 1" are refused,
// while console-only words such as rescandisk match without regard to case and take no arguments
// beyond the first word. The first generation's frequency window is 50 MHz to 1 GHz: "50000 khz"
// is 50,000,000 Hz and passes, but 49,999,999 Hz fails. The sample rate lies between 4,687,502 Hz
// and 30 MHz.
TEST_F(PlayerApiTest, FirstGenerationPlayAndSetRequests) {
    // Picks the first-generation processor before any request, so the expected console words are
    // its unprefixed ones (playfreq, arb, playgain).
    use_generation(false);
    // Idle, nothing open.
    EXPECT_REQUESTS({u"", "Invalid Cmd"}, {u"hello", "Invalid Cmd"}, {u"play", "Invalid Param"},
                    {u"play start now", "Invalid Param"}, {u"play start", "Invalid Status"},
                    {u"play jump", "Invalid Cmd"}, {u"play stop", "Invalid Status"},
                    {u"play pause", "Invalid Status"}, {u"play resume", "Invalid Status"},
                    {u"rescandisk", "Received", {"rescandisk"}}, {u"RESCANDISK now", "Received", {"rescandisk"}},
                    {u"disconnect", "Received", {"disconnect"}},
                    // Frequencies: units without case, both edges, and values no unit or range allows.
                    {u"set freq 100 mhz", "Received", {"playfreq 100000000"}},
                    {u"SET FREQ 50 MHZ", "Received", {"playfreq 50000000"}},
                    {u"set freq 50000 khz", "Received", {"playfreq 50000000"}},
                    {u"set freq 49999999 hz", "Invalid Param"}, {u"set freq 1000000000", "Received", {"playfreq 1000000000"}},
                    {u"set freq 1000000001", "Invalid Param"}, {u"set freq 100 ghz", "Invalid Param"},
                    {u"set freq 1e30 hz", "Invalid Param"}, {u"set freq abc", "Invalid Param"},
                    {u"set freq", "Invalid Param"},
                    {u"set sample_rate 4687502", "Received", {"arb 4687502"}},
                    {u"set sample_rate 4687501", "Invalid Param"},
                    {u"set sample_rate 30 mhz", "Received", {"arb 30000000"}},
                    {u"set sample_rate 30000001 hz", "Invalid Param"},
                    // The gain within the opened file's limits (none open: +-30 dB).
                    {u"set gain 300", "Received", {"playgain 300"}}, {u"set gain -300", "Received", {"playgain -300"}},
                    {u"set gain 301", "Invalid Param"}, {u"set gain 1 db", "Invalid Cmd"},
                    {u"set spec_inv ON", "Received", {"playspecinv 1"}}, {u"set spec_inv off", "Received", {"playspecinv 0"}},
                    {u"set spec_inv maybe", "Invalid Param"}, {u"set extclk on", "Received", {"extclk 1"}},
                    {u"set trigger_in off", "Received", {"trigger 0"}},
                    // No trigger-out level command and no HD Radio on the first generation.
                    {u"set trigger_out_level high", "Invalid Cmd"}, {u"set power 10", "Invalid Cmd"},
                    {u"set", "Invalid Param"}, {u"set volume 3", "Invalid Cmd"}, {u"set freq 1 2 3", "Invalid Param"}, {u"set gain 1 2 3", "Invalid Cmd"},
                    {u"set play_time_current 0", "Received", {"pp 0"}}, {u"set play_time_current 1", "Invalid Param"});

    // A recording of ten seconds is open.
    set(&_TmSettingBlock_t::PlayFileLength, 10U);
    // With a length of 10 s, a position of 10 is the last one taken and 11 is refused. A section
    // needs both a start and an end, the start at 0 or above and the end at most 10, so "2 11" and
    // "-1 5" fail.
    EXPECT_REQUESTS({u"play start", "Received", {"play 1"}}, {u"set play_time_current 10", "Received", {"pp 10"}},
                    {u"set play_time_current 11", "Invalid Param"}, {u"set play_time_current -1", "Invalid Param"},
                    {u"set play_section 2 10", "Received", {"playrepeat 2 10"}},
                    {u"set play_section -1 5", "Invalid Param"}, {u"set play_section 2 11", "Invalid Param"},
                    {u"set play_section 3", "Invalid Param"});

    // Playing, then paused: only the words of that state are taken.
    set(&_TmSettingBlock_t::RunStatus, 8U);
    // RunStatus 8 reads as playing. Start and resume are refused, pause and stop are taken, and
    // opening a file or changing directory is refused while playing.
    EXPECT_REQUESTS({u"play start", "Invalid Status"}, {u"play pause", "Received", {"playpause"}},
                    {u"play resume", "Invalid Status"}, {u"play stop", "Received", {"play 0"}},
                    {u"openfile a.wpj", "Invalid Status"}, {u"set current_directory D:\\", "Invalid Status"});
    set(&_TmSettingBlock_t::RunStatus, 10U);
    // RunStatus 10 reads as paused. Resume replaces pause as the accepted word, and stop still
    // works.
    EXPECT_REQUESTS({u"play pause", "Invalid Status"}, {u"play resume", "Received", {"playresume"}},
                    {u"play stop", "Received", {"play 0"}});
}

TEST_F(PlayerApiTest, SecondGenerationPlayAndSetRequestsFollowTheSystemMode) {
    // The system mode is set after the generation is chosen. The play-mode rows depend on it, and
    // the HD Radio rows further down switch it.
    use_generation(true);
    set(&_TmSettingBlock_t::SystemMode, TM2_SYSMODE_PLAY);
    // The limit set a session starts with: 100 kHz to 2.7 GHz, I/Q rates 1.25 to 70 MHz.
    EXPECT_REQUESTS({u"set freq 474 mhz", "Received", {"t2playfreq 474000000"}},
                    {u"set freq 474.0005 MHz", "Received", {"t2playfreq 474000500"}},
                    {u"set freq 2700000000", "Received", {"t2playfreq 2700000000"}},
                    {u"set freq 2700000001", "Invalid Param"}, {u"set freq 100000 hz", "Received", {"t2playfreq 100000"}},
                    {u"set freq 99999 hz", "Invalid Param"}, {u"set freq 2.7 ghz", "Invalid Param"},
                    {u"set freq -5", "Invalid Param"}, {u"set freq 1e30 mhz", "Invalid Param"},
                    {u"set sample_rate 70 mhz", "Received", {"t2playiqrate 70000000"}},
                    {u"set sample_rate 1249999", "Invalid Param"},
                    {u"set gain 300", "Received", {"t2playgain 300"}}, {u"set gain -301", "Invalid Param"},
                    {u"set spec_inv on", "Received", {"t2playspecinv 1"}},
                    {u"set trigger_out_level HIGH", "Received", {"t2trgoutlevel 1"}},
                    {u"set trigger_out_level low", "Received", {"t2trgoutlevel 0"}},
                    {u"set trigger_out_level on", "Invalid Param"}, {u"set extclk on", "Received", {"t2refclk 1"}},
                    {u"set trigger_in on", "Received", {"t2trigger 1"}}, {u"set power 10", "Invalid Status"},
                    {u"play start", "Invalid Status"}, {u"get volume", "Invalid Cmd"},
                    {u"get freq_min", "100000 (hz)"}, {u"get freq_max", "2700000000 (hz)"});
    set(&_TmSettingBlock_t::PlayFileLength, 5U);
    // Once a length of 5 s is set, start is accepted, and a position or section end of exactly 5
    // is within range.
    EXPECT_REQUESTS({u"play start", "Received", {"t2play 1"}}, {u"set play_time_current 5", "Received", {"t2pp 5"}},
                    {u"set play_section 0 5", "Received", {"t2playrepeat 0 5"}});
    set(&_TmSettingBlock_t::RunStatus, 8U);
    // Playing on the second generation: pause and stop map to t2playpause and t2play 0.
    EXPECT_REQUESTS({u"play pause", "Received", {"t2playpause"}}, {u"play stop", "Received", {"t2play 0"}});
    set(&_TmSettingBlock_t::RunStatus, 10U);
    // Paused: resume maps to t2playresume.
    EXPECT_REQUESTS({u"play resume", "Received", {"t2playresume"}});

    // HD Radio (system mode 7) with no HD Radio file open: its rows, and the rows it refuses.
    set(&_TmSettingBlock_t::RunStatus, 0U);
    set(&_TmSettingBlock_t::SystemMode, TM2_SYSMODE_HDRADIO);
    set(&_TmSettingBlock_t::PlayGain, -25);
    // In HD Radio mode, play and set words go to hdr_ lines, and the file length set earlier does
    // not count: the total reads 0, so only position 0 is taken. Power replaces gain. It is sent
    // as hdr_gain within ±300 tenths of a dBm, and "get power" reads the PlayGain field (-25). The
    // gain, sample-rate and section words are refused.
    EXPECT_REQUESTS({u"play start", "Invalid Status"}, {u"set sample_rate 10 mhz", "Invalid Status"},
                    {u"set gain 0", "Invalid Status"}, {u"set play_section 0 1", "Invalid Status"},
                    {u"set play_time_current 0", "Received", {"hdr_pp 0"}},
                    {u"set play_time_current 1", "Invalid Param"}, {u"set power 300", "Received", {"hdr_gain 300"}},
                    {u"set power 301", "Invalid Param"}, {u"get power", "-25 (x 0.1dBm)"},
                    {u"get power_min", "-300 (x 0.1dBm)"}, {u"get power_max", "300 (x 0.1dBm)"},
                    {u"get gain", "Invalid Status"}, {u"get gain_min", "Invalid Status"},
                    {u"get sample_rate", "Invalid Status"}, {u"get play_section", "Invalid Status"},
                    {u"get rf_out_level 0", "Invalid Status"}, {u"get play_time_total", "0 (sec)"},
                    {u"get openfile", ""});
    set(&_TmSettingBlock_t::RunStatus, 8U);
    // Playing in HD Radio mode: pause and stop use the hdr_ words.
    EXPECT_REQUESTS({u"play pause", "Received", {"hdr_pause"}}, {u"play stop", "Received", {"hdr_play 0"}});
    set(&_TmSettingBlock_t::RunStatus, 10U);
    // Paused in HD Radio mode: resume becomes hdr_resume.
    EXPECT_REQUESTS({u"play resume", "Received", {"hdr_resume"}});
}

// Both generations read the same session fields for the common get words, and each answer carries
// its unit in parentheses after the value.
TEST_F(PlayerApiTest, GetWordsAnswerFromTheSessionsFields) {
    set(&_TmSettingBlock_t::PlayFreq, 474'000'000U);
    set(&_TmSettingBlock_t::PlayGain, -25);
    set(&_TmSettingBlock_t::PlayFileLength, 12U);
    set(&_TmSettingBlock_t::PlayRepeatStart, 2U);
    set(&_TmSettingBlock_t::PlayRepeatEnd, 9U);
    set(&_TmSettingBlock_t::PlaySpecInv, 1U);
    set(&_TmSettingBlock_t::PlayIQRate, 10'000'000U);
    set(&_TmSettingBlock_t::TriggerOutLevel, 1U);
    set(&_TmSettingBlock_t::RefClock, 0U);
    set(&_TmSettingBlock_t::Trigger, 1U);
    // The current position comes from the player's elapsed counter, not from a settings field,
    // which is why "get play_time_current" answers 7.
    parts().player.position().elapsed_s.store(7);
    // The fields are set once, before the loop, so each pass shows that the other generation reads
    // the same values.
    for (const bool second : {false, true}) {
        use_generation(second);
        set(&_TmSettingBlock_t::SystemMode, TM2_SYSMODE_PLAY);
        // Labels any failure with the generation it happened under.
        SCOPED_TRACE(second ? "second generation" : "first generation");
        // RunStatus is unset here and reads as "stop". "get freq now please" has too many words
        // and is an Invalid Param, while "get freq 3" is an Invalid Cmd. With the lists empty,
        // index 0 is already out of range.
        EXPECT_REQUESTS({u"get play_status", "stop"}, {u"GET FREQ", "474000000 (hz)"},
                        {u"get gain_min", "-300 (x 0.1dB)"}, {u"get gain_max", "300 (x 0.1dB)"},
                        {u"get gain", "-25 (x 0.1dB)"}, {u"get play_time_total", "12 (sec)"},
                        {u"get play_time_current", "7 (sec)"}, {u"get play_section", "2 9 (sec)"},
                        {u"get spec_inv", "on"}, {u"get sample_rate", "10000000 (hz)"},
                        {u"get trigger_out_level", "high"}, {u"get extclk", "off"}, {u"get trigger_in", "on"},
                        {u"get current_directory", ""}, {u"get file_count", "0"}, {u"get folder_count", "0"},
                        {u"get openfile", ""}, {u"get", "Invalid Param"}, {u"get freq now please", "Invalid Param"},
                        {u"get freq 3", "Invalid Cmd"}, {u"get filename 0", "Invalid Param"},
                        {u"get foldername 0", "Invalid Param"});
        // Words of the other generation, or of no table.
        const std::string other = second ? "Invalid Cmd" : "Invalid Param";
        // Without an index, "filename" and unknown words are rejected differently by each
        // generation: the first answers Invalid Param, the second Invalid Cmd.
        EXPECT_REQUESTS({u"get filename", other}, {u"get volume", other});
        // The first generation has no power or frequency-limit words, so these fall to Invalid
        // Param.
        if (!second) EXPECT_REQUESTS({u"get power", "Invalid Param"}, {u"get freq_min", "Invalid Param"});
        // The second generation knows "power" but answers it only in HD Radio mode.
        if (second) EXPECT_REQUESTS({u"get power", "Invalid Status"});
    }
    // Only the first generation is checked for the status words; 5, like the unset status, reads
    // as stop.
    use_generation(false);
    for (const auto& [status, word] : {std::pair{8U, "play"}, std::pair{10U, "pause"}, std::pair{5U, "stop"}}) {
        set(&_TmSettingBlock_t::RunStatus, status);
        // RunStatus 8 maps to "play", 10 to "pause", and 5 to "stop".
        EXPECT_EQ(ask(u"get play_status"), word);
    }
}

// The recording, a subfolder and two .bin files are created once and shared by both generation
// passes.
TEST_F(PlayerApiTest, TheCurrentDirectoryQueuesItsListsAndOpenFileFindsItsFiles) {
    // Creates first.wpj under D:\TamrelData\Record; the path later opened is that folder plus
    // "\first.wpj".
    write_recording("first", 2);
    // Sub is the only folder, so the folder count below is 1.
    std::filesystem::create_directories(root_ / "D/TamrelData/Record/Sub");
    // This file and UPPER.BIN later test the HD Radio open by extension. The file count of 1 below
    // shows that only first.wpj ends up in the file list.
    create_file(root_ / "D/TamrelData/Record/vector.bin");
    create_file(root_ / "D/TamrelData/Record/UPPER.BIN");
    // Each pass starts from whatever lists the previous pass left behind.
    for (const bool second : {false, true}) {
        use_generation(second);
        SCOPED_TRACE(second ? "second generation" : "first generation");
        // Stored without a trailing backslash. Setting the directory with one still reads back as
        // this string.
        const std::string record = "D:\\TamrelData\\Record";
        // A directory change queues a folder listing and a file listing, and the second generation
        // adds an HD Radio file listing.
        std::vector<std::string> lists = {"folderlist 1 " + record, "filelist 1 " + record};
        if (second) lists.push_back("hdr_filelist 1 " + record);
        std::vector<std::string> root_lists = {"folderlist 1 D:\\", "filelist 1 D:\\"};
        if (second) root_lists.push_back("hdr_filelist 1 D:\\");
        // Nothing is open before a directory is set.
        EXPECT_REQUESTS({u"openfile first.wpj", "Invalid Param"}, {u"set current_directory", "Invalid Param"},
                        {u"set current_directory D:\\", "Received", root_lists},
                        {u"get current_directory", "D:\\"},
                        {u"set current_directory D:\\TamrelData\\Record\\", "Received", lists},
                        {u"get current_directory", record},
                        {u"set current_directory D:\\Missing", "Invalid Param"},
                        {u"set current_directory D:\\..\\..", "Invalid Param"},
                        {u"set current_directory D:\\TamrelData\\Record\\first.wpj", "Invalid Param"},
                        {u"set current_directory /etc", "Invalid Param"}, {u"set current_directory C:", "Invalid Param"},
                        {u"get current_directory", record});
        // The lists are what the console's listing left.
        for (const std::string& line : lists) CTamrelComMFCTestPeer::run(*session_, platform::from_utf8(line));
        // An index must be a number from 0 to count-1. Negative, non-numeric and overflowing
        // values are each an Invalid Param.
        EXPECT_REQUESTS({u"get file_count", "1"}, {u"get filename 0", "first.wpj"}, {u"get filename 1", "Invalid Param"},
                        {u"get filename -1", "Invalid Param"}, {u"get filename x", "Invalid Param"},
                        {u"get filename 99999999999999999999", "Invalid Param"}, {u"get folder_count", "1"},
                        {u"get foldername 0", "Sub"}, {u"get foldername 1", "Invalid Param"},
                        {u"get foldername -2", "Invalid Param"});
        // Files open by name in the current directory; nothing outside it or not a file.
        set(&_TmSettingBlock_t::SystemMode, TM2_SYSMODE_IDLE);
        // openfile joins the given name to the current directory with a backslash.
        const std::string path = record + "\\first.wpj";
        // From idle, the second generation first switches the system mode to 6 and then loads the
        // file. The first generation sends a single playfileex line.
        const std::vector<std::string> open_lines =
            second ? std::vector<std::string>{"t2sysmode 6", "t2playfile " + path} : std::vector<std::string>{"playfileex " + path};
        // An empty name, a folder, a missing file, a path climbing out of the directory and a
        // drive-qualified name are each refused.
        EXPECT_REQUESTS({u"openfile first.wpj", "Received", open_lines}, {u"openfile", "Invalid Param"},
                        {u"openfile ", "Invalid Param"}, {u"openfile missing.wpj", "Invalid Param"},
                        {u"openfile Sub", "Invalid Param"}, {u"openfile ..\\..\\..\\..\\etc\\passwd", "Invalid Param"},
                        {u"openfile C:\\first.wpj", "Invalid Param"});
        // Only the second generation opens .bin files, as HD Radio, switching the system mode when
        // it is not already 7.
        if (second) {
            set(&_TmSettingBlock_t::SystemMode, TM2_SYSMODE_PLAY);
            // Already in play mode, a .wpj file needs no sysmode line, and "vector.BIN" fails
            // because the file system's name is lower case.
            EXPECT_REQUESTS({u"openfile first.wpj", "Received", {"t2playfile " + path}},
                            {u"openfile vector.BIN", "Invalid Param"},  // names are the file system's
                            {u"openfile vector.bin", "Received",
                             {"t2sysmode 7", "hdr_openfile " + record + "\\vector.bin"}});
            // The extension picks HD Radio without regard to case.
            set(&_TmSettingBlock_t::SystemMode, TM2_SYSMODE_HDRADIO);
            // Already in HD Radio mode, no t2sysmode 7 line comes before hdr_openfile, and
            // "UPPER.BIN" is routed by its upper-case extension.
            EXPECT_REQUESTS({u"openfile UPPER.BIN", "Received", {"hdr_openfile " + record + "\\UPPER.BIN"}});
        }
        // Back to no lists for the other generation.
        EXPECT_REQUESTS({u"set current_directory D:\\TamrelData", "Received",
                         second ? std::vector<std::string>{"folderlist 1 D:\\TamrelData", "filelist 1 D:\\TamrelData",
                                                           "hdr_filelist 1 D:\\TamrelData"}
                                : std::vector<std::string>{"folderlist 1 D:\\TamrelData", "filelist 1 D:\\TamrelData"}});
        // Only the file listing of D:\TamrelData is run. The next pass's counts are read after it
        // runs that pass's own listing lines.
        CTamrelComMFCTestPeer::run(*session_, u"filelist 1 D:\\TamrelData");
    }
}

// The level for a second is that second's recorded gain, in tenths rounded, plus the session's
// play gain.
TEST_F(PlayerApiTest, RfOutLevelIsTheRecordedGainRoundedPlusThePlayGain) {
    // Resets the simulated board as the first generation before the recording is opened.
    tamrel::sim::control::reset(tamrel::api::DeviceKind::first_generation);
    use_generation(false);
    set(&_TmSettingBlock_t::PlayFileLength, 4U);
    // Before any file is opened there is no gain table, so even second 0 is refused, although a
    // length is set.
    EXPECT_REQUESTS({u"get rf_out_level 0", "Invalid Status"});  // no gain table yet
    // The gains are in dB per second: 1.25 becomes 12.5 tenths, rounded to 13, and -0.75 becomes
    // -7.5, rounded to -8.
    const std::u16string path = write_recording("gains", 4, {u"1.25", u"-0.75", u"1.15", u"2.0"});
    // The recording is opened through the console line, which loads its per-second gain table.
    CTamrelComMFCTestPeer::run(*session_, u"playfileex " + path);
    // Opening must leave the length at 4, because index 4 below depends on it.
    ASSERT_EQ(parts().state.settings.get(&_TmSettingBlock_t::PlayFileLength), 4U);
    // The play gain is read after opening, so the expected levels follow whatever the open left in
    // the field.
    const int gain = parts().state.settings.get(&_TmSettingBlock_t::PlayGain);
    // For example, second 0 gives 13 plus the play gain.
    auto level = [&](int tenths) { return std::to_string(tenths + gain) + " (x 0.1dBm)"; };
    // Halves round away from zero (1.15 as the table holds it too); the entry at the file's
    // length is the last second's gain.
    EXPECT_REQUESTS({u"get rf_out_level 0", level(13)}, {u"get rf_out_level 1", level(-8)},
                    {u"get rf_out_level 2", level(12)}, {u"get rf_out_level 3", level(20)},
                    {u"get rf_out_level 4", level(20)}, {u"get rf_out_level 5", "Invalid Param"},
                    {u"get rf_out_level -1", "Invalid Param"},
                    {u"get rf_out_level one", "Invalid Param"});
}

// A bad port, or a connection refused because no board was found, leaves both the control flag and
// the host port unchanged.
TEST_F(PlayerApiTest, ConnectChecksItsPortAndTheConnectionBeforeTakingControl) {
    use_generation(false);
    // The port must be a single number from 1 to 65535: 70000, 0, -1, text and a second argument
    // all fail.
    EXPECT_REQUESTS({u"connect", "Invalid Param"}, {u"connect 1 2", "Invalid Param"},
                    {u"connect 70000", "Invalid Param"}, {u"connect 0", "Invalid Param"},
                    {u"connect -1", "Invalid Param"}, {u"connect abc", "Invalid Param"});
    // None of the rejected connects took control.
    EXPECT_EQ(parts().state.api_in_control.load(), 0U);
    // The host port stays at the default plus the process's port offset.
    EXPECT_EQ(parts().link.host_port(), platform::port_with_offset(comlib::kHostPort));

    // Refused while no board was found (no device was opened here; a connected host's refusal is
    // in the API play test): the reply goes to the port the request named.
    platform::UdpSocket requester;
    // A separate socket stands in for the requester, so the reply's destination can be checked.
    ASSERT_TRUE(requester.open().ok());
    ASSERT_TRUE(requester.bind("127.0.0.1", 0).ok());
    // Port 0 in bind lets the system choose a port; this reads back the one it chose.
    const std::uint16_t port = requester.local_port().value();
    const std::u16string connect = u"connect " + platform::from_utf8(std::to_string(port));
    // Calls the processor directly as a text command from loopback, naming the requester's port.
    session_->TmAPICmd_Process(connect, kLoopback, TM_PLAYER_REMOTE_CMD_TEXT);
    // The reply goes to the port named in "connect", not to the host's listening port.
    const std::optional<ApiReply> reply = receive_api(requester);
    ASSERT_TRUE(reply.has_value());
    // A text reply echoes the request and appends the status after a space.
    EXPECT_EQ(platform::to_utf8(reply->text), platform::to_utf8(connect) + " Invalid Status");
    // A refused connect queues no console line.
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(parts().state.api_in_control.load(), 0U);
    EXPECT_EQ(parts().link.host_port(), platform::port_with_offset(comlib::kHostPort));
}

// Each datagram is checked for size and magic before its UTF-16 text is read and answered.
TEST_F(PlayerApiTest, TheReceivePathFramesEachDatagram) {
    use_generation(false);
    // Feeds raw bytes to the link's API handler without going through a socket.
    auto receive = [&](const std::vector<std::uint8_t>& datagram) {
        parts().link.handle_api_request(datagram.data(), datagram.size(), kLoopback);
    };
    // Another command: "Invalid Cmd" alone, under that command.
    receive(api_datagram(u"get play_status", 3));
    std::optional<ApiReply> reply = receive_api(*host_);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->command, 3U);
    // For a command other than text, the reply is the status alone with no echoed request.
    EXPECT_EQ(reply->text, u"Invalid Cmd");
    // 22 bytes is the 11 UTF-16 characters of "Invalid Cmd", with no terminator counted.
    EXPECT_EQ(reply->length, 22U);

    // Nothing is answered for what is not an API request; the next request is.
    std::vector<std::uint8_t> short_one = api_datagram(u"get play_status");
    // 11 bytes cannot hold a request header, so no reply is sent.
    short_one.resize(11);
    receive(short_one);
    std::vector<std::uint8_t> wrong_magic = api_datagram(u"get play_status");
    // Flipping a bit of the first byte breaks the magic, so this is not answered either.
    wrong_magic[0] ^= 1;
    receive(wrong_magic);
    // The text ends at the datagram's end without a NUL (an odd last byte is no character), and
    // at its NUL when one comes before.
    std::vector<std::uint8_t> no_nul = api_datagram(u"get play_status", 0, false);
    receive(no_nul);
    // The extra single byte is half a character and is dropped, so this request reads the same as
    // the previous one.
    no_nul.push_back('x');
    receive(no_nul);
    // The explicit length keeps the NUL and "junk" in the string; the reply shows the text stops
    // at the NUL.
    receive(api_datagram(std::u16string(u"get spec_inv\0junk", 17)));
    // Three replies arrive, in order, for the three readable requests, and none for the short or
    // wrong-magic datagrams.
    for (const std::u16string expected : {u"get play_status stop", u"get play_status stop", u"get spec_inv off"}) {
        reply = receive_api(*host_);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->command, 0U);
        EXPECT_EQ(platform::to_utf8(reply->text), platform::to_utf8(expected));
    }

    // A request is at most 2,048 bytes: words beyond are not read. Its reply is too long to carry
    // and goes out with length 0.
    const std::u16string within = u"set freq" + std::u16string(1'000, u' ') + u"100 mhz";
    // 1,025 characters make 2,050 bytes, past 2,048. The frequency's tail is cut off and nothing
    // is queued.
    std::u16string beyond = u"set freq" + std::u16string(1'010, u' ') + u"100 mhz";
    // The echoed request plus its answer exceeds the 999-byte send limit, so the reply's length is
    // 0.
    receive(api_datagram(within));
    reply = receive_api(*host_);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->length, 0U);
    // Even with the reply's length at 0, the request itself took effect.
    EXPECT_EQ(queued(), std::vector<std::string>{"playfreq 100000000"});
    receive(api_datagram(beyond));
    reply = receive_api(*host_);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->length, 0U);
    EXPECT_TRUE(queued().empty());
}

// Text of more than 999 bytes, of no bytes, or with no data goes out as a bare 12-byte header with
// length 0.
TEST_F(PlayerApiTest, SendCarriesAtMost999BytesOfText) {
    // The host listens on the default port plus the offset, so each send here reaches it.
    const std::uint16_t port = platform::port_with_offset(comlib::kHostPort);
    // 1,000 bytes, one more than the most a reply carries.
    const std::vector<char> text(1'000, 'a');
    struct Case {
        unsigned length;
        const void* data;
        std::uint32_t carried;
    };
    // Expected lengths: 999 and 1 are carried as they are, while 1,000, 0 and a null pointer carry
    // nothing.
    for (const Case& c : {Case{999, text.data(), 999}, Case{1'000, text.data(), 0}, Case{0, text.data(), 0},
                          Case{5, nullptr, 0}, Case{1, text.data(), 1}}) {
        // The send returns 0 in every case, including those that carry no text.
        EXPECT_EQ(session_->Sendto_SupportAPI(kLoopback, port, TM_PLAYER_REMOTE_CMD_TEXT, c.length, c.data), 0);
        std::uint8_t buffer[4096];
        auto got = host_->receive(buffer, sizeof buffer, 10'000);
        ASSERT_TRUE(got.ok());
        std::uint32_t length = 0;
        // The carried length is the 32-bit field at byte 8 of the header.
        std::memcpy(&length, buffer + 8, 4);
        EXPECT_EQ(length, c.carried) << c.length;
        // The datagram size is the 12-byte header plus exactly the bytes carried.
        EXPECT_EQ(got->size, 12 + c.carried) << c.length;
    }
    // Nothing leaves while the API socket is closed.
    EXPECT_EQ(session_->CloseUDP_Socket_SupportAPI(), 0);
    // With the socket closed the call still returns 0, but nothing is sent.
    EXPECT_EQ(session_->TmSendResponseAPI(u"lost", kLoopback, port, TM_PLAYER_REMOTE_CMD_TEXT), 0);
    // The socket must be reopened before a reply can leave again.
    ASSERT_EQ(session_->CreateUDP_Socket_SupportAPI(), 0);
    EXPECT_EQ(session_->TmSendResponseAPI(u"kept", kLoopback, port, TM_PLAYER_REMOTE_CMD_TEXT), 0);
    // "kept" is the first datagram to arrive, which shows that "lost" never went out.
    const std::optional<ApiReply> reply = receive_api(*host_);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->text, u"kept");
}

// A rename takes two console lines, the source and then the destination, and only a completed
// rename changes the list.
TEST_F(PlayerApiTest, ARenamedRecordingMovesToTheEndOfTheListUnderItsNewName) {
    use_generation(false);
    write_recording("first", 1);
    write_recording("second", 1);
    // Setting the directory queues the listing lines without running them.
    EXPECT_EQ(ask(u"set current_directory D:\\TamrelData\\Record"), "Received");
    // Running the queued lines fills the folder and file lists the API reads.
    for (const std::string& line : queued()) CTamrelComMFCTestPeer::run(*session_, platform::from_utf8(line));
    EXPECT_REQUESTS({u"get filename 0", "first.wpj"}, {u"get filename 1", "second.wpj"});
    const std::u16string folder = u"D:\\TamrelData\\Record\\";
    const std::u16string long_name(120, u'n');
    // The source is named first, and the destination line completes the rename.
    CTamrelComMFCTestPeer::run(*session_, u"renamesrcfile " + folder + u"first.wpj");
    CTamrelComMFCTestPeer::run(*session_, u"renamedstfile " + folder + long_name);
    // The renamed entry is dropped from its place and added last, its 120-character name kept to
    // 98 characters.
    EXPECT_REQUESTS({u"get file_count", "2"}, {u"get filename 0", "second.wpj"},
                    {u"get filename 1", std::string(98, 'n')});
    // A rename that fails leaves the list as it was.
    CTamrelComMFCTestPeer::run(*session_, u"renamesrcfile " + folder + u"missing.wpj");
    CTamrelComMFCTestPeer::run(*session_, u"renamedstfile " + folder + u"other.wpj");
    // The order and the shortened name are as they were after the earlier rename.
    EXPECT_REQUESTS({u"get filename 0", "second.wpj"}, {u"get filename 1", std::string(98, 'n')});
}

// Each API read must see either the old file list or the rebuilt one, never one in the middle of
// being rebuilt.
TEST_F(PlayerApiTest, TheListsReadByTheApiAreNeverSeenHalfRebuilt) {
    use_generation(false);
    write_recording("one", 1);
    // The reply is ignored; only the queued lines matter.
    ask(u"set current_directory D:\\TamrelData\\Record");
    // Discards the queued listing lines so they are not run twice.
    queued();
    // Fills the list once before the racing thread starts, so the first read already finds one.
    CTamrelComMFCTestPeer::run(*session_, u"filelist 1 D:\\TamrelData\\Record");
    std::atomic<bool> done{false};
    // The console lists the folder again and again while the API reads the list.
    std::thread console([&] {
        while (!done.load()) CTamrelComMFCTestPeer::run(*session_, u"filelist 1 D:\\TamrelData\\Record");
    });
    // Alternates the name read and the count read 200 times; every answer must match the one-file
    // list.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(ask(i % 2 == 0 ? u"get filename 0" : u"get file_count"), i % 2 == 0 ? "one.wpj" : "1");
    }
    // The thread is stopped and joined before `done` and the session it uses go out of scope.
    done.store(true);
    console.join();
}

}  // namespace
