// Soak benchmark: a long recording at the second generation's top rate, 70 MS/s (280 MB/s),
// paced in real time by the simulated board, while a second thread sends malformed datagrams
// (tests/support/malformed_datagrams.hpp) to the session's main and player-API ports at a
// steady rate. It prints the blocks recorded and lost, the datagrams sent and the resident
// memory at the start, the middle and the end of the recording.
//
// The board is told to produce exactly B + 1 blocks, then nothing more, B being the recording's
// length rounded up to whole blocks, so what reaches the disk can be counted exactly: the
// second-generation port drops the board's first block by design, so a recording that loses
// nothing holds B blocks. Blocks lost = B - (sample-file size / 1 MiB). Beside that: the board
// FIFO's loss, the session's own loss counts of the run (comlib::run_losses: FIFO overflows,
// queue-full blocks, blocks moved), the queue-full (6922) and write-error (6916) reports the
// remote host heard, and the gain lines against the seconds on disk.
//
// Why in-process, as bench_record_path runs: the datagrams still go over loopback UDP into the
// session's own sockets and receive threads, exactly as they would reach tamrel-host, but in
// the same process the benchmark can read the board's exact counters (produced, delivered,
// lost), the block queue and the session's loss counters, none of which tamrel-host shows, and
// /proc/self/status is the session's own memory. What the benchmark adds to that memory is
// small and fixed: it keeps no per-block or per-datagram state, and it empties its window's
// record of status lines as it goes.
//
// The disk: 30 minutes at 280 MB/s is about 500 GB, more than a test machine has free. The
// benchmark therefore frees the part of the sample file written more than 256 MiB ago (punching
// holes, every 2 s); the file keeps its size, so the count above stays exact. The punch takes
// the file's lock for a moment; the session's FIFO and ring (0.6 GiB, over 2 s at this rate)
// absorb that. Where the file system cannot punch holes and the whole recording would not fit,
// the benchmark refuses to start; where only punching fails, it goes on without freeing.
//
// Options: --minutes M (0.5; the real soak is --minutes 30), --datagrams N (default 100,000 per
// 30 minutes, at least 1), --dir DIR (the folder under which a temporary drives folder is made,
// default ., on the disk to be measured), --port-offset N (930). The drives folder is removed
// afterwards, also after SIGINT or SIGTERM, which end the recording early.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "bench/support.hpp"
#include "comlib/core/ports.hpp"
#include "comlib/core/status_codes.hpp"
#include "comlib/session/loss_counts.hpp"
#include "comlib/session/session_parts.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/net/net_settings.hpp"
#include "platform/net/udp_socket.hpp"
#include "tamrelapi/sim/control.hpp"
#include "tests/support/malformed_datagrams.hpp"

namespace {

using bench::Clock;
using bench::kBlock;
namespace control = tamrel::sim::control;

constexpr unsigned kRate = 70'000'000;
constexpr std::uint64_t kBytesPerSecond = 4ULL * kRate;
constexpr std::uint64_t kKeepBehind = 256 * kBlock;  // written data kept on disk behind the writer
constexpr auto kPunchEvery = std::chrono::seconds(2);

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void on_signal(int) { g_interrupted = 1; }

struct Options {
    double minutes = 0.5;
    std::optional<std::uint64_t> datagrams;
    std::filesystem::path dir = ".";
    int port_offset = 930;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        char* end = nullptr;
        if (a == "--minutes" && has_value) {
            o.minutes = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(o.minutes > 0) || o.minutes > 24 * 60) return false;
        } else if (a == "--datagrams" && has_value) {
            o.datagrams = std::strtoull(argv[++i], &end, 10);
            if (*end != '\0') return false;
        } else if (a == "--dir" && has_value) {
            o.dir = argv[++i];
        } else if (a == "--port-offset" && has_value) {
            o.port_offset = static_cast<int>(std::strtol(argv[++i], &end, 10));
            if (*end != '\0') return false;
        } else {
            return false;
        }
    }
    return true;
}

// VmRSS of this process in KiB, 0 when it cannot be read.
std::uint64_t rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// The temporary drives folder, removed whatever way the benchmark ends (short of SIGKILL).
struct TempFolder {
    std::filesystem::path path;
    ~TempFolder() {
        if (path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        if (ec) std::fprintf(stderr, "could not remove %s: %s\n", path.c_str(), ec.message().c_str());
    }
};

// What the remote host heard: the session's error reports and gain lines, counted as they come
// on a thread of their own, so that none is lost in a full socket buffer during a long run.
class RemoteHost {
public:
    bool bind() { return socket_.open().ok() && socket_.bind("127.0.0.1", platform::port_with_offset(comlib::kHostPort)).ok(); }
    void start() {
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    void stop() {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
    }
    std::uint64_t reports(unsigned status) const {
        return status == comlib::status::kBlockQueueFull ? queue_full_.load()
               : status == comlib::status::kIqwFile      ? write_errors_.load()
                                                         : other_reports_.load();
    }
    std::uint64_t gain_lines() const { return gain_lines_.load(); }

private:
    void run(const std::stop_token& stop) {
        alignas(8) std::uint8_t buffer[70'000];
        while (!stop.stop_requested()) {
            auto got = socket_.receive(buffer, sizeof buffer, 100);
            if (!got.ok() || got->size < 20) continue;
            std::uint32_t cmd = 0;
            std::uint32_t kind = 0;
            std::uint32_t value = 0;
            std::memcpy(&cmd, buffer + 4, 4);
            std::memcpy(&kind, buffer + 8, 4);
            if (got->size >= 24) std::memcpy(&value, buffer + 20, 4);
            if (cmd == TM_CMD_ERROR_REPORT) {
                (value == comlib::status::kBlockQueueFull ? queue_full_
                 : value == comlib::status::kIqwFile     ? write_errors_
                                                         : other_reports_)
                    .fetch_add(1);
            } else if (cmd == TM_CMD_GAIN_CHANNEL && kind == TM_RW_GAIN_LINE) {
                gain_lines_.fetch_add(1);
            }
        }
    }

    platform::UdpSocket socket_;
    std::jthread thread_;
    std::atomic<std::uint64_t> queue_full_{0};
    std::atomic<std::uint64_t> write_errors_{0};
    std::atomic<std::uint64_t> other_reports_{0};
    std::atomic<std::uint64_t> gain_lines_{0};
};

// Sends `total` malformed datagrams at a steady rate over `span`, three to the main port for
// each one to the player-API port, until the total is reached or it is stopped.
class Flood {
public:
    void start(std::uint64_t total, std::chrono::duration<double> span) {
        total_ = total;
        thread_ = std::jthread([this, span](std::stop_token stop) { run(stop, span); });
    }
    void stop() {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
    }
    std::uint64_t sent() const { return sent_.load(); }
    std::uint64_t failed() const { return failed_.load(); }

private:
    void run(const std::stop_token& stop, std::chrono::duration<double> span) {
        platform::UdpSocket socket;
        if (!socket.open().ok()) {
            std::fprintf(stderr, "flood: cannot open a socket\n");
            return;
        }
        tamrel::test::MalformedDatagrams datagrams;
        const std::uint16_t main_port = platform::port_with_offset(comlib::kDevicePort);
        const std::uint16_t api_port = platform::port_with_offset(comlib::kPlayerApiPort);
        const auto start = Clock::now();
        const double interval = span.count() / static_cast<double>(total_);
        for (std::uint64_t n = 0; n < total_ && !stop.stop_requested(); ++n) {
            const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(interval * static_cast<double>(n)));
            std::this_thread::sleep_until(due);
            const bool api = n % 4 == 3;
            const auto& bytes = api ? datagrams.next_api() : datagrams.next_main();
            if (socket.send_to(htonl(INADDR_LOOPBACK), api ? api_port : main_port, bytes.data(), bytes.size()).ok()) {
                sent_.fetch_add(1);
            } else {
                failed_.fetch_add(1);
            }
        }
    }

    std::uint64_t total_ = 0;
    std::jthread thread_;
    std::atomic<std::uint64_t> sent_{0};
    std::atomic<std::uint64_t> failed_{0};
};

// Frees the sample file's disk space behind the writer: punches out everything written more
// than kKeepBehind ago, in whole blocks. The file keeps its size.
class DiskFreer {
public:
    explicit DiskFreer(std::string path) : path_(std::move(path)) {}
    ~DiskFreer() {
        if (fd_ >= 0) ::close(fd_);
    }
    // False once punching failed (the reason said on standard error).
    bool free_behind(std::uint64_t written) {
        if (failed_) return false;
        if (fd_ < 0) {
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0) return fail("open");
        }
        const std::uint64_t upto = written > kKeepBehind ? (written - kKeepBehind) / kBlock * kBlock : 0;
        if (upto <= punched_) return true;
        if (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(punched_),
                        static_cast<off_t>(upto - punched_)) != 0) {
            return fail("fallocate (punch hole)");
        }
        punched_ = upto;
        return true;
    }
    std::uint64_t punched() const { return punched_; }

private:
    bool fail(const char* what) {
        std::fprintf(stderr, "freeing the disk behind the writer: %s %s: %s\n", what, path_.c_str(),
                     std::strerror(errno));
        failed_ = true;
        return false;
    }

    std::string path_;
    int fd_ = -1;
    bool failed_ = false;
    std::uint64_t punched_ = 0;
};

// Whether the file system under `folder` can punch holes: a probe file of two blocks, the first
// punched out, then removed.
bool can_punch_holes(const std::filesystem::path& folder) {
    const std::string probe = (folder / "punch-probe").string();
    const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool punched = ::ftruncate(fd, 2 * static_cast<off_t>(kBlock)) == 0 &&
                         ::fallocate(fd, 0, 0, 2 * static_cast<off_t>(kBlock)) == 0 &&
                         ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(kBlock)) == 0;
    const bool closed = ::close(fd) == 0;
    const bool removed = ::unlink(probe.c_str()) == 0;
    return punched && closed && removed;
}

std::uint64_t size_of(const std::string& path) {
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// A Windows path of the drives as a path here; empty when it does not resolve.
std::string posix_path(const std::u16string& windows_path) {
    auto resolved = platform::process_drives().resolve(windows_path);
    return resolved.ok() ? resolved.value() : std::string();
}

double mib(std::uint64_t kib) { return static_cast<double>(kib) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: bench_soak [--minutes M] [--datagrams N] [--dir DIR] [--port-offset N]\n");
        return 2;
    }
    const double seconds = o.minutes * 60.0;
    const std::uint64_t datagrams =
        o.datagrams.value_or(std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(100'000.0 * o.minutes / 30.0))));
    // The recording's length in whole blocks; the board produces one more, then stops, since the
    // second generation drops the first block the board delivers.
    const std::uint64_t expected_blocks =
        static_cast<std::uint64_t>(std::ceil(seconds * static_cast<double>(kBytesPerSecond) / static_cast<double>(kBlock)));
    const std::uint64_t board_blocks = expected_blocks + 1;

    struct sigaction on_stop{};
    on_stop.sa_handler = on_signal;
    on_stop.sa_flags = SA_RESTART;
    if (::sigemptyset(&on_stop.sa_mask) != 0 || ::sigaction(SIGINT, &on_stop, nullptr) != 0 ||
        ::sigaction(SIGTERM, &on_stop, nullptr) != 0) {
        std::perror("sigaction");
        return 1;
    }

    std::error_code ec;
    std::filesystem::create_directories(o.dir, ec);
    std::string pattern = (std::filesystem::absolute(o.dir) / "bench-soak-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    TempFolder folder{pattern};
    struct statvfs disk{};
    if (::statvfs(folder.path.c_str(), &disk) != 0) {
        std::perror("statvfs");
        return 1;
    }
    const std::uint64_t free_bytes = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    const bool must_free = expected_blocks * kBlock > free_bytes / 10 * 9;
    if (must_free && !can_punch_holes(folder.path)) {
        std::fprintf(stderr,
                     "the recording (%llu MiB) would not fit the %llu MiB free under %s, and that file system "
                     "cannot free the disk behind the writer: choose fewer --minutes or another --dir\n",
                     static_cast<unsigned long long>(expected_blocks), static_cast<unsigned long long>(free_bytes / kBlock),
                     folder.path.c_str());
        return 1;
    }

    bench::PathOptions paths(folder.path, 1, o.port_offset);
    if (!bench::set_up_drives_and_ports(paths)) return 1;

    bench::Session b;
    RemoteHost remote;
    if (!b.open(tamrel::api::DeviceKind::second_generation, [&] { return remote.bind(); })) return 1;
    remote.start();
    comlib::SessionParts& parts = comlib::parts_of(*b.session);
    int result = 1;
    {
        control::set_capture_pacing(tamrel::api::CapturePacing{false, 1.0});
        control::set_capture_run_limit(board_blocks * kBlock);
        if (!b.command(u"t2recordiqrate 70000000", u"Capture BW:56000000 Hz")) {
            std::fprintf(stderr, "could not set the rate\n");
            remote.stop();
            b.session->TerminateAllThread();
            return 1;
        }
        const std::uint64_t rss_before = rss_kib();
        b.window.clear();
        b.session->TmTypeEditAddCmd(u"t2record 1");
        if (!bench::wait_until([&] { return parts.state.mode.load() == TM_MODE_RECORD; }, std::chrono::seconds(60))) {
            std::fprintf(stderr, "the recording did not start\n");
            remote.stop();
            b.session->TerminateAllThread();
            return 1;
        }
        const auto started = Clock::now();
        const std::uint64_t rss_start = rss_kib();
        const std::string sample = posix_path(parts.drives.capture_file_path());
        const std::string project = posix_path(parts.drives.capture_project_path());
        Flood flood;
        flood.start(datagrams, std::chrono::duration<double>(seconds));
        DiskFreer freer(sample);
        std::printf("soak: %.1f min at %u samples/s into %s, %llu malformed datagrams\n", o.minutes, kRate,
                    folder.path.c_str(), static_cast<unsigned long long>(datagrams));
        std::fflush(stdout);

        // Until the board's blocks are all on disk (or nothing more arrives once the board is done).
        std::uint64_t rss_middle = 0;
        auto last_punch = started;
        std::uint64_t last_size = 0;
        int unchanged = 0;
        bool timed_out = false;
        bool disk_refused = false;
        const auto deadline = started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds + 120));
        while (g_interrupted == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto now = Clock::now();
            if (rss_middle == 0 && now - started >= std::chrono::duration<double>(seconds / 2)) rss_middle = rss_kib();
            b.window.clear();  // the benchmark's own record of status lines stays empty
            const std::uint64_t size = size_of(sample);
            if (now - last_punch >= kPunchEvery) {
                last_punch = now;
                if (!freer.free_behind(size) && must_free) {
                    disk_refused = true;
                    break;
                }
            }
            if (size == expected_blocks * kBlock) break;
            const tamrel::sim::CaptureStats stats = control::capture_stats();
            const bool board_done = stats.produced >= board_blocks * kBlock && stats.waiting < kBlock &&
                                    parts.engine.queue().size() == 0;
            unchanged = board_done && size == last_size ? unchanged + 1 : 0;
            last_size = size;
            if (unchanged >= 10) break;  // a second with nothing more written: blocks were lost
            if (now > deadline) {
                timed_out = true;
                break;
            }
        }
        const std::uint64_t rss_end = rss_kib();
        const double recorded_for = std::chrono::duration<double>(Clock::now() - started).count();
        flood.stop();
        if (rss_middle == 0) rss_middle = rss_end;
        if (!b.command(u"t2record 0", u"Tm2RecordStop")) std::fprintf(stderr, "the recording did not stop\n");
        const std::uint64_t rss_stopped = rss_kib();
        remote.stop();

        const tamrel::sim::CaptureStats stats = control::capture_stats();
        // The session's own counts of the run, kept after its stop until the next run starts.
        const comlib::RunLosses losses = comlib::run_losses(*b.session);
        const std::uint64_t size = size_of(sample);
        const std::uint64_t recorded = size / kBlock;
        const std::uint64_t lost_by_size = expected_blocks > recorded ? expected_blocks - recorded : 0;
        const std::uint64_t fifo_lost_blocks = (stats.lost + kBlock - 1) / kBlock;
        const int lines = bench::gain_lines(project);
        const std::uint64_t whole_seconds = size / kBytesPerSecond;

        std::printf("  recorded             %.1f s (wall), %llu bytes\n", recorded_for,
                    static_cast<unsigned long long>(size));
        std::printf("  blocks recorded      %llu of %llu (the board made %llu; the first is dropped by design)\n",
                    static_cast<unsigned long long>(recorded), static_cast<unsigned long long>(expected_blocks),
                    static_cast<unsigned long long>(board_blocks));
        if (g_interrupted == 0) {
            std::printf("  blocks lost          %llu by the sample-file size\n", static_cast<unsigned long long>(lost_by_size));
        } else {
            std::printf("  blocks lost          not counted: the recording was ended early\n");
        }
        std::printf("  board FIFO lost      %llu bytes (%llu blocks)\n", static_cast<unsigned long long>(stats.lost),
                    static_cast<unsigned long long>(fifo_lost_blocks));
        std::printf("  queue-full reports   %llu (6922)\n",
                    static_cast<unsigned long long>(remote.reports(comlib::status::kBlockQueueFull)));
        std::printf("  write-error reports  %llu (6916)\n",
                    static_cast<unsigned long long>(remote.reports(comlib::status::kIqwFile)));
        std::printf("  session loss counts  run %u: %llu FIFO overflows, %llu queue-full blocks, %llu blocks moved%s\n",
                    losses.run, static_cast<unsigned long long>(losses.fifo_overflows),
                    static_cast<unsigned long long>(losses.queue_full_blocks),
                    static_cast<unsigned long long>(losses.blocks),
                    losses.kind == TM_RUN_RECORD ? "" : " (not the recording's run)");
        std::printf("  gain lines           %d in the project file, %llu heard; the file holds %llu whole seconds\n",
                    lines, static_cast<unsigned long long>(remote.gain_lines()),
                    static_cast<unsigned long long>(whole_seconds));
        std::printf("  datagrams sent       %llu of %llu (%llu sends failed)\n",
                    static_cast<unsigned long long>(flood.sent()), static_cast<unsigned long long>(datagrams),
                    static_cast<unsigned long long>(flood.failed()));
        std::printf("  RSS                  before %.1f MiB, start %.1f MiB, middle %.1f MiB, end %.1f MiB, "
                    "stopped %.1f MiB\n",
                    mib(rss_before), mib(rss_start), mib(rss_middle), mib(rss_end), mib(rss_stopped));
        std::printf("  disk freed behind    %llu MiB\n", static_cast<unsigned long long>(freer.punched() / kBlock));
        if (g_interrupted != 0) std::printf("  interrupted: the recording was ended early\n");
        if (timed_out) std::printf("  the recording did not complete within its length + 120 s\n");
        if (disk_refused) std::printf("  stopped: the disk cannot be freed and the recording would not fit\n");
        const bool clean = g_interrupted == 0 && !timed_out && !disk_refused && lost_by_size == 0 && stats.lost == 0 &&
                           remote.reports(comlib::status::kBlockQueueFull) == 0 &&
                           remote.reports(comlib::status::kIqwFile) == 0 && lines >= 0 &&
                           static_cast<std::uint64_t>(lines) == whole_seconds && flood.sent() == datagrams &&
                           losses.kind == TM_RUN_RECORD && losses.fifo_overflows == 0 &&
                           losses.queue_full_blocks == 0 && losses.blocks == recorded;
        result = clean ? 0 : 1;
    }
    b.session->TerminateAllThread();
    b.session.reset();
    return result;
}
