/*
 * Listens to the session over loopback UDP and checks that a saved set plays back byte for byte.
 * RemoteHost::bind opens the socket on the host port, and start runs run on its own jthread until
 * stop. Each packet has a 20-byte header with the command at offset 4 and the kind at offset 8.
 * Error reports are only counted, split by the status value at offset 20. Any other packet's
 * payload is stored only if keep registered its command and kind pair. ListenedSession types
 * console lines and waits on the window or the session's mode, and plays_byte_for_byte uses it to
 * drive one play and compare the sink's hash.
 */
#include "bench/listened_session.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "bench/recording_checks.hpp"
#include "comlib/core/packet.hpp"
#include "comlib/core/ports.hpp"
#include "comlib/core/status_codes.hpp"
#include "platform/host/host_window.hpp"
#include "platform/net/net_settings.hpp"
#include "tamrelapi/sim/control.hpp"

namespace bench {

namespace control = tamrel::sim::control;

bool RemoteHost::bind() {
    return socket_.open().ok() &&
           socket_.bind("127.0.0.1", platform::port_with_offset(comlib::kHostPort)).ok();
}

void RemoteHost::start() {
    // run checks the stop token between receives, so stop() returns once the current receive comes
    // back.
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void RemoteHost::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

void RemoteHost::keep(std::uint32_t cmd, std::uint32_t kind) {
    std::lock_guard lock(mutex_);
    // Duplicate pairs are ignored, so each pair has one Kept entry and run's first match is the
    // only one.
    for (const Kept& k : kept_) {
        if (k.cmd == cmd && k.kind == kind) return;
    }
    kept_.push_back(Kept{cmd, kind, {}});
}

void RemoteHost::clear() {
    // The counters are atomics and need no lock; only the kept payloads are cleared under the
    // mutex.
    queue_full_ = 0;
    other_reports_ = 0;
    std::lock_guard lock(mutex_);
    for (Kept& k : kept_) k.payloads.clear();
}

std::size_t RemoteHost::count(std::uint32_t cmd, std::uint32_t kind) const {
    std::lock_guard lock(mutex_);
    for (const Kept& k : kept_) {
        if (k.cmd == cmd && k.kind == kind) return k.payloads.size();
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> RemoteHost::payloads(std::uint32_t cmd,
                                                            std::uint32_t kind) const {
    std::lock_guard lock(mutex_);
    for (const Kept& k : kept_) {
        if (k.cmd == cmd && k.kind == kind) return k.payloads;
    }
    return {};
}

void RemoteHost::run(const std::stop_token& stop) {
    // 70,000 bytes is more than the largest UDP datagram, so a received packet is never cut short.
    alignas(8) std::uint8_t buffer[70'000];
    while (!stop.stop_requested()) {
        auto got = socket_.receive(buffer, sizeof buffer, 100);
        // Failed or timed-out receives, and packets shorter than the 20-byte header, are dropped,
        // and the loop goes back to check the stop token.
        if (!got.ok() || got->size < 20) continue;
        std::uint32_t cmd = 0;
        std::uint32_t kind = 0;
        std::memcpy(&cmd, buffer + 4, 4);
        std::memcpy(&kind, buffer + 8, 4);
        // An error report is counted and never kept, even if its pair was passed to keep.
        if (cmd == TM_CMD_ERROR_REPORT && got->size >= 24) {
            std::uint32_t value = 0;
            std::memcpy(&value, buffer + 20, 4);
            (value == comlib::status::kBlockQueueFull ? queue_full_ : other_reports_).fetch_add(1);
            continue;
        }
        std::lock_guard lock(mutex_);
        for (Kept& k : kept_) {
            if (k.cmd == cmd && k.kind == kind) {
                // The payload is everything after the header; a 28-byte packet keeps 8 bytes.
                k.payloads.emplace_back(buffer + 20, buffer + got->size);
                break;
            }
        }
    }
}

std::vector<std::int32_t> int32_fields(const std::vector<std::uint8_t>& payload) {
    // Whole fields only: a 10-byte payload gives 2 fields and drops the last 2 bytes. memcpy
    // avoids reading misaligned ints.
    std::vector<std::int32_t> values(payload.size() / 4);
    if (!values.empty()) std::memcpy(values.data(), payload.data(), values.size() * 4);
    return values;
}

std::u16string utf16_text(const std::vector<std::uint8_t>& payload) {
    std::u16string text(payload.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), payload.data(), text.size() * 2);
    // Only one trailing NUL is removed; the 6 bytes of "AB" plus NUL give u"AB".
    if (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
}

bool ListenedSession::open(tamrel::api::DeviceKind kind) {
    // Passing bind as the callback makes open fail if the port can't be bound; listening starts
    // only after open succeeds.
    if (!Session::open(kind, [this] { return host.bind(); })) return false;
    host.start();
    return true;
}

int ListenedSession::answer(const std::u16string& line, const std::vector<std::u16string>& answers,
                            std::chrono::seconds limit) {
    // Clearing first keeps status lines from earlier commands from matching.
    window.clear();
    session->TmTypeEditAddCmd(line);
    int found = -1;
    window.wait_until(
        [&](const std::vector<platform::RecordingHostWindow::Entry>& entries) {
            for (const auto& e : entries) {
                if (e.kind != platform::RecordingHostWindow::Kind::sent ||
                    e.message != platform::kMsgStatusLine)
                    continue;
                for (std::size_t i = 0; i < answers.size(); ++i) {
                    if (e.text == answers[i]) {
                        // Entries are scanned in arrival order, so the earliest matching line
                        // decides the index.
                        found = static_cast<int>(i);
                        return true;
                    }
                }
            }
            return false;
        },
        limit);
    return found;
}

bool ListenedSession::to_mode(const std::u16string& line, TmMode_e mode,
                              std::chrono::seconds limit) {
    window.clear();
    session->TmTypeEditAddCmd(line);
    return wait_until([&] { return parts().state.mode.load() == mode; }, limit);
}

bool plays_byte_for_byte(ListenedSession& b, bool second, const std::u16string& set_path,
                         const std::vector<std::string>& files, std::uint64_t set_bytes,
                         std::vector<std::uint32_t>& buffer, std::uint64_t& received,
                         double& play_s) {
    // Only index 0 counts as opened; "Playfile:Fail" (1) or a timeout (-1) both fail.
    if (b.answer((second ? u"t2playfile " : u"playfileex ") + set_path,
                 {u"Tamrel Project File:Ok", u"Playfile:Fail"}, std::chrono::seconds(60)) != 0) {
        std::printf("    the set did not open for play\n");
        return false;
    }
    if (!control::set_play_pacing(tamrel::api::CapturePacing{true, 1.0}).ok()) return false;
    // Clearing the play record makes the stats and hash start from this play alone.
    control::clear_play_record();
    // The clock starts before the play command, so play_s includes start-up and the stop.
    const auto clock = Clock::now();
    if (!b.to_mode(second ? u"t2play 1" : u"play 1", TM_MODE_PLAY, std::chrono::seconds(60))) {
        std::printf("    play did not start\n");
        return false;
    }
    const bool enough = wait_until([&] { return control::play_stats().received >= set_bytes; },
                                   std::chrono::seconds(1800));
    // Stopping is tried even when the end wasn't reached, so the session returns to init mode.
    const bool stopped =
        b.to_mode(second ? u"t2play 0" : u"play 0", TM_MODE_INIT, std::chrono::seconds(120));
    play_s = seconds_since(clock);
    const tamrel::sim::PlayStats stats = control::play_stats();
    received = stats.received;
    if (!enough || !stopped) {
        std::printf("    play %s (%llu bytes received)\n",
                    enough ? "did not stop" : "did not reach the set's end",
                    static_cast<unsigned long long>(received));
        return false;
    }
    // The expected hash covers exactly the received byte count; a nullopt result counts as a
    // mismatch.
    const std::optional<std::uint64_t> expected = cyclic_set_hash(files, received, buffer);
    return expected.has_value() && *expected == stats.hash;
}

}  // namespace bench
