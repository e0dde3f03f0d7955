// Black-box recorder benchmark.
//
//   unpaced (default): the second generation at a record IQ rate of 70 MS/s, the simulated
//     board delivering a counter (sample n is the 32-bit value n) as fast as it is read. Three
//     recordings of --mib MiB each (the board makes one block more, the first block after a
//     start being dropped by design), all timed from the first block the board delivers:
//       - a plain recording (t2record), to its stop, which closes and syncs its file;
//       - a black-box recording (t2bbrrecord) into ring files of --file-seconds seconds, so the
//         sink switches files on the way; the ring is made to hold every block by a declared
//         free space on D (D/.capacity). Timed to its stop, and to its stop with every ring file
//         synced: the stop syncs only the file being recorded, while the plain recording's stop
//         leaves its whole file on the disk, so the synced figure is the like-for-like one;
//       - the plain recording again.
//     Prints the rates in MB/s and the black box's ratio to the mean of the two plain ones (a
//     virtual disk's speed drifts with what was written just before; the target is at least
//     95 %). Checks that both plain files hold every block and that the ring files hold every
//     sample: whole files of --file-seconds seconds, the counter continuous from the first
//     recorded sample (262144) across them, and the rest in the last file; that the ring has the
//     size the declared free space gives; and that nothing was lost. Exit code 0 when those
//     checks held; the ratio is reported against its target, not made an exit condition.
//   --paced sim1|sim2: the generation's top rate (first generation 24 MHz = 30 MS/s, second
//     generation 70 MS/s) in real time, counter content, ring files of --file-seconds seconds,
//     keep count 3, the least whole GiB of declared free space that makes a ring of at least 7
//     files (7 or 8; two events keep 6 of them). Records for --seconds,
//     marking an event at a third and at two thirds of the time (in the file being recorded, at
//     its current byte), then stops. Prints the blocks moved and lost (the board FIFO's loss, the
//     queue-full reports 6922 the remote host heard, the run's ledger), the file switches (63/158
//     notices) and the events saved (63/159 notices, the ring), then checks, each PASS or FAIL:
//       - nothing was lost;
//       - the ring has the size the declared free space gives;
//       - the switches and the byte count of the last file account for every block moved;
//       - every ring file holds a continuous counter (32-bit wrap allowed), every completed one
//         exactly --file-seconds x rate x 4 bytes (only the file being recorded at the stop may
//         be shorter), and no completed file is empty;
//       - both events were accepted and saved, and for each saved set: its event file lists its
//         files, the files follow one another in the counter (last sample of one + 1 = first of
//         the next), and the set plays back byte for byte (opened with t2playfile or playfileex,
//         the play sink unpaced, played until the sink received at least the set, and the sink's
//         hash compared with the hash of the set's files joined, cycled for exactly what it
//         received).
//     Exit code 0 only when every check held.
//
// The ring files are read back in large chunks (gigabytes at the top rates: 7 files of 1.4 GB at
// 70 MS/s and 5 s). Disk use: unpaced one recording of --mib MiB at a time (each is removed
// before the next); paced the ring, 9.8 GB at 70 MS/s and 5 s.
//
// Options: --dir DIR (default ./bench-black-box, on the disk to be measured), --mib N (2048),
// --paced sim1|sim2, --seconds N (300), --file-seconds N (5), --port-offset N (940). The drives
// folder made under DIR is removed afterwards.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/listened_session.hpp"
#include "bench/recording_checks.hpp"
#include "bench/support.hpp"
#include "comlib/blackbox/black_box.hpp"
#include "comlib/core/packet.hpp"
#include "comlib/session/loss_counts.hpp"
#include "comlib/session/session_parts.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"
#include "platform/text/utf.hpp"
#include "tamrelapi/sim/control.hpp"
#include "tests/support/text_lines.hpp"

namespace {

using bench::Clock;
using bench::CounterScan;
using bench::kBlock;
using bench::kGiB;
using bench::kReadSamples;
using bench::kSecondFirstSample;
using bench::posix;
using bench::scan_counter;
using bench::seconds_since;
using bench::size_of;
using bench::verdict;
namespace control = tamrel::sim::control;
namespace fs = std::filesystem;

constexpr int kKeep = 3;                  // ring files kept around an event
constexpr std::int64_t kPacedRingFiles = 7;
constexpr std::int64_t kMaxRingFiles = 10'000;
constexpr std::int64_t kReservedGiB = 2;  // what the ring leaves free on the drive
constexpr int kTriggerMask = 6;
const std::u16string kRecordFolder = u"D:\\TamrelData\\Record\\";

std::string ring_name(int index, const char* extension) {
    char name[64];
    std::snprintf(name, sizeof name, "bbr_record_%04d.%s", index, extension);
    return name;
}

std::string event_name(int number) {
    char name[64];
    std::snprintf(name, sizeof name, "bbr_event_%04d.bbr", number);
    return name;
}

// The ring's size for `free_gib` GiB free, as the recorder computes it: the free space less
// 2 GiB, in MiB, over one ring file's MiB, truncated, at most 10,000.
std::int64_t ring_files_for(std::int64_t free_gib, unsigned file_seconds, double bytes_per_second) {
    const double file_mib = static_cast<double>(file_seconds) * bytes_per_second / 1024.0 / 1024.0;
    const double files = static_cast<double>((free_gib - kReservedGiB) * 1024) / file_mib;
    if (files <= 0.0) return 0;
    return files >= static_cast<double>(kMaxRingFiles) ? kMaxRingFiles : static_cast<std::int64_t>(files);
}

// The least whole GiB of free space that gives a ring of at least `files` files.
std::int64_t free_gib_for(std::int64_t files, unsigned file_seconds, double bytes_per_second) {
    std::int64_t gib = kReservedGiB + 1;
    while (ring_files_for(gib, file_seconds, bytes_per_second) < files) ++gib;
    return gib;
}

// Declares `free_gib` GiB free on drive D (of that plus 100 GiB).
bool declare_free_space(const fs::path& drives_root, std::int64_t free_gib) {
    const auto free = static_cast<std::uint64_t>(free_gib) * kGiB;
    return bench::declare_capacity(drives_root, free + 100 * kGiB, free);
}

// Removes the ring and event files (bbr_*) from the record folder.
void remove_black_box_files(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().starts_with("bbr_")) fs::remove(entry.path(), ec);
    }
}

// The remote host keeps the ring-file notices (63/158) and the event-saved notices (63/159) with
// their payloads.
struct Bench : bench::ListenedSession {
    bool open(tamrel::api::DeviceKind kind) {
        host.keep(TM_CMD_BBR_STATUS, TM_RW_BBR_FILE);
        host.keep(TM_CMD_BBR_STATUS, TM_RW_BBR_EVENT_SAVED);
        return ListenedSession::open(kind);
    }
    comlib::BlackBox& box() { return parts().black_box; }
    std::uint64_t file_notices() const { return host.count(TM_CMD_BBR_STATUS, TM_RW_BBR_FILE); }
    std::vector<std::vector<std::int32_t>> events_saved() const {
        std::vector<std::vector<std::int32_t>> saved;
        for (const auto& payload : host.payloads(TM_CMD_BBR_STATUS, TM_RW_BBR_EVENT_SAVED)) {
            saved.push_back(bench::int32_fields(payload));
        }
        return saved;
    }
};

// ---------------------------------------------------------------------------------------------
// Unpaced: the black box against the plain recording.

struct Timed {
    bool completed = false;
    double to_stop_s = 0.0;
    double synced_s = 0.0;  // the black box: to its stop with every ring file synced
    std::uint64_t lost = 0;
};

// Starts with `start`, runs `started` (when given), waits for the board's `board_bytes` to be
// delivered and written, stops with `stop` (answered by `stopped`), the clock running from the
// first delivered block.
Timed timed_run(Bench& b, const std::u16string& start, TmMode_e mode, const std::u16string& stop,
                const std::u16string& stopped, std::uint64_t board_bytes,
                const std::function<void()>& started = {}) {
    Timed t;
    control::set_capture_run_limit(board_bytes);
    if (!b.to_mode(start, mode, std::chrono::seconds(60))) {
        std::fprintf(stderr, "%s did not start\n", platform::to_utf8(start).c_str());
        return t;
    }
    if (started) started();
    if (!bench::wait_until([] { return control::capture_stats().delivered > 0; }, std::chrono::seconds(60))) {
        std::fprintf(stderr, "the board delivered nothing\n");
        return t;
    }
    const auto clock = Clock::now();
    if (!bench::wait_until(
            [&] { return control::capture_stats().delivered == board_bytes && b.parts().engine.queue().size() == 0; },
            std::chrono::seconds(3600))) {
        std::fprintf(stderr, "the recording did not complete\n");
        return t;
    }
    if (!b.command(stop, stopped)) {
        std::fprintf(stderr, "%s was not answered\n", platform::to_utf8(stop).c_str());
        return t;
    }
    t.to_stop_s = seconds_since(clock);
    t.synced_s = t.to_stop_s;
    t.lost = control::capture_stats().lost;
    t.completed = true;
    return t;
}

struct PlainResult {
    double mb_s = 0.0;
    bool whole = false;  // the file holds every block
    std::uint64_t size = 0;
    std::uint64_t lost = 0;
};

PlainResult plain_recording(Bench& b, std::uint64_t mib) {
    PlainResult r;
    // The stop names the next recording: the paths are taken while this one runs.
    std::string sample;
    std::string project;
    const Timed t = timed_run(b, u"t2record 1", TM_MODE_RECORD, u"t2record 0", u"Tm2RecordStop", (mib + 1) * kBlock, [&] {
        sample = posix(b.parts().drives.capture_file_path());
        project = posix(b.parts().drives.capture_project_path());
    });
    r.size = size_of(sample);
    r.whole = t.completed && r.size == mib * kBlock;
    r.lost = t.lost;
    if (t.completed) r.mb_s = static_cast<double>(mib * kBlock) / 1e6 / t.to_stop_s;
    std::error_code ec;
    fs::remove(sample, ec);
    fs::remove(project, ec);
    return r;
}

int unpaced(const bench::PathOptions& o, const fs::path& drives_root, Bench& b) {
    constexpr unsigned kRate = 70'000'000;
    const double per_second = 4.0 * kRate;
    const std::uint64_t file_bytes = std::uint64_t{o.file_seconds} * 4 * kRate;
    const std::uint64_t total = o.mib * kBlock;
    const std::uint64_t board_bytes = total + kBlock;
    if (!b.command(u"t2recordiqrate 70000000", u"Capture BW:56000000 Hz") ||
        !b.command(u"bbrset " + platform::from_utf8(std::to_string(o.file_seconds)) + u" 3", u"bbrset[Keep Cnt:3]")) {
        std::fprintf(stderr, "could not set the rate or the black box\n");
        return 1;
    }
    control::set_capture_content(tamrel::sim::CaptureContent::counter);
    if (!control::set_capture_pacing(tamrel::api::CapturePacing{true, 1.0}).ok()) return 1;
    // The ring holds every block without wrapping: the files written, the one a switch at the
    // very end opens, and one more; at least keep count + 1, or the ring is refused.
    const std::int64_t needed = std::max<std::int64_t>(static_cast<std::int64_t>(total / file_bytes) + 2, kKeep + 1);
    const std::int64_t free_gib = free_gib_for(needed, o.file_seconds, per_second);
    const std::int64_t ring_expected = ring_files_for(free_gib, o.file_seconds, per_second);
    if (!declare_free_space(drives_root, free_gib)) {
        std::fprintf(stderr, "cannot declare the free space of D\n");
        return 1;
    }
    const std::string folder = posix(kRecordFolder);
    fs::create_directories(folder);

    const PlainResult before = plain_recording(b, o.mib);

    b.host.clear();
    Timed box = timed_run(b, u"t2bbrrecord 1", TM_MODE_BBR_RECORD, u"t2bbrrecord 0", u"Tm2BlackBoxPreviewStop",
                          board_bytes);
    const std::int64_t ring_size = b.box().ring().size();
    const std::int32_t current = b.box().current_file();
    const std::uint64_t last_bytes = b.box().byte_count();
    if (box.completed) {
        // The stop synced the file being recorded; the completed files are synced now.
        const auto clock = Clock::now();
        bool synced = true;
        for (std::int32_t i = 0; i <= current; ++i) synced = bench::sync_file(folder + "/" + ring_name(i, "iqw")) && synced;
        box.synced_s = box.to_stop_s + seconds_since(clock);
        if (!synced) std::fprintf(stderr, "a ring file could not be synced\n");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last notices over loopback
    const std::uint64_t switches = b.file_notices() > 0 ? b.file_notices() - 1 : 0;
    const std::uint64_t queue_full = b.host.queue_full();

    // Every sample in its place: whole files, the counter running on from file to file.
    std::vector<std::uint32_t> buffer(kReadSamples);
    bool ring_whole = box.completed && current >= 0 && static_cast<std::uint64_t>(current) == total / file_bytes &&
                      last_bytes == total % file_bytes && switches == static_cast<std::uint64_t>(current);
    std::uint32_t next = kSecondFirstSample;
    for (std::int32_t i = 0; ring_whole && i <= current; ++i) {
        const CounterScan scan = scan_counter(folder + "/" + ring_name(i, "iqw"), buffer);
        const std::uint64_t expected = i < current ? file_bytes : last_bytes;
        if (scan.bytes != expected || !scan.continuous() || (scan.bytes > 0 && scan.first != next)) {
            std::printf("  ring file %d: %llu bytes (expected %llu), first sample %u (expected %u), counter %s\n", i,
                        static_cast<unsigned long long>(scan.bytes), static_cast<unsigned long long>(expected),
                        scan.first, next, scan.continuous() ? "continuous" : "broken");
            ring_whole = false;
        }
        next = scan.last + 1;
    }
    remove_black_box_files(folder);

    const PlainResult after = plain_recording(b, o.mib);

    const double box_stop_mb_s = box.completed ? static_cast<double>(total) / 1e6 / box.to_stop_s : 0.0;
    const double box_synced_mb_s = box.completed ? static_cast<double>(total) / 1e6 / box.synced_s : 0.0;
    const double plain_mean = (before.mb_s + after.mb_s) / 2.0;
    const double ratio_synced = plain_mean > 0 ? 100.0 * box_synced_mb_s / plain_mean : 0.0;
    const double ratio_stop = plain_mean > 0 ? 100.0 * box_stop_mb_s / plain_mean : 0.0;
    std::printf("black box path: %llu MiB at %u samples/s into %s\n", static_cast<unsigned long long>(o.mib), kRate,
                folder.c_str());
    std::printf("  ring files of %u s (%llu bytes), ring of %lld files (D declares %lld GiB free), %llu file switch%s\n",
                o.file_seconds, static_cast<unsigned long long>(file_bytes), static_cast<long long>(ring_size),
                static_cast<long long>(free_gib), static_cast<unsigned long long>(switches), switches == 1 ? "" : "es");
    if (switches == 0) std::printf("  (no file switch: choose fewer --file-seconds or more --mib)\n");
    std::printf("  plain recording before      %8.1f MB/s\n", before.mb_s);
    std::printf("  black box, to its stop      %8.1f MB/s\n", box_stop_mb_s);
    std::printf("  black box, ring files synced%8.1f MB/s\n", box_synced_mb_s);
    std::printf("  plain recording after       %8.1f MB/s\n", after.mb_s);
    std::printf("  ratio to the plain mean     %8.1f %% synced, %.1f %% to the stop (target: at least 95 %% synced: %s)\n",
                ratio_synced, ratio_stop, ratio_synced >= 95.0 ? "met" : "not met");
    const bool plain_ok = before.whole && after.whole;
    const bool sized = ring_size == ring_expected;
    // Unpaced, the source waits for the reads: a full queue (6922) says the disk set the pace,
    // not that anything was lost; the board FIFO's loss is what counts.
    const bool nothing_lost = before.lost == 0 && after.lost == 0 && box.lost == 0;
    std::printf("  %s  both plain recordings hold every block (%llu and %llu bytes of %llu)\n", verdict(plain_ok),
                static_cast<unsigned long long>(before.size), static_cast<unsigned long long>(after.size),
                static_cast<unsigned long long>(total));
    std::printf("  %s  the ring is sized from the free space (%lld files, %lld expected)\n", verdict(sized),
                static_cast<long long>(ring_size), static_cast<long long>(ring_expected));
    std::printf("  %s  the ring files hold every sample (%d whole, %llu bytes in the last; counter from %u on)\n",
                verdict(ring_whole), current, static_cast<unsigned long long>(last_bytes), kSecondFirstSample);
    std::printf("  %s  nothing lost (board FIFO %llu, %llu and %llu bytes; %llu queue-full reports)\n",
                verdict(nothing_lost), static_cast<unsigned long long>(before.lost),
                static_cast<unsigned long long>(box.lost), static_cast<unsigned long long>(after.lost),
                static_cast<unsigned long long>(queue_full));
    return plain_ok && sized && ring_whole && nothing_lost ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Paced: a long black-box recording with two events, then every ring file and both sets checked.

struct Mark {
    std::int32_t file = -1;
    std::uint64_t byte = 0;
    bool accepted = false;
};

// Marks an event in the file being recorded, at its current byte.
Mark mark_event(Bench& b) {
    Mark m;
    m.file = b.box().current_file();
    m.byte = b.box().byte_count();
    const std::string where = std::to_string(m.file) + " " + std::to_string(m.byte);
    const std::u16string ok = platform::from_utf8("bbrevent Ok (Idx:" + std::to_string(m.file) + ", Position:" +
                                                  std::to_string(m.byte) + ", Type:" + std::to_string(kTriggerMask) + ")");
    m.accepted = b.answer(platform::from_utf8("bbrevent " + where + " " + std::to_string(kTriggerMask)),
                          {ok, u"bbrevent Fail"}, std::chrono::seconds(30)) == 0;
    return m;
}

// Plays saved set `number` (files `paths`, `set_bytes` long) unpaced until the sink received at
// least the set, and compares what it received with the set joined and cycled.
bool plays_byte_for_byte(Bench& b, bool second, int number, const std::vector<std::string>& paths,
                         std::uint64_t set_bytes, std::vector<std::uint32_t>& buffer, std::uint64_t& received,
                         double& play_s) {
    return bench::plays_byte_for_byte(b, second, kRecordFolder + platform::from_utf8(event_name(number)), paths,
                                      set_bytes, buffer, received, play_s);
}

int paced(const bench::PathOptions& o, const fs::path& drives_root, Bench& b, bool second) {
    const unsigned rate = second ? 70'000'000U : 30'000'000U;
    const double per_second = 4.0 * rate;
    const std::uint64_t file_bytes = std::uint64_t{o.file_seconds} * 4 * rate;
    if (second ? !b.command(u"t2recordiqrate 70000000", u"Capture BW:56000000 Hz")
               : !b.command(u"capturebw 1", u"Capture BW:24MHz")) {
        std::fprintf(stderr, "could not set the rate\n");
        return 1;
    }
    if (!b.command(u"bbrset " + platform::from_utf8(std::to_string(o.file_seconds)) + u" 3", u"bbrset[Keep Cnt:3]")) {
        std::fprintf(stderr, "could not set the black box\n");
        return 1;
    }
    control::set_capture_content(tamrel::sim::CaptureContent::counter);
    control::set_capture_run_limit(std::nullopt);
    if (!control::set_capture_pacing(tamrel::api::CapturePacing{false, 1.0}).ok()) return 1;
    const std::int64_t free_gib = free_gib_for(kPacedRingFiles, o.file_seconds, per_second);
    const std::int64_t ring_expected = ring_files_for(free_gib, o.file_seconds, per_second);
    if (!declare_free_space(drives_root, free_gib)) {
        std::fprintf(stderr, "cannot declare the free space of D\n");
        return 1;
    }
    const std::string folder = posix(kRecordFolder);
    std::printf("paced %s at %u samples/s for %d s: ring files of %u s (%llu bytes), D declares %lld GiB free\n",
                second ? "sim2" : "sim1", rate, o.seconds, o.file_seconds, static_cast<unsigned long long>(file_bytes),
                static_cast<long long>(free_gib));
    std::fflush(stdout);

    b.host.clear();
    if (!b.to_mode(second ? u"t2bbrrecord 1" : u"bbrrecord 1", TM_MODE_BBR_RECORD, std::chrono::seconds(60))) {
        std::fprintf(stderr, "the black box did not start\n");
        return 1;
    }
    const auto started = Clock::now();
    const std::int64_t ring_size = b.box().ring().size();
    std::printf("  ring of %lld files (%lld expected), %.1f GB on the disk when full\n", static_cast<long long>(ring_size),
                static_cast<long long>(ring_expected), static_cast<double>(ring_size) * static_cast<double>(file_bytes) / 1e9);
    std::fflush(stdout);
    std::vector<Mark> marks;
    for (int third = 1; third <= 2; ++third) {
        std::this_thread::sleep_until(started + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(o.seconds * third / 3.0)));
        marks.push_back(mark_event(b));
        std::printf("  %5.1f s: event in ring file %d at byte %llu: %s\n", seconds_since(started), marks.back().file,
                    static_cast<unsigned long long>(marks.back().byte), marks.back().accepted ? "accepted" : "refused");
        std::fflush(stdout);
    }
    std::this_thread::sleep_until(started + std::chrono::seconds(o.seconds));
    const bool stopped = b.to_mode(second ? u"t2bbrrecord 0" : u"bbrrecord 0", TM_MODE_INIT, std::chrono::seconds(120));
    const double recorded_s = seconds_since(started);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last notices over loopback

    const tamrel::sim::CaptureStats stats = control::capture_stats();
    const comlib::RunLosses ledger = comlib::last_ended_run(*b.session);
    const std::int32_t current = b.box().current_file();
    const std::uint64_t last_bytes = b.box().byte_count();
    const std::int32_t events_saved = b.box().ring().events_saved();
    const std::uint64_t notices = b.file_notices();
    const std::uint64_t switches = notices > 0 ? notices - 1 : 0;
    const std::uint64_t queue_full = b.host.queue_full();
    const auto saved_notices = b.events_saved();
    const std::uint64_t moved_bytes = ledger.blocks * kBlock;

    std::printf("  recorded %.1f s (wall)%s\n", recorded_s, stopped ? "" : "; the stop did not complete");
    std::printf("  blocks moved        %llu (%llu bytes); the board delivered %llu bytes\n",
                static_cast<unsigned long long>(ledger.blocks), static_cast<unsigned long long>(moved_bytes),
                static_cast<unsigned long long>(stats.delivered));
    std::printf("  board FIFO lost     %llu bytes\n", static_cast<unsigned long long>(stats.lost));
    std::printf("  queue-full reports  %llu (6922); other error reports %llu\n", static_cast<unsigned long long>(queue_full),
                static_cast<unsigned long long>(b.host.other_reports()));
    std::printf("  run ledger          run %u%s: %llu FIFO overflows, %llu queue-full blocks, %llu blocks moved\n",
                ledger.run, ledger.kind == TM_RUN_RECORD ? "" : " (not a recording)",
                static_cast<unsigned long long>(ledger.fifo_overflows),
                static_cast<unsigned long long>(ledger.queue_full_blocks), static_cast<unsigned long long>(ledger.blocks));
    std::printf("  file switches       %llu (63/158 notices %llu); at the stop ring file %d held %llu bytes\n",
                static_cast<unsigned long long>(switches), static_cast<unsigned long long>(notices), current,
                static_cast<unsigned long long>(last_bytes));
    std::printf("  events saved        %d in the ring, %zu notices (63/159)\n", events_saved, saved_notices.size());

    bool all = stopped;
    const bool nothing_lost = stats.lost == 0 && queue_full == 0 && ledger.kind == TM_RUN_RECORD &&
                              ledger.fifo_overflows == 0 && ledger.queue_full_blocks == 0 && ledger.blocks > 0;
    std::printf("  %s  nothing lost\n", verdict(nothing_lost));
    all = all && nothing_lost;

    const bool accounting = moved_bytes / file_bytes == switches && moved_bytes % file_bytes == last_bytes;
    std::printf("  %s  the switches and the last file account for every block moved (%llu x %llu + %llu bytes)\n",
                verdict(accounting), static_cast<unsigned long long>(switches),
                static_cast<unsigned long long>(file_bytes), static_cast<unsigned long long>(last_bytes));
    all = all && accounting;

    const bool sized = ring_size == ring_expected;
    std::printf("  %s  the ring is sized from the free space (%lld files, %lld expected)\n", verdict(sized),
                static_cast<long long>(ring_size), static_cast<long long>(ring_expected));
    all = all && sized;

    // Every ring file: its size by its state, and the counter inside.
    std::vector<std::uint32_t> buffer(kReadSamples);
    std::vector<CounterScan> scans(static_cast<std::size_t>(std::max<std::int64_t>(ring_size, 0)));
    bool files_ok = true;
    int complete = 0;
    int never = 0;
    const auto scan_start = Clock::now();
    std::uint64_t scanned_bytes = 0;
    for (std::int32_t i = 0; i < ring_size; ++i) {
        CounterScan& scan = scans[static_cast<std::size_t>(i)];
        scan = scan_counter(folder + "/" + ring_name(i, "iqw"), buffer);
        scanned_bytes += scan.bytes;
        const std::optional<TmBlackBoxFileType_e> state = b.box().ring().state(i);
        bool ok = scan.read && scan.continuous();
        const char* expected = "";
        if (i == current) {
            ok = ok && scan.bytes == last_bytes;
            expected = "the file being recorded at the stop";
        } else if (scan.bytes == 0 && state == TM_BBR_FILE_FREE) {
            ++never;
            continue;  // never recorded
        } else {
            ok = ok && scan.bytes == file_bytes;
            expected = "complete";
            ++complete;
        }
        if (!ok) {
            std::printf("    ring file %d (%s, state %d): %llu bytes, counter %s at sample %llu\n", i, expected,
                        state ? static_cast<int>(*state) : -1, static_cast<unsigned long long>(scan.bytes),
                        scan.continuous() ? "continuous" : "broken", static_cast<unsigned long long>(scan.run));
            files_ok = false;
        }
    }
    const double scan_s = seconds_since(scan_start);
    std::printf("  %s  ring files: %d complete of %llu bytes, the last %llu bytes, %d never recorded; counters "
                "continuous (%.1f GB read in %.1f s)\n",
                verdict(files_ok), complete, static_cast<unsigned long long>(file_bytes),
                static_cast<unsigned long long>(last_bytes), never, static_cast<double>(scanned_bytes) / 1e9, scan_s);
    all = all && files_ok;

    const bool both_saved = marks.size() == 2 && marks[0].accepted && marks[1].accepted && events_saved == 2 &&
                            saved_notices.size() == 2;
    std::printf("  %s  both events accepted and saved\n", verdict(both_saved));
    all = all && both_saved;

    for (std::int32_t n = 0; n < events_saved; ++n) {
        const std::optional<comlib::SavedGroup> group = b.box().ring().saved(n);
        if (!group) {
            all = false;
            continue;
        }
        std::string members;
        for (const std::int32_t f : group->files) members += (members.empty() ? "" : ", ") + std::to_string(f);
        std::printf("  event %d: ring file %d byte %lld, set of files %s\n", n, group->mark.file_index,
                    static_cast<long long>(group->mark.position), members.c_str());
        // The event file lists the set, oldest first, after its first line naming the event.
        const std::vector<std::u16string> lines = tamrel::test::read_text_lines(folder + "/" + event_name(n));
        bool listed = lines.size() == group->files.size() + 1 &&
                      lines[0].starts_with(platform::from_utf8(
                          "$Ver,1,Total," + std::to_string(kKeep) + ",Event," + ring_name(group->mark.file_index, "wpj") +
                          ",Position," + std::to_string(group->mark.position) + ",Mask,TRIGGER,"));
        for (std::size_t i = 0; listed && i < group->files.size(); ++i) {
            listed = lines[i + 1] == platform::from_utf8("$File," + ring_name(group->files[i], "wpj") + ",");
        }
        const bool marked = n < static_cast<std::int32_t>(marks.size()) && group->mark.file_index == marks[static_cast<std::size_t>(n)].file &&
                            static_cast<std::uint64_t>(group->mark.position) == marks[static_cast<std::size_t>(n)].byte &&
                            std::find(group->files.begin(), group->files.end(), group->mark.file_index) != group->files.end();
        std::printf("  %s  event %d: its event file lists its %zu files and the event is where it was marked\n",
                    verdict(listed && marked), n, group->files.size());
        all = all && listed && marked;

        // The set's files follow one another in the counter.
        bool consecutive = static_cast<int>(group->files.size()) == kKeep;
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < group->files.size(); ++i) {
            const std::int32_t f = group->files[i];
            paths.push_back(folder + "/" + ring_name(f, "iqw"));
            if (f < 0 || f >= ring_size) {
                consecutive = false;
                continue;
            }
            const CounterScan& scan = scans[static_cast<std::size_t>(f)];
            consecutive = consecutive && scan.continuous() && scan.bytes == file_bytes;
            if (i > 0 && group->files[i - 1] >= 0 && group->files[i - 1] < ring_size) {
                const CounterScan& before = scans[static_cast<std::size_t>(group->files[i - 1])];
                if (before.last + 1 != scan.first) {
                    std::printf("    ring file %d ends at sample %u, ring file %d begins at %u\n", group->files[i - 1],
                                before.last, f, scan.first);
                    consecutive = false;
                }
            }
        }
        std::printf("  %s  event %d: its files are whole and consecutive in the counter\n", verdict(consecutive), n);
        all = all && consecutive;

        const std::uint64_t set_bytes = file_bytes * group->files.size();
        std::uint64_t received = 0;
        double play_s = 0.0;
        const bool played = plays_byte_for_byte(b, second, n, paths, set_bytes, buffer, received, play_s);
        std::printf("  %s  event %d: the set plays back byte for byte (%llu bytes received for a set of %llu, "
                    "%.1f s)\n",
                    verdict(played), n, static_cast<unsigned long long>(received),
                    static_cast<unsigned long long>(set_bytes), play_s);
        all = all && played;
        std::fflush(stdout);
    }
    remove_black_box_files(folder);
    std::printf("  %s\n", all ? "PASS" : "FAIL");
    return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PathOptions o("bench-black-box", 2048, 940);
    o.seconds = 300;
    o.file_seconds = 5;
    if (!bench::parse_path_options(argc, argv, "bench_black_box", bench::FileSeconds::taken, o)) return 2;
    const std::optional<fs::path> root = bench::set_up_drives_and_ports(o);
    if (!root) return 1;
    const bool second = o.paced.empty() || o.paced == "sim2";
    int result = 1;
    {
        Bench b;
        if (b.open(second ? tamrel::api::DeviceKind::second_generation : tamrel::api::DeviceKind::first_generation)) {
            result = o.paced.empty() ? unpaced(o, *root, b) : paced(o, *root, b, second);
        }
        if (b.session) b.session->TerminateAllThread();
        b.host.stop();
    }
    std::error_code ec;
    fs::remove_all(*root, ec);
    if (ec) std::fprintf(stderr, "could not remove %s: %s\n", root->c_str(), ec.message().c_str());
    return result;
}
