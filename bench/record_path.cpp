// Record path benchmark.
//
//   unpaced (default): the simulated source delivers as fast as it is read; a recording of
//     --mib MiB is timed from the first block read to the closed (synced) files, beside a plain
//     O_DIRECT loop writing the same number of 1 MiB blocks into the same folder and syncing.
//     Prints both rates and their ratio.
//   --paced sim1|sim2: a real-time recording for --seconds at the generation's top rate (first
//     generation 24 MHz = 30 MS/s, second generation 70 MS/s); prints the queue-full reports the
//     host received, the board FIFO's loss and the gain lines against the seconds recorded.
//
// Options: --dir DIR (default ./bench-record, on the disk to be measured), --mib N (1024),
// --paced sim1|sim2, --seconds N (60), --port-offset N (900). The files are removed afterwards.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "comlib/core/ports.hpp"
#include "bench/support.hpp"
#include "comlib/session/session_parts.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"
#include "platform/fs/aligned_buffer.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/net/net_settings.hpp"
#include "platform/net/udp_socket.hpp"
#include "platform/text/utf.hpp"
#include "tamrelapi/sim/control.hpp"

namespace {

using bench::Clock;
using bench::kBlock;
namespace control = tamrel::sim::control;

// The plain loop: the same blocks written with O_DIRECT from one aligned buffer, then fsync.
double plain_loop_mb_s(const std::filesystem::path& folder, std::uint64_t blocks) {
    const std::string path = (folder / "plain.bin").string();
    auto buffer = platform::AlignedBuffer::allocate(kBlock);
    if (!buffer) return 0.0;
    std::memset(buffer->data(), 0x5A, kBlock);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_DIRECT, 0644);
    if (fd < 0) {
        std::perror("open O_DIRECT");
        return 0.0;
    }
    const auto start = Clock::now();
    for (std::uint64_t i = 0; i < blocks; ++i) {
        if (::write(fd, buffer->data(), kBlock) != static_cast<ssize_t>(kBlock)) {
            std::perror("write");
            break;
        }
    }
    if (::fsync(fd) != 0) std::perror("fsync");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (::close(fd) != 0) std::perror("close");
    std::filesystem::remove(path);
    return static_cast<double>(blocks * kBlock) / 1e6 / seconds;
}

// The session, and the remote host's socket, which receives the session's error reports.
struct Bench : bench::Session {
    std::unique_ptr<platform::UdpSocket> host;

    bool open(tamrel::api::DeviceKind kind) {
        return Session::open(kind, [this] {
            host = std::make_unique<platform::UdpSocket>();
            return host->open().ok() &&
                   host->bind("127.0.0.1", platform::port_with_offset(comlib::kHostPort)).ok();
        });
    }
    bool start(const std::u16string& line) {
        session->TmTypeEditAddCmd(line);
        return bench::wait_until([&] { return comlib::parts_of(*session).state.mode.load() == TM_MODE_RECORD; }, std::chrono::seconds(60));
    }
    // Counts the error reports with `status` among the packets received so far.
    int count_reports(std::uint32_t status) {
        int n = 0;
        std::uint8_t buffer[70'000];
        while (true) {
            auto got = host->receive(buffer, sizeof buffer, 0);
            if (!got.ok() || got->size < 24) {
                if (!got.ok()) break;
                continue;
            }
            std::uint32_t cmd = 0;
            std::uint32_t value = 0;
            std::memcpy(&cmd, buffer + 4, 4);
            std::memcpy(&value, buffer + 20, 4);
            if (cmd == TM_CMD_ERROR_REPORT && value == status) ++n;
        }
        return n;
    }
    std::string posix(const std::u16string& windows_path) {
        auto resolved = platform::process_drives().resolve(windows_path);
        return resolved.ok() ? resolved.value() : std::string();
    }
};

int unpaced(const bench::PathOptions& o, Bench& b) {
    // The disk is measured before and after the recording: a virtual disk's speed drifts with
    // what was written just before, so the recording is compared with the mean of both.
    const std::filesystem::path folder = std::filesystem::path(b.posix(comlib::parts_of(*b.session).drives.capture_file_path())).parent_path();
    std::filesystem::create_directories(folder);
    const double plain_before = plain_loop_mb_s(folder, o.mib);
    control::set_capture_pacing(tamrel::api::CapturePacing{true, 1.0});
    control::set_capture_run_limit(o.mib * kBlock);
    if (!b.start(u"record 1")) {
        std::fprintf(stderr, "record did not start\n");
        return 1;
    }
    const std::u16string sample = comlib::parts_of(*b.session).drives.capture_file_path();
    if (!bench::wait_until([] { return control::capture_stats().delivered > 0; }, std::chrono::seconds(60))) return 1;
    const auto start = Clock::now();
    const std::uint64_t total = o.mib * kBlock;
    if (!bench::wait_until(
            [&] { return control::capture_stats().delivered == total && comlib::parts_of(*b.session).engine.queue().size() == 0; },
            std::chrono::seconds(3600))) {
        std::fprintf(stderr, "the recording did not complete\n");
        return 1;
    }
    b.command(u"record 0", u"RecordStop");  // closes and syncs the sample file
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::string path = b.posix(sample);
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    // The first block was read before the clock started.
    const double record_mb_s = static_cast<double>(total - kBlock) / 1e6 / seconds;
    std::error_code removed;
    std::filesystem::remove(path, removed);
    const double plain_after = plain_loop_mb_s(folder, o.mib);
    const double plain_mb_s = (plain_before + plain_after) / 2.0;
    std::printf("record path: %llu MiB in %s (file %llu bytes)\n", static_cast<unsigned long long>(o.mib),
                folder.c_str(), static_cast<unsigned long long>(size));
    std::printf("  plain O_DIRECT before %8.1f MB/s\n", plain_before);
    std::printf("  record path           %8.1f MB/s\n", record_mb_s);
    std::printf("  plain O_DIRECT after  %8.1f MB/s\n", plain_after);
    std::printf("  ratio to their mean   %8.1f %%\n", plain_mb_s > 0 ? 100.0 * record_mb_s / plain_mb_s : 0.0);
    std::filesystem::remove(path, ec);
    std::filesystem::remove(std::filesystem::path(path).replace_extension("wpj"), ec);
    return size == total ? 0 : 1;
}

int paced(const bench::PathOptions& o, Bench& b, bool second) {
    control::set_capture_pacing(tamrel::api::CapturePacing{false, 1.0});
    const unsigned rate = second ? 70'000'000U : 30'000'000U;
    if (second ? !b.command(u"t2recordiqrate 70000000", u"Capture BW:56000000 Hz")
               : !b.command(u"capturebw 1", u"Capture BW:24MHz")) {
        std::fprintf(stderr, "could not set the rate\n");
        return 1;
    }
    const std::u16string start_line = second ? u"t2record 1" : u"record 1";
    if (!b.start(start_line)) return 1;
    const std::u16string sample = comlib::parts_of(*b.session).drives.capture_file_path();
    const std::u16string project = comlib::parts_of(*b.session).drives.capture_project_path();
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    b.command(second ? u"t2record 0" : u"record 0", second ? u"Tm2RecordStop" : u"RecordStop");
    const tamrel::sim::CaptureStats stats = control::capture_stats();
    const std::string path = b.posix(sample);
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    const std::uint64_t expected_lines = size / 4 / rate;
    const int lines = bench::gain_lines(b.posix(project));
    const int queue_full = b.count_reports(comlib::status::kBlockQueueFull);
    std::printf("paced %s at %u samples/s for %d s\n", second ? "sim2" : "sim1", rate, o.seconds);
    std::printf("  recorded          %llu bytes\n", static_cast<unsigned long long>(size));
    std::printf("  queue-full reports %d\n", queue_full);
    std::printf("  board FIFO lost   %llu bytes\n", static_cast<unsigned long long>(stats.lost));
    std::printf("  gain lines        %d (samples on disk make %llu whole seconds)\n", lines,
                static_cast<unsigned long long>(expected_lines));
    std::filesystem::remove(path, ec);
    std::filesystem::remove(b.posix(project), ec);
    return queue_full == 0 && stats.lost == 0 && lines >= 0 && static_cast<std::uint64_t>(lines) == expected_lines ? 0
                                                                                                                 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PathOptions o("bench-record", 1024, 900);
    if (!bench::parse_path_options(argc, argv, "bench_record_path", bench::FileSeconds::refused, o)) return 2;
    if (!bench::set_up_drives_and_ports(o)) return 1;
    const bool second = o.paced == "sim2";
    Bench b;
    if (!b.open(o.paced.empty() || !second ? tamrel::api::DeviceKind::first_generation
                                           : tamrel::api::DeviceKind::second_generation)) {
        return 1;
    }
    const int result = o.paced.empty() ? unpaced(o, b) : paced(o, b, second);
    b.session->TerminateAllThread();
    return result;
}
