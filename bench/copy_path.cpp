// Copy path benchmark: the session's copy worker against cp, and a recording while it copies.
//
//   Copy rate: a recording of --mib MiB (a counter sample file, real data, and its project file)
//     is written to D:\TamrelData\Record and synced. Then, --rounds times each in alternating
//     order (worker first in odd rounds, cp first in even ones), it is copied
//       - by the copy worker: "copydstdrive 4" and "copysrcfile D:\...\copybench.wpj" typed into
//         the session, timed from the request to the worker's end (it syncs the copy first);
//       - by cp into another folder of the same file system, timed alone and with a sync of the
//         two copies after it (the fair comparison: the worker's copy is synced).
//     Before every copy the file system is synced and the source is dropped from the page cache
//     (posix_fadvise; advisory, so the share still cached is measured and printed). Every round
//     is printed, then the best and the median in MB/s and MiB/s, and the worker's rate as a
//     share of cp+sync's. The worker's copy must be byte-identical to the source; the copies are removed
//     after each round.
//   Recording while copying: a paced simulated instrument (second generation at 70 MS/s, or with
//     --paced sim1 the first generation at 30 MS/s) records counter content onto D: for --seconds
//     while the worker copies the recording above to E:, again and again (the copy removed
//     after each), on the same disk. Prints the copies' rate, the MiB recorded against the MiB
//     the rate makes in that time, and what shows a lost block: the queue-full reports the host
//     received, the board FIFO's loss, gaps in the recorded counter and the gain lines against
//     the whole seconds on disk; and how near a loss came: the highest board FIFO and block
//     queue levels seen (sampled every 50 ms).
//
// Exit status 1 when a copy failed or differs from its source, or when a block was lost.
//
// Options: --dir DIR (default /var/tmp/bench-copy, on the disk to be measured; not tmpfs),
// --mib N (2048), --rounds N (2; more where the disk's speed drifts), --paced sim1|sim2 (sim2), --seconds N (20), --port-offset N
// (920), --keep (leave the files). Needs about 3 x --mib MiB plus the recording free.
//
// To reproduce:
//   cmake --preset release && cmake --build --preset release --target bench_copy_path
//   build-release/bin/bench_copy_path
//   build-release/bin/bench_copy_path --mib 512 --rounds 3 --seconds 10 --dir /mnt/disk/bench-copy
// The cp figures are those of (in DIR/drives/D/TamrelData/Record):
//   cp copybench.iqw copybench.wpj DIR/cp-copy/
//   sync DIR/cp-copy/copybench.iqw DIR/cp-copy/copybench.wpj

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support.hpp"
#include "comlib/core/ports.hpp"
#include "comlib/core/status_codes.hpp"
#include "comlib/session/session_parts.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/text_file_writer.hpp"
#include "platform/net/net_settings.hpp"
#include "platform/net/udp_socket.hpp"
#include "platform/text/utf.hpp"
#include "tamrelapi/sim/control.hpp"

extern char** environ;

namespace {

using bench::Clock;
namespace control = tamrel::sim::control;
namespace fs = std::filesystem;

constexpr const char* kTitle = "copybench";
constexpr const char16_t* kSourceProject = u"D:\\TamrelData\\Record\\copybench.wpj";
constexpr unsigned kSourceRate = 10'000'000;  // the rate the source's project file names
constexpr std::size_t kChunk = std::size_t{8} << 20;
constexpr auto kCopyLimit = std::chrono::seconds(3600);

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}
double mb_s(std::uint64_t bytes, double seconds) {
    return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0;
}
double mib_s(std::uint64_t bytes, double seconds) {
    return seconds > 0 ? static_cast<double>(bytes) / 1048576.0 / seconds : 0.0;
}
double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}
double percent(double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

// The options this benchmark adds to the path benchmarks' ones.
struct CopyOptions {
    int rounds = 2;
    bool keep = false;
};

// Takes --rounds N and --keep out of the arguments; the others are left for
// parse_path_options. False on a missing or non-positive round count.
bool take_copy_options(int argc, char** argv, CopyOptions& c, std::vector<char*>& rest) {
    rest.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keep") {
            c.keep = true;
        } else if (a == "--rounds") {
            if (i + 1 >= argc) return false;
            c.rounds = std::atoi(argv[++i]);
            if (c.rounds <= 0) return false;
        } else {
            rest.push_back(argv[i]);
        }
    }
    return true;
}

// Syncs the file system that holds `folder`, so what an earlier step left dirty (and the
// journal's discards of removed copies) is not charged to the next timed copy.
void sync_file_system(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (::syncfs(fd) != 0) std::perror("syncfs");
    ::close(fd);
}

// The page cache forgets the file's pages (advice: the kernel may keep some).
void drop_cache(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (::fdatasync(fd) != 0) std::perror("fdatasync");
    if (::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) std::fprintf(stderr, "posix_fadvise failed\n");
    ::close(fd);
}

// The share of the file's pages in the page cache now, in percent; -1 when it cannot be read.
double cached_percent(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1.0;
    std::error_code ec;
    const std::uint64_t size = fs::file_size(path, ec);
    double result = -1.0;
    if (!ec && size > 0) {
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
            std::vector<unsigned char> resident((size + page - 1) / page);
            if (::mincore(map, size, resident.data()) == 0) {
                const auto in = std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; });
                result = percent(static_cast<double>(in), static_cast<double>(resident.size()));
            }
            ::munmap(map, size);
        }
    }
    ::close(fd);
    return result;
}

// Runs a program with arguments (no shell) and waits for it; true when it exited with 0.
bool run_program(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run %s\n", argv[0]);
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The source recording: a sample file of `bytes` holding a counter (sample n is the 32-bit value
// n, as the instrument's counter content), and its project file: line 1 naming the sample file,
// then one gain line per whole second at the rate it names. Both synced. The seconds it took, or
// nothing after saying why.
std::optional<double> write_source(const fs::path& folder, std::uint64_t bytes) {
    const auto start = Clock::now();
    auto sample = platform::File::open((folder / (std::string(kTitle) + ".iqw")).string(),
                                       platform::FileMode::create_new);
    if (!sample) {
        std::fprintf(stderr, "%s\n", sample.status().describe().c_str());
        return std::nullopt;
    }
    std::vector<std::uint32_t> words(kChunk / 4);
    std::uint32_t counter = 0;
    for (std::uint64_t done = 0; done < bytes; done += kChunk) {
        for (std::uint32_t& w : words) w = counter++;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, bytes - done));
        if (platform::Status s = sample->write_all(words.data(), n); !s) {
            std::fprintf(stderr, "%s\n", s.describe().c_str());
            return std::nullopt;
        }
    }
    if (platform::Status s = sample->sync(); !s || !sample->close()) {
        std::fprintf(stderr, "the source sample file could not be synced or closed\n");
        return std::nullopt;
    }
    std::u16string text = platform::from_utf8("$Ver,1,IQ FileName," + std::string(kTitle) + ".iqw,IQ Rate," +
                                              std::to_string(kSourceRate) +
                                              ",Center,50000000,Tracking,1,AGC,0\r\n");
    const std::uint64_t whole_seconds = bytes / (std::uint64_t{kSourceRate} * 4);
    for (std::uint64_t s = 1; s <= whole_seconds; ++s) {
        text += platform::from_utf8("$GAIN,0.0,POWER,-50.0,,,TIME," + std::to_string(s) + "\r\n");
    }
    const std::string project = (folder / (std::string(kTitle) + ".wpj")).string();
    auto writer = platform::TextFileWriter::open(project, platform::TextFileWriter::Open::create_new);
    if (!writer || !writer->write(text) || !writer->close()) {
        std::fprintf(stderr, "the source project file could not be written\n");
        return std::nullopt;
    }
    if (auto synced = platform::File::open(project, platform::FileMode::read); !synced || !synced->sync()) {
        std::fprintf(stderr, "the source project file could not be synced\n");
        return std::nullopt;
    }
    return seconds_between(start, Clock::now());
}

enum class Same { identical, different, unreadable };

Same compare_files(const fs::path& a, const fs::path& b) {
    auto fa = platform::File::open(a.string(), platform::FileMode::read);
    auto fb = platform::File::open(b.string(), platform::FileMode::read);
    if (!fa || !fb) return Same::unreadable;
    std::vector<unsigned char> ba(kChunk);
    std::vector<unsigned char> bb(kChunk);
    for (;;) {
        auto ra = fa->read(ba.data(), ba.size());
        auto rb = fb->read(bb.data(), bb.size());
        if (!ra || !rb) return Same::unreadable;
        if (*ra != *rb || std::memcmp(ba.data(), bb.data(), *ra) != 0) return Same::different;
        if (*ra == 0) return Same::identical;
    }
}

// What the recorded counter shows: every sample must be the one before it plus 1.
struct CounterCheck {
    bool read = false;
    std::uint64_t samples = 0;
    std::uint32_t first = 0;
    std::uint64_t gaps = 0;     // places where the counter jumps
    std::uint64_t missing = 0;  // samples the jumps skip
    std::uint64_t tail_bytes = 0;  // bytes after the last whole sample
};

CounterCheck check_counter(const std::string& path) {
    CounterCheck c;
    auto file = platform::File::open(path, platform::FileMode::read);
    if (!file) return c;
    std::vector<std::uint32_t> words(kChunk / 4);
    std::uint32_t previous = 0;
    for (;;) {
        auto got = file->read(words.data(), kChunk);
        if (!got) return c;
        const std::size_t n = *got / 4;
        c.tail_bytes = *got % 4;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t w = words[i];
            if (c.samples == 0) {
                c.first = w;
            } else if (w != previous + 1) {
                ++c.gaps;
                c.missing += static_cast<std::uint32_t>(w - previous - 1);
            }
            previous = w;
            ++c.samples;
        }
        if (*got < kChunk) break;
    }
    c.read = true;
    return c;
}

// The session, and the remote host's socket, which receives the session's error reports.
struct Bench : bench::Session {
    std::unique_ptr<platform::UdpSocket> host;
    int queue_full = 0;     // queue-full reports received since the last reset_reports()
    int error_reports = 0;  // every error report received since then
    // The highest levels seen since then, sampled whenever the host socket is read: the board
    // FIFO (bytes) and the session's block queue (blocks). They show how near a loss came.
    std::uint64_t fifo_peak = 0;
    std::size_t queue_peak = 0;

    bool open(tamrel::api::DeviceKind kind) {
        return Session::open(kind, [this] {
            host = std::make_unique<platform::UdpSocket>();
            return host->open().ok() &&
                   host->bind("127.0.0.1", platform::port_with_offset(comlib::kHostPort)).ok();
        });
    }
    comlib::SessionParts& parts() { return comlib::parts_of(*session); }

    // Reads the packets waiting on the host socket (the copy worker's progress among them), so
    // its buffer never fills, counting the error reports.
    void drain() {
        fifo_peak = std::max(fifo_peak, control::capture_stats().waiting);
        queue_peak = std::max(queue_peak, parts().engine.queue().size());
        std::uint8_t buffer[70'000];
        while (true) {
            auto got = host->receive(buffer, sizeof buffer, 0);
            if (!got.ok()) break;
            if (got->size < 24) continue;
            std::uint32_t cmd = 0;
            std::uint32_t value = 0;
            std::memcpy(&cmd, buffer + 4, 4);
            std::memcpy(&value, buffer + 20, 4);
            if (cmd != TM_CMD_ERROR_REPORT) continue;
            ++error_reports;
            if (value == comlib::status::kBlockQueueFull) ++queue_full;
        }
    }
    void reset_reports() {
        drain();
        queue_full = 0;
        error_reports = 0;
        fifo_peak = 0;
        queue_peak = 0;
    }
    std::string posix(const std::u16string& windows_path) {
        auto resolved = platform::process_drives().resolve(windows_path);
        return resolved.ok() ? resolved.value() : std::string();
    }
    // The copy worker's outcome lines ("Copy:Ok(...)", "Copy:Fail(...)", "Copy:Cancel") shown so far.
    std::vector<std::u16string> copy_lines() const {
        std::vector<std::u16string> lines;
        for (std::u16string& t : window.texts_of()) {
            if (t.starts_with(u"Copy:")) lines.push_back(std::move(t));
        }
        return lines;
    }
};

// One request to the copy worker, timed from typing it to the worker's end.
struct WorkerCopy {
    bool ok = false;
    Clock::time_point start;
    Clock::time_point end;
    std::u16string line;     // the worker's outcome line
    std::string project;     // the copy's project file (POSIX), when it was made
    double seconds() const { return seconds_between(start, end); }
};

// Types "copysrcfile SOURCE" and waits until the worker has shown its outcome and stopped,
// reading the host socket meanwhile. The window is not cleared, so other waits on it go on.
WorkerCopy worker_copy(Bench& b) {
    WorkerCopy w;
    const std::size_t before = b.copy_lines().size();
    w.start = Clock::now();
    b.session->TmTypeEditAddCmd(u"copysrcfile " + std::u16string(kSourceProject));
    auto last_drain = w.start;
    const bool ended = bench::wait_until(
        [&] {
            if (b.copy_lines().size() > before && !b.parts().copier.running()) return true;
            if (Clock::now() - last_drain > std::chrono::milliseconds(50)) {
                b.drain();
                last_drain = Clock::now();
            }
            return false;
        },
        kCopyLimit);
    w.end = Clock::now();
    if (!ended) {
        w.line = u"(no end within the time limit)";
        return w;
    }
    w.line = b.copy_lines().back();
    constexpr std::u16string_view kOk = u"Copy:Ok(";
    if (w.line.starts_with(kOk) && w.line.ends_with(u")")) {
        w.ok = true;
        w.project = b.posix(w.line.substr(kOk.size(), w.line.size() - kOk.size() - 1));
    }
    return w;
}

fs::path sample_of(const fs::path& project) { return fs::path(project).replace_extension("iqw"); }

void remove_copy(const fs::path& project) {
    std::error_code ec;
    fs::remove(sample_of(project), ec);
    fs::remove(project, ec);
}

// The two steps of a cp round, timed.
struct CpCopy {
    bool ok = false;
    double cp_seconds = 0;
    double sync_seconds = 0;
};

CpCopy cp_copy(const fs::path& source_sample, const fs::path& source_project, const fs::path& to) {
    CpCopy c;
    const auto start = Clock::now();
    const bool copied = run_program({"cp", source_sample.string(), source_project.string(), to.string() + "/"});
    const auto copied_at = Clock::now();
    const bool synced = copied && run_program({"sync", (to / source_sample.filename()).string(),
                                               (to / source_project.filename()).string()});
    const auto end = Clock::now();
    c.ok = copied && synced;
    c.cp_seconds = seconds_between(start, copied_at);
    c.sync_seconds = seconds_between(copied_at, end);
    return c;
}

void print_rate(const char* label, double seconds, std::uint64_t bytes, const std::string& note = {}) {
    std::printf("  %-22s %8.3f s %9.1f MB/s %9.1f MiB/s%s%s\n", label, seconds, mb_s(bytes, seconds),
                mib_s(bytes, seconds), note.empty() ? "" : "  ", note.c_str());
}

struct Paths {
    fs::path root;            // the drives' root
    fs::path source_sample;   // D:\TamrelData\Record\copybench.iqw
    fs::path source_project;  // D:\TamrelData\Record\copybench.wpj
    fs::path cp_folder;       // where cp copies to
    std::vector<fs::path> recording;  // the files of the recording made while copying
};

// Before a timed copy: nothing dirty left from earlier steps, and the source not cached.
std::string prepare_copy(const Paths& p) {
    sync_file_system(p.root);
    drop_cache(p.source_sample);
    drop_cache(p.source_project);
    char note[64];
    std::snprintf(note, sizeof note, "(source %.1f %% cached)", cached_percent(p.source_sample));
    return note;
}

// The copy rate: worker against cp, alternating. The best worker rate in MB/s, or nothing when a
// copy failed or differed.
std::optional<double> copy_rate(const bench::PathOptions& o, const CopyOptions& c, Bench& b, const Paths& p) {
    if (!b.command(u"copydstdrive 4", u"copydstdrive:Ok")) {
        std::fprintf(stderr, "copydstdrive 4 was not taken\n");
        return std::nullopt;
    }
    std::error_code ec;
    const std::uint64_t bytes = fs::file_size(p.source_sample, ec) + fs::file_size(p.source_project, ec);
    std::vector<double> worker;
    std::vector<double> cp_alone;
    std::vector<double> cp_synced;
    bool ok = true;
    std::printf("copy rate: a recording of %llu MiB (%llu bytes with its project file), D: to E: and to %s\n",
                static_cast<unsigned long long>(o.mib), static_cast<unsigned long long>(bytes),
                p.cp_folder.c_str());
    std::printf("  before each copy the file system is synced and the source is dropped from the page cache\n"
                "  (posix_fadvise, advisory: the share still cached is shown; without root the kernel's whole\n"
                "  cache cannot be dropped, so a copy may read a partly cached source)\n");
    for (int round = 1; round <= c.rounds && ok; ++round) {
        const bool worker_first = round % 2 == 1;
        for (int step = 0; step < 2 && ok; ++step) {
            if ((step == 0) == worker_first) {
                const std::string cached = prepare_copy(p);
                const WorkerCopy w = worker_copy(b);
                if (!w.ok) {
                    std::fprintf(stderr, "round %d: the worker's copy failed: %s\n", round,
                                 platform::to_utf8(w.line).c_str());
                    ok = false;
                    break;
                }
                const Same sample = compare_files(p.source_sample, sample_of(w.project));
                const Same project = compare_files(p.source_project, w.project);
                const bool same = sample == Same::identical && project == Same::identical;
                char label[32];
                std::snprintf(label, sizeof label, "round %d worker", round);
                print_rate(label, w.seconds(), bytes,
                           cached + (same ? " identical" : sample == Same::identical ? " project file DIFFERS"
                                                                                      : " sample file DIFFERS"));
                worker.push_back(mb_s(bytes, w.seconds()));
                remove_copy(w.project);
                ok = same;
            } else {
                const std::string cached = prepare_copy(p);
                const CpCopy cp = cp_copy(p.source_sample, p.source_project, p.cp_folder);
                if (!cp.ok) {
                    std::fprintf(stderr, "round %d: cp or sync failed\n", round);
                    ok = false;
                    break;
                }
                char label[32];
                std::snprintf(label, sizeof label, "round %d cp", round);
                print_rate(label, cp.cp_seconds, bytes, cached + " (not synced)");
                std::snprintf(label, sizeof label, "round %d cp+sync", round);
                print_rate(label, cp.cp_seconds + cp.sync_seconds, bytes);
                cp_alone.push_back(mb_s(bytes, cp.cp_seconds));
                cp_synced.push_back(mb_s(bytes, cp.cp_seconds + cp.sync_seconds));
                remove_copy(p.cp_folder / p.source_project.filename());
            }
        }
    }
    if (!ok) return std::nullopt;
    const auto best = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    const auto both = [](const char* label, double mb) {
        std::printf("  %-22s %9.1f MB/s %9.1f MiB/s\n", label, mb, mb * 1e6 / 1048576.0);
    };
    both("worker best", best(worker));
    both("worker median", median(worker));
    both("cp best", best(cp_alone));
    both("cp median", median(cp_alone));
    both("cp+sync best", best(cp_synced));
    both("cp+sync median", median(cp_synced));
    const double best_share = percent(best(worker), best(cp_synced));
    const double median_share = percent(median(worker), median(cp_synced));
    std::printf("  worker / cp+sync        best %.1f %%, median %.1f %% (target: at least 90 %%: %s)\n", best_share,
                median_share, median_share >= 90.0 ? "met" : "NOT met");
    std::printf("  worker / cp alone       best %.1f %%, median %.1f %%\n", percent(best(worker), best(cp_alone)),
                percent(median(worker), median(cp_alone)));
    return best(worker);
}

// Recording while copying. 0 when no block was lost and every copy completed, else 1.
int record_while_copying(const bench::PathOptions& o, Bench& b, Paths& p, double alone_mb_s) {
    const bool second = o.paced != "sim1";
    const unsigned rate = second ? 70'000'000U : 30'000'000U;
    control::set_capture_pacing(tamrel::api::CapturePacing{false, 1.0});
    control::set_capture_content(control::CaptureContent::counter);
    if (second ? !b.command(u"t2recordiqrate 70000000", u"Capture BW:56000000 Hz")
               : !b.command(u"capturebw 1", u"Capture BW:24MHz")) {
        std::fprintf(stderr, "could not set the rate\n");
        return 1;
    }
    const std::u16string stop_line = second ? u"t2record 0" : u"record 0";
    const std::u16string stop_answer = second ? u"Tm2RecordStop" : u"RecordStop";
    b.reset_reports();
    b.window.clear();
    b.session->TmTypeEditAddCmd(second ? u"t2record 1" : u"record 1");
    if (!bench::wait_until([&] { return b.parts().state.mode.load() == TM_MODE_RECORD; }, std::chrono::seconds(60))) {
        std::fprintf(stderr, "record did not start\n");
        return 1;
    }
    const auto record_start = Clock::now();
    const std::u16string sample = b.parts().drives.capture_file_path();
    const std::u16string project = b.parts().drives.capture_project_path();
    p.recording = {b.posix(sample), b.posix(project)};

    // The stop comes on its own thread at the end of the seconds, whatever copy is running.
    std::atomic<bool> recording{true};
    Clock::time_point stop_requested{};
    std::size_t queued_at_stop = 0;
    bool stopped = false;
    std::thread stopper([&] {
        std::this_thread::sleep_until(record_start + std::chrono::seconds(o.seconds));
        stop_requested = Clock::now();
        queued_at_stop = b.parts().engine.queue().size();
        b.session->TmTypeEditAddCmd(stop_line);
        stopped = b.window.wait_for_text(stop_answer, std::chrono::seconds(120));
        recording.store(false);
    });
    std::vector<WorkerCopy> copies;
    bool copies_ok = true;
    while (recording.load() && Clock::now() < record_start + std::chrono::seconds(o.seconds)) {
        drop_cache(p.source_sample);  // an old recording is read from the disk
        copies.push_back(worker_copy(b));
        if (!copies.back().ok) {
            std::fprintf(stderr, "a copy during the recording failed: %s\n",
                         platform::to_utf8(copies.back().line).c_str());
            copies_ok = false;
            break;
        }
        remove_copy(copies.back().project);
    }
    stopper.join();
    b.drain();
    if (!stopped) {
        std::fprintf(stderr, "the recording did not stop\n");
        return 1;
    }

    std::error_code ec;
    const std::uint64_t bytes = fs::file_size(p.source_sample, ec) + fs::file_size(p.source_project, ec);
    const double recorded_seconds = seconds_between(record_start, stop_requested);
    std::printf("recording while copying: %s at %u samples/s for %d s onto D:, the copy worker copying the\n"
                "  recording above (%llu bytes, dropped from the page cache each time) to E: meanwhile\n",
                second ? "sim2" : "sim1", rate, o.seconds, static_cast<unsigned long long>(bytes));
    std::uint64_t within_bytes = 0;
    double within_seconds = 0;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const WorkerCopy& w = copies[i];
        if (!w.ok) continue;
        std::string note;
        if (w.end > stop_requested) {
            char text[80];
            std::snprintf(text, sizeof text, "(ended %.1f s after the recording stopped)",
                          seconds_between(stop_requested, w.end));
            note = text;
        } else {
            within_bytes += bytes;
            within_seconds += w.seconds();
        }
        char label[32];
        std::snprintf(label, sizeof label, "copy %zu", i + 1);
        print_rate(label, w.seconds(), bytes, note);
    }
    if (within_seconds > 0) {
        std::printf("  copy rate while recording %8.1f MB/s %9.1f MiB/s (copies that ended before the stop;"
                    " %.1f %% of the best rate alone)\n",
                    mb_s(within_bytes, within_seconds), mib_s(within_bytes, within_seconds),
                    percent(mb_s(within_bytes, within_seconds), alone_mb_s));
    } else {
        std::printf("  copy rate while recording: no copy ended before the stop (see the copies above)\n");
    }

    const tamrel::sim::CaptureStats stats = control::capture_stats();
    const std::string sample_path = b.posix(sample);
    const std::string project_path = b.posix(project);
    const std::uint64_t size = fs::file_size(sample_path, ec);
    const double expected = static_cast<double>(rate) * 4.0 * recorded_seconds;
    const CounterCheck counter = check_counter(sample_path);
    const int lines = bench::gain_lines(project_path);
    const std::uint64_t whole_seconds = size / 4 / rate;
    std::printf("  recorded           %.1f MiB of %.1f MiB the rate makes in the %.2f s from the start to the stop"
                " request (%.1f %%)\n",
                static_cast<double>(size) / 1048576.0, expected / 1048576.0, recorded_seconds,
                percent(static_cast<double>(size), expected));
    std::printf("  queue-full reports %d (error reports %d)\n", b.queue_full, b.error_reports);
    std::printf("  board FIFO lost    %llu bytes (highest level seen %.1f MiB of %.0f MiB; %.1f MiB left in it at"
                " the stop)\n",
                static_cast<unsigned long long>(stats.lost), static_cast<double>(b.fifo_peak) / 1048576.0,
                static_cast<double>(tamrel::sim::CaptureSource::default_fifo_capacity) / 1048576.0,
                static_cast<double>(stats.waiting + stats.discarded) / 1048576.0);
    std::printf("  block queue        highest level seen %zu of %zu blocks; %zu queued at the stop request (a stop"
                " does not write them)\n",
                b.queue_peak, b.parts().engine.queue().capacity(), queued_at_stop);
    if (counter.read) {
        std::printf("  counter gaps       %llu (%llu samples missing; %llu samples checked, the first %u)\n",
                    static_cast<unsigned long long>(counter.gaps), static_cast<unsigned long long>(counter.missing),
                    static_cast<unsigned long long>(counter.samples), counter.first);
    } else {
        std::printf("  counter gaps       the sample file could not be read\n");
    }
    std::printf("  gain lines         %d (samples on disk make %llu whole seconds)\n", lines,
                static_cast<unsigned long long>(whole_seconds));
    const bool lost = b.queue_full != 0 || stats.lost != 0 || !counter.read || counter.gaps != 0 ||
                      counter.tail_bytes != 0 || lines < 0 || static_cast<std::uint64_t>(lines) != whole_seconds;
    std::printf("  %s\n", lost ? "BLOCKS LOST" : "no block lost");
    return !lost && copies_ok ? 0 : 1;
}

// Removes what the run made: the whole folder when the run created it, else the files and the
// folders (when empty) it made there.
void clean_up(const fs::path& dir, bool dir_was_there, const Paths& p) {
    std::error_code ec;
    if (!dir_was_there) {
        fs::remove_all(dir, ec);
        return;
    }
    for (const fs::path& file : p.recording) fs::remove(file, ec);
    remove_copy(p.source_project);
    remove_copy(p.cp_folder / p.source_project.filename());
    remove_copy(p.root / "E" / "TamrelData" / "Record" / p.source_project.filename());
    const fs::path root = dir / "drives";
    // Empty folders only: anything else there is not this run's.
    for (const char* drive : {"C", "D", "E"}) {
        fs::remove(root / drive / "TamrelData" / "Record", ec);
        fs::remove(root / drive / "TamrelData", ec);
        fs::remove(root / drive, ec);
    }
    fs::remove(root, ec);
    fs::remove(dir / "cp-copy", ec);
}

}  // namespace

int main(int argc, char** argv) {
    bench::PathOptions o("/var/tmp/bench-copy", 2048, 920);
    o.seconds = 20;
    CopyOptions c;
    std::vector<char*> rest;
    if (!take_copy_options(argc, argv, c, rest)) {
        std::fprintf(stderr,
                     "usage: bench_copy_path [--dir DIR] [--mib N] [--paced sim1|sim2] [--seconds N] "
                     "[--port-offset N]\n       [--rounds N] [--keep]\n");
        return 2;
    }
    if (!bench::parse_path_options(static_cast<int>(rest.size()), rest.data(), "bench_copy_path",
                                   bench::FileSeconds::refused, o)) {
        std::fprintf(stderr, "       [--rounds N] [--keep]\n");
        return 2;
    }
    const bool dir_was_there = fs::exists(o.dir);
    const std::optional<fs::path> root = bench::set_up_drives_and_ports(o);
    if (!root) return 1;
    Paths p;
    p.root = *root;
    const fs::path record_folder = *root / "D" / "TamrelData" / "Record";
    p.source_sample = record_folder / (std::string(kTitle) + ".iqw");
    p.source_project = record_folder / (std::string(kTitle) + ".wpj");
    p.cp_folder = fs::absolute(o.dir) / "cp-copy";
    fs::create_directories(record_folder);
    fs::create_directories(p.cp_folder);

    struct statfs kind {};
    if (::statfs(p.root.c_str(), &kind) == 0 && kind.f_type == 0x01021994) {  // TMPFS_MAGIC
        std::printf("note: %s is on tmpfs, not a disk\n", p.root.c_str());
    }
    // Room: the source, one worker copy and one cp copy at a time, and the recording.
    const unsigned rate = o.paced == "sim1" ? 30'000'000U : 70'000'000U;
    const std::uint64_t needed = 3 * o.mib * bench::kBlock + std::uint64_t{rate} * 4 * (static_cast<std::uint64_t>(o.seconds) + 2);
    struct statvfs space {};
    if (::statvfs(p.root.c_str(), &space) == 0 &&
        static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize < needed + (std::uint64_t{1} << 30)) {
        std::fprintf(stderr, "%s has too little room: about %llu MiB needed and 1 GiB to spare\n", p.root.c_str(),
                     static_cast<unsigned long long>(needed >> 20));
        clean_up(o.dir, dir_was_there, p);
        return 1;
    }

    int result = 1;
    if (const std::optional<double> written = write_source(record_folder, o.mib * bench::kBlock)) {
        std::printf("source written and synced in %.3f s (%.1f MB/s, buffered writes)\n", *written,
                    mb_s(o.mib * bench::kBlock, *written));
        Bench b;
        if (b.open(o.paced == "sim1" ? tamrel::api::DeviceKind::first_generation
                                     : tamrel::api::DeviceKind::second_generation)) {
            if (const std::optional<double> alone = copy_rate(o, c, b, p)) {
                result = record_while_copying(o, b, p, *alone);
            }
        }
        if (b.session) b.session->TerminateAllThread();
    }
    if (c.keep) {
        std::printf("files kept in %s\n", fs::absolute(o.dir).c_str());
    } else {
        clean_up(o.dir, dir_was_there, p);
    }
    return result;
}
