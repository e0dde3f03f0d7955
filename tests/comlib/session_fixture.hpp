#pragma once
// A session on the simulated instrument with its own drives folder, its own UDP ports and a
// recording host window, plus a UDP listener standing in for the host's packet port.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "comlib/core/ports.hpp"
#include "comlib/session/session_parts.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/host/recording_host_window.hpp"
#include "platform/net/net_settings.hpp"
#include "platform/net/udp_socket.hpp"
#include "platform/text/utf.hpp"
#include "platform/serial/serial_devices.hpp"
#include "tamrelapi/sim/control.hpp"
#include "tests/support/port_offset.hpp"

// Reaches the session's components for what only commands or threads would otherwise change:
// the connection before the connect command, a mode, single settings, one turn of a periodic
// thread, the record names, a play in progress.
struct CTamrelComMFCTestPeer {
    static comlib::SessionParts& parts(CTamrelComMFC& session) { return comlib::parts_of(session); }
    // Connected as a remote host's connect leaves the session: the watchdog counts down.
    static void set_connected(CTamrelComMFC& session, bool connected) {
        if (connected) parts(session).link.attach_pending_host();
        parts(session).state.connection.store(connected ? 2U : 0U);
        parts(session).state.settings.set(&_TmSettingBlock_t::Connected, connected ? 1U : 0U);
    }
    static void receive(CTamrelComMFC& session, std::uint8_t* buffer, std::size_t size,
                        std::uint32_t source_be) {
        parts(session).link.handle_datagram(buffer, size, source_be);
    }
    static void set_mode(CTamrelComMFC& session, TmMode_e mode) { parts(session).state.mode.store(mode); }
    static void set_direction(CTamrelComMFC& session, unsigned direction) {
        parts(session).state.direction.store(direction);
    }
    template <typename T, typename V>
    static void set_setting(CTamrelComMFC& session, T _TmSettingBlock_t::*field, V value) {
        parts(session).state.settings.set(field, value);
    }
    static void set_local_monitor(CTamrelComMFC& session, bool on) {
        parts(session).periodic.local_monitor.store(on ? 1U : 0U);
    }
    static void status_pass(CTamrelComMFC& session) { parts(session).periodic.status_pass(); }
    static void follower_pass(CTamrelComMFC& session) { parts(session).periodic.follower_pass(); }
    static void set_api_in_control(CTamrelComMFC& session, bool on) {
        parts(session).state.api_in_control.store(on ? 1U : 0U);
    }
    // Runs one console line on the calling thread, as the console thread would (without the
    // echo and the closing ">").
    static void run(CTamrelComMFC& session, const std::u16string& line) { parts(session).console.execute(line); }
    static void set_record_override(CTamrelComMFC& session, const std::u16string& sample,
                                    const std::u16string& project) {
        parts(session).recorder.set_name_override(sample, project);
    }
    static std::u16string record_override(CTamrelComMFC& session) { return parts(session).recorder.name_override(); }
    // A play in progress as the play path leaves it, for the pause arithmetic: the sample file
    // `sample_path` open, `elapsed_s` seconds played from `start_offset`.
    static void set_play_state(CTamrelComMFC& session, std::uint32_t elapsed_s, std::uint64_t start_offset,
                               const std::u16string& sample_path) {
        ASSERT_EQ(parts(session).player.open_project_files(sample_path), 0U);
        parts(session).player.position().elapsed_s.store(elapsed_s);
        parts(session).player.position().start_offset.store(start_offset);
    }
    static std::uint64_t play_file_position(CTamrelComMFC& session) {
        return parts(session).player.files().read_position();
    }
    static std::uint64_t play_pop_position(CTamrelComMFC& session) {
        return parts(session).player.position().pop.load();
    }
    static unsigned preview_ready(CTamrelComMFC& session) { return parts(session).engine.preview.ready.load(); }
    static void set_preview_enable(CTamrelComMFC& session, unsigned on) {
        parts(session).engine.preview.enable.store(on);
    }
    static const std::uint8_t* preview_buffer(CTamrelComMFC& session) {
        return parts(session).engine.preview.buffer();
    }
    static unsigned fullband_request(CTamrelComMFC& session) {
        return parts(session).engine.preview.full_band_request.load();
    }
    static void set_fullband_request(CTamrelComMFC& session, unsigned value) {
        parts(session).engine.preview.full_band_request.store(value);
    }
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tamrel-session-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        for (const char* drive : {"C", "D", "E"}) std::filesystem::create_directory(root_ / drive);
        // The process-wide drives root can be set once per process; each test case runs in its
        // own process.
        (void)platform::set_process_drives_root(root_.string());
        offset_ = pick_port_offset();
        ASSERT_TRUE(comlib::set_port_offset(offset_).ok());
        ASSERT_TRUE(platform::set_bind_address("127.0.0.1").ok());
        tamrel::sim::control::reset(tamrel::api::DeviceKind::second_generation);
        // The board has received no GPS text unless a test asks for its receiver.
        ASSERT_TRUE(tamrel::sim::control::set_gps_source(tamrel::sim::GpsSource::off()).ok());
        // No GPS receiver on the test machine's serial port: opening it fails predictably.
        platform::set_serial_device_path("COM5", (root_ / "no-such-tty").string());
        session_ = std::make_unique<CTamrelComMFC>();
        session_->SetMainWndHandle(&window_);
    }

    void TearDown() override {
        session_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // A socket bound where the session sends: the host port (or the search-reply port).
    static std::unique_ptr<platform::UdpSocket> listen_on(std::uint16_t base_port) {
        auto socket = std::make_unique<platform::UdpSocket>();
        EXPECT_TRUE(socket->open().ok());
        EXPECT_TRUE(socket->bind("127.0.0.1", platform::port_with_offset(base_port)).ok());
        return socket;
    }

    // The status lines one console line produced, run on the caller's thread.
    std::vector<std::string> lines_of(const std::u16string& line) {
        window_.clear();
        CTamrelComMFCTestPeer::run(*session_, line);
        std::vector<std::string> out;
        for (const auto& text : window_.texts_of()) out.push_back(platform::to_utf8(text));
        return out;
    }

    std::filesystem::path root_;
    int offset_ = 0;
    platform::RecordingHostWindow window_;
    std::unique_ptr<CTamrelComMFC> session_;
};

// A console line and the status lines it must produce, exactly.
struct FormCase {
    std::u16string line;
    std::vector<std::string> lines;
};

// Runs each case's line on the fixture and compares the status lines it produced.
#define EXPECT_FORMS(...)                                                      \
    for (const FormCase& c : std::initializer_list<FormCase>{__VA_ARGS__}) { \
        EXPECT_EQ(lines_of(c.line), c.lines) << platform::to_utf8(c.line);   \
    }
