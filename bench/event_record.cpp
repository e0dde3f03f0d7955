// Event recorder benchmark: the second generation at a record IQ rate of --rate samples/s
// (70 MS/s, 280 MB/s), paced in real time by the simulated board delivering a counter (sample n
// is the 32-bit value n), recorded by the event recorder for --seconds into recordings of
// --file-seconds seconds, three kept per event ("evtconfig 5 3"). Drive D declares a capacity
// whose usable bytes (the free space less the 2 GiB the recorder leaves) are two events and
// seven recordings, so the event budget holds two events and the ring seven recordings, the one
// being written included (18.2 GB on the disk at 70 MS/s and 5 s). After "evtready" and
// "evtrecord 1" it generates an event ("evtgen bench N") every --event-every seconds, and stops
// with "evtrecord 0" after --seconds. Meanwhile a watcher thread sums the sample files of
// RecordForever and RecordEvent every 200 ms, reads each event file that appears in RecordEvent
// (its members, for when the event is dropped later) and samples the block queue's depth every
// 10 ms. Prints the blocks moved and lost (the board FIFO's loss, the queue-full reports 6922 the
// remote host heard, the run's ledger), the recordings named (131/180 notices), the largest
// folder sums against the budgets, the events generated and saved (131/178, 131/179 notices),
// the longest file switch the pop thread made (closing, accounting, deleting ring recordings,
// moving an event's files and opening the next, all while the block queue absorbs the board)
// and the deepest block queue sampled (the engine keeps no high-water mark of its own). Then
// checks, each PASS or FAIL:
//   - nothing was lost;
//   - the budgets are those the declared capacity gives (the ready reply 129/2 and the recorder);
//   - the blocks moved are the recordings completed, each --file-seconds x rate x 4 bytes, and
//     the last one, ended by the stop;
//   - every recording on the disk, in RecordForever and in RecordEvent, is one the recorder
//     named, has its project file, is exactly --file-seconds x rate x 4 bytes (only the last,
//     ended by the stop, may be shorter) and holds a continuous counter that starts where its
//     place in the run puts it (262,144 + n x samples per recording, 32-bit), so consecutive
//     recordings join without a gap;
//   - RecordForever never held more sample bytes than the ring budget;
//   - every event generated was accepted and saved, under the name it was generated with (a
//     refusal counts against this only when no event was pending, the one reason to refuse);
//   - RecordEvent never held more sample bytes than the event budget; at the end it holds the
//     newest events the budget has room for, each listing its members (save count of them,
//     consecutive recordings, fewer only for one the stop ended) and its text, nothing else, and
//     nothing of the dropped events or their members is left in either folder;
//   - every event kept the recording being written when it was taken (by the 131/180 notices
//     heard just before the evtgen and 200 ms after its answer), half the save count before it
//     (those no earlier event kept) and the rest after it;
//   - every event still on the disk plays back byte for byte (opened with t2playfile, the play
//     sink unpaced, played until the sink received at least the set, and the sink's hash
//     compared with the hash of its members joined, cycled for exactly what it received).
// Exit code 0 only when every check held.
//
// Every recording left on the disk is read back in large chunks (some 18 GB at 70 MS/s and 5 s).
// The run refuses to start where the disk has less free than the two budgets and 2 GiB.
//
// Options: --dir DIR (default ./bench-event-record, on the disk to be measured), --seconds N
// (300), --file-seconds N (5), --event-every N (30), --rate R (70000000), --port-offset N (950).
// The drives folder made under DIR is removed afterwards.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "bench/listened_session.hpp"
#include "bench/recording_checks.hpp"
#include "bench/support.hpp"
#include "comlib/core/packet.hpp"
#include "comlib/events/event_recorder.hpp"
#include "comlib/events/event_types.hpp"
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
using bench::seconds_since;
using bench::verdict;
namespace control = tamrel::sim::control;
namespace fs = std::filesystem;

constexpr unsigned kSaveCount = 3;            // recordings kept per event
constexpr std::uint64_t kRingRecordings = 7;  // the ring budget, in recordings
constexpr std::uint64_t kBudgetEvents = 2;    // the event budget, in events
constexpr std::uint64_t kReserve = 2 * kGiB;  // what the recorder leaves free on the drive
const std::u16string kEventFolder = u"D:\\TamrelData\\RecordEvent\\";

struct Options {
    fs::path dir = "bench-event-record";
    int seconds = 300;
    unsigned file_seconds = 5;
    int event_every = 30;
    unsigned rate = 70'000'000;
    int port_offset = 950;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        char* end = nullptr;
        long long value = 0;
        if (a == "--dir" && has_value) {
            o.dir = argv[++i];
            continue;
        }
        if (!has_value) return false;
        value = std::strtoll(argv[++i], &end, 10);
        if (*end != '\0') return false;
        if (a == "--seconds" && value > 0 && value <= 86'400) {
            o.seconds = static_cast<int>(value);
        } else if (a == "--file-seconds" && value > 0 && value <= 3'600) {
            o.file_seconds = static_cast<unsigned>(value);
        } else if (a == "--event-every" && value > 0 && value <= 86'400) {
            o.event_every = static_cast<int>(value);
        } else if (a == "--rate" && value > 0 && value <= 4'000'000'000LL) {
            o.rate = static_cast<unsigned>(value);
        } else if (a == "--port-offset" && value >= 0 && value < 60'000) {
            o.port_offset = static_cast<int>(value);
        } else {
            return false;
        }
    }
    return true;
}

std::string with_extension(const std::string& name, const char* extension) {
    const std::size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + "." + extension;
}

// The names of the files in `folder` ending in `extension` (".iqw"), sorted.
std::vector<std::string> names_in(const std::string& folder, const std::string& extension) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == extension)
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes of the sample files in `folder`: listed first, then sized, so a file deleted or moved
// while the recorder makes room is not counted beside the one that took its place.
std::uint64_t sample_bytes(const std::string& folder) {
    std::uint64_t total = 0;
    for (const std::string& name : names_in(folder, ".iqw"))
        total += bench::size_of(folder + "/" + name);
    return total;
}

// An event file as written: line 1 "$Ver,1,Total,N,TEXT,", then "$File,NAME.wpj," per member.
struct Listing {
    bool read = false;  // the lines have that form and N members follow
    std::string text;
    std::vector<std::string> members;  // their sample files' names, in order
};

Listing read_listing(const std::string& path) {
    Listing l;
    const std::vector<std::u16string> lines = tamrel::test::read_text_lines(path);
    if (lines.empty()) return l;
    const std::string first = platform::to_utf8(lines[0]);
    const std::string head = "$Ver,1,Total,";
    if (!first.starts_with(head) || !first.ends_with(",")) return l;
    const std::size_t comma = first.find(',', head.size());
    if (comma == std::string::npos || comma == head.size()) return l;
    const int total = std::atoi(first.substr(head.size(), comma - head.size()).c_str());
    l.text = first.substr(comma + 1, first.size() - comma - 2);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string line = platform::to_utf8(lines[i]);
        if (!line.starts_with("$File,") || !line.ends_with(".wpj,")) return l;
        l.members.push_back(with_extension(line.substr(6, line.size() - 7), "iqw"));
    }
    l.read = total > 0 && static_cast<std::size_t>(total) == l.members.size();
    return l;
}

// What the watcher saw during the run.
struct Watched {
    std::uint64_t forever_peak = 0;  // the largest sum of RecordForever's sample files
    std::uint64_t event_peak = 0;
    std::uint64_t folder_samples = 0;
    std::uint64_t forever_over = 0;  // samples above the ring budget
    std::uint64_t event_over = 0;
    std::size_t queue_peak = 0;  // blocks
    std::uint64_t queue_samples = 0;
    std::map<std::string, Listing> listings;  // every event file seen in RecordEvent
};

// Samples the block queue every 10 ms and the two folders every 200 ms on a thread of its own;
// what it saw is read after stop().
class Watcher {
public:
    Watcher(std::string forever, std::string event, std::uint64_t ring_budget,
            std::uint64_t event_budget, const comlib::BlockQueue& queue)
        : forever_(std::move(forever)),
          event_(std::move(event)),
          ring_budget_(ring_budget),
          event_budget_(event_budget),
          queue_(queue) {}
    void start() {
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    Watched stop() {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        return w_;
    }

private:
    void run(const std::stop_token& stop) {
        for (unsigned tick = 0; !stop.stop_requested(); ++tick) {
            w_.queue_peak = std::max(w_.queue_peak, queue_.size());
            ++w_.queue_samples;
            if (tick % 20 == 0) sample_folders();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        sample_folders();
    }
    void sample_folders() {
        const std::uint64_t forever = sample_bytes(forever_);
        const std::uint64_t event = sample_bytes(event_);
        w_.forever_peak = std::max(w_.forever_peak, forever);
        w_.event_peak = std::max(w_.event_peak, event);
        if (forever > ring_budget_) ++w_.forever_over;
        if (event > event_budget_) ++w_.event_over;
        ++w_.folder_samples;
        for (const std::string& name : names_in(event_, ".wev")) {
            if (w_.listings.contains(name)) continue;
            Listing l = read_listing(event_ + "/" + name);
            if (l.read) w_.listings.emplace(name, std::move(l));  // else again next time
        }
    }

    std::string forever_;
    std::string event_;
    std::uint64_t ring_budget_;
    std::uint64_t event_budget_;
    const comlib::BlockQueue& queue_;
    Watched w_;
    std::jthread thread_;
};

struct Generated {
    int number = 0;
    double at_s = 0.0;
    int answer = -1;       // 0 accepted, 1 refused, -1 not answered
    bool pending = false;  // an event was pending just before
    // Recordings named (131/180 notices heard) just before the evtgen and 200 ms after its
    // answer: the recording being written when it was taken lies between.
    std::size_t named_before = 0;
    std::size_t named_after = 0;
};

// The places of the recordings an event taken while recording `k` was written keeps: up to half
// the save count before it, those not kept by an earlier event (`taken`), then it and those after
// it until the save count is reached, up to the last one named.
std::vector<std::size_t> members_for(std::size_t k, std::size_t named,
                                     const std::set<std::size_t>& taken) {
    std::vector<std::size_t> places;
    for (std::size_t n = std::min<std::size_t>(kSaveCount / 2, k); n >= 1; --n) {
        if (!taken.contains(k - n)) places.push_back(k - n);
    }
    for (std::size_t i = k; places.size() < kSaveCount && i < named; ++i) places.push_back(i);
    return places;
}

struct Bench : bench::ListenedSession {
    bool open() {
        host.keep(TM_CMD_EVTREADY, TM_RW_ACK);
        host.keep(TM_CMD_EVT_NOTICE, TM_RW_EVT_FILE_NAME);
        host.keep(TM_CMD_EVT_NOTICE, TM_RW_EVT_GENERATED);
        host.keep(TM_CMD_EVT_NOTICE, TM_RW_EVT_SAVED);
        return ListenedSession::open(tamrel::api::DeviceKind::second_generation);
    }
    comlib::EventRecorder& events() { return parts().events; }
    std::vector<std::string> texts(std::uint32_t cmd, std::uint32_t kind) const {
        std::vector<std::string> texts;
        for (const auto& payload : host.payloads(cmd, kind))
            texts.push_back(platform::to_utf8(bench::utf16_text(payload)));
        return texts;
    }
};

std::u16string u16(const std::string& text) {
    return platform::from_utf8(text);
}

unsigned long long ull(std::uint64_t v) {
    return static_cast<unsigned long long>(v);
}

int run(const Options& o, const fs::path& drives_root, Bench& b) {
    const std::uint64_t file_bytes = std::uint64_t{o.file_seconds} * o.rate * 4;
    const std::uint32_t file_samples =
        static_cast<std::uint32_t>(std::uint64_t{o.file_seconds} * o.rate);
    const std::uint64_t event_bytes = kSaveCount * file_bytes;
    // Usable bytes of two events and seven recordings: half of it holds two whole events (and
    // not three), the rest is the ring's.
    const std::uint64_t usable = kBudgetEvents * event_bytes + kRingRecordings * file_bytes;
    const std::uint64_t free = usable + kReserve;
    const std::uint64_t event_budget = usable / 2 / event_bytes * event_bytes;
    const std::uint64_t ring_budget = usable - event_budget;

    const unsigned bandwidth = static_cast<unsigned>(static_cast<double>(o.rate) * 0.8 + 0.5);
    if (!b.command(u"t2recordiqrate " + u16(std::to_string(o.rate)),
                   u16("Capture BW:" + std::to_string(bandwidth) + " Hz"))) {
        std::fprintf(stderr, "could not set the record IQ rate\n");
        return 1;
    }
    if (!b.command(
            u16("evtconfig " + std::to_string(o.file_seconds) + " " + std::to_string(kSaveCount)),
            u16("evtconfig[Keep Cnt:" + std::to_string(kSaveCount) + " ea]"))) {
        std::fprintf(stderr, "could not configure the event recorder\n");
        return 1;
    }
    control::set_capture_content(tamrel::sim::CaptureContent::counter);
    control::set_capture_run_limit(std::nullopt);
    if (!control::set_capture_pacing(tamrel::api::CapturePacing{false, 1.0}).ok()) return 1;
    if (!bench::declare_capacity(drives_root, free + 100 * kGiB, free)) {
        std::fprintf(stderr, "cannot declare the capacity of D\n");
        return 1;
    }
    // The two budgets fill the disk for real: refused where they would not fit beside a margin.
    std::error_code ec;
    const fs::space_info space = fs::space(drives_root, ec);
    if (ec || space.available < ring_budget + event_budget + kReserve) {
        std::fprintf(stderr, "%s has %llu bytes free; the run needs %llu\n", drives_root.c_str(),
                     ull(ec ? 0 : space.available), ull(ring_budget + event_budget + kReserve));
        return 1;
    }
    const std::string forever = bench::posix(u"D:\\TamrelData\\RecordForever\\");
    const std::string event_folder = bench::posix(kEventFolder);
    std::printf(
        "event recorder paced at %u samples/s for %d s: recordings of %u s (%llu bytes), %u kept "
        "per "
        "event, an event every %d s\n",
        o.rate, o.seconds, o.file_seconds, ull(file_bytes), kSaveCount, o.event_every);
    std::printf(
        "  D declares %llu bytes free: ring budget %llu bytes (%llu recordings), event budget %llu "
        "bytes "
        "(%llu events)\n",
        ull(free), ull(ring_budget), ull(kRingRecordings), ull(event_budget), ull(kBudgetEvents));
    std::fflush(stdout);

    b.host.clear();
    b.session->TmTypeEditAddCmd(u"evtready");
    if (!bench::wait_until([&] { return b.host.count(TM_CMD_EVTREADY, TM_RW_ACK) > 0; },
                           std::chrono::seconds(30))) {
        std::fprintf(stderr, "evtready was not answered (129/2)\n");
        return 1;
    }
    _TmEvtRecordReadyInfo_t reply{};
    const std::vector<std::uint8_t> reply_bytes =
        b.host.payloads(TM_CMD_EVTREADY, TM_RW_ACK).front();
    if (reply_bytes.size() == sizeof reply) std::memcpy(&reply, reply_bytes.data(), sizeof reply);
    const _TmEvtRecordReadyInfo_t ready = b.events().ready_info();
    std::printf(
        "  ready reply (129/2) %zu bytes: ring budget %llu, event budget %llu, %u recordings, %u "
        "events\n",
        reply_bytes.size(), ull(reply.ring_budget), ull(reply.event_budget), reply.ring_files,
        reply.events);

    if (!b.to_mode(u"evtrecord 1", TM_MODE_EVENT_RECORD, std::chrono::seconds(60))) {
        std::fprintf(stderr, "the event recorder did not start\n");
        return 1;
    }
    const auto started = Clock::now();
    Watcher watcher(forever, event_folder, ring_budget, event_budget, b.parts().engine.queue());
    watcher.start();
    std::vector<Generated> generated;
    for (int n = 1; static_cast<long long>(n) * o.event_every < o.seconds; ++n) {
        std::this_thread::sleep_until(
            started + std::chrono::seconds(static_cast<long long>(n) * o.event_every));
        Generated g;
        g.number = n;
        g.at_s = seconds_since(started);
        g.pending = b.events().view().pending;
        g.named_before = b.host.count(TM_CMD_EVT_NOTICE, TM_RW_EVT_FILE_NAME);
        const std::string text = "bench " + std::to_string(n);
        g.answer = b.answer(u16("evtgen " + text),
                            {u16("evtevent Ok(" + text + ")"), u16("evtevent Fail(" + text + ")")},
                            std::chrono::seconds(30));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        g.named_after = b.host.count(TM_CMD_EVT_NOTICE, TM_RW_EVT_FILE_NAME);
        std::printf("  %5.1f s: evtgen %s: %s\n", g.at_s, text.c_str(),
                    g.answer == 0   ? "accepted"
                    : g.answer == 1 ? (g.pending ? "refused (an event was pending)"
                                                 : "refused (no event was pending)")
                                    : "not answered");
        std::fflush(stdout);
        generated.push_back(g);
    }
    std::this_thread::sleep_until(started + std::chrono::seconds(o.seconds));
    const bool stopped = b.to_mode(u"evtrecord 0", TM_MODE_INIT, std::chrono::seconds(120));
    const double recorded_s = seconds_since(started);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last notices over loopback
    const Watched watched = watcher.stop();

    const tamrel::sim::CaptureStats stats = control::capture_stats();
    const comlib::RunLosses ledger = comlib::last_ended_run(*b.session);
    const comlib::EventRecordView view = b.events().view();
    const _TmEvtRecordReadyInfo_t after = b.events().ready_info();
    const std::uint64_t queue_full = b.host.queue_full();
    const std::uint64_t moved_bytes = ledger.blocks * kBlock;
    std::vector<std::string> named;  // the recordings' sample names, in the order they were named
    for (const std::string& project : b.texts(TM_CMD_EVT_NOTICE, TM_RW_EVT_FILE_NAME)) {
        named.push_back(with_extension(project, "iqw"));
    }
    const std::vector<std::string> generated_names =
        b.texts(TM_CMD_EVT_NOTICE, TM_RW_EVT_GENERATED);
    const std::vector<std::string> saved_names = b.texts(TM_CMD_EVT_NOTICE, TM_RW_EVT_SAVED);
    std::map<std::string, std::size_t> place;  // a recording's place in the run
    for (std::size_t i = 0; i < named.size(); ++i) place.emplace(named[i], i);
    const std::string last_name = named.empty() ? std::string() : named.back();
    auto folder_of = [&](const std::string& name) {
        return fs::exists(forever + "/" + name) ? forever : event_folder;
    };
    const std::uint64_t last_bytes =
        last_name.empty() ? 0 : bench::size_of(folder_of(last_name) + "/" + last_name);
    // A stop right after a switch leaves the last recording empty, and the recorder deletes it:
    // the one before is then the last with samples.
    const std::size_t recorded = last_bytes > 0 || named.empty() ? named.size() : named.size() - 1;
    const std::string last_recorded = recorded == 0 ? std::string() : named[recorded - 1];
    const std::vector<std::string> forever_files = names_in(forever, ".iqw");
    const std::vector<std::string> event_files = names_in(event_folder, ".iqw");
    const std::uint64_t forever_end = sample_bytes(forever);
    const std::uint64_t event_end = sample_bytes(event_folder);
    const std::size_t accepted = static_cast<std::size_t>(std::count_if(
        generated.begin(), generated.end(), [](const Generated& g) { return g.answer == 0; }));
    std::vector<int> accepted_numbers;
    for (const Generated& g : generated) {
        if (g.answer == 0) accepted_numbers.push_back(g.number);
    }
    const std::size_t refused_explained = static_cast<std::size_t>(
        std::count_if(generated.begin(), generated.end(),
                      [](const Generated& g) { return g.answer == 1 && g.pending; }));
    const double queue_s =
        static_cast<double>(b.parts().engine.queue().capacity() * kBlock) / (4.0 * o.rate);

    std::printf("  recorded %.1f s (wall)%s\n", recorded_s,
                stopped ? "" : "; the stop did not complete");
    std::printf("  blocks moved        %llu (%llu bytes); the board delivered %llu bytes\n",
                ull(ledger.blocks), ull(moved_bytes), ull(stats.delivered));
    std::printf("  board FIFO lost     %llu bytes\n", ull(stats.lost));
    std::printf("  queue-full reports  %llu (6922); other error reports %llu\n", ull(queue_full),
                ull(b.host.other_reports()));
    std::printf(
        "  run ledger          run %u%s: %llu FIFO overflows, %llu queue-full blocks, %llu blocks "
        "moved\n",
        ledger.run, ledger.kind == TM_RUN_RECORD ? "" : " (not a recording)",
        ull(ledger.fifo_overflows), ull(ledger.queue_full_blocks), ull(ledger.blocks));
    std::printf(
        "  recordings          %zu named (131/180 notices), %u completed; the last (%s) holds %llu "
        "bytes\n",
        named.size(), view.completed, last_name.c_str(), ull(last_bytes));
    std::printf(
        "  RecordForever       largest %llu bytes in %llu samples (every 200 ms; %llu above the "
        "ring budget "
        "%llu); at the end %llu bytes in %zu recordings\n",
        ull(watched.forever_peak), ull(watched.folder_samples), ull(watched.forever_over),
        ull(ring_budget), ull(forever_end), forever_files.size());
    std::printf(
        "  RecordEvent         largest %llu bytes (%llu samples above the event budget %llu); at "
        "the end "
        "%llu bytes in %zu recordings\n",
        ull(watched.event_peak), ull(watched.event_over), ull(event_budget), ull(event_end),
        event_files.size());
    std::printf(
        "  events              %zu generated: %zu accepted, %zu refused (%zu while one was "
        "pending), %zu not "
        "answered; notices: %zu generated (131/178), %zu saved (131/179); the recorder saved %u\n",
        generated.size(), accepted,
        static_cast<std::size_t>(std::count_if(generated.begin(), generated.end(),
                                               [](const Generated& g) { return g.answer == 1; })),
        refused_explained,
        static_cast<std::size_t>(std::count_if(generated.begin(), generated.end(),
                                               [](const Generated& g) { return g.answer == -1; })),
        generated_names.size(), saved_names.size(), view.saved);
    std::printf(
        "  longest file switch %.3f ms on the pop thread (closing, ring deletions, event moves, "
        "opening); the "
        "block queue's %zu blocks absorb %.2f s at this rate\n",
        static_cast<double>(view.longest_switch_us) / 1000.0, b.parts().engine.queue().capacity(),
        queue_s);
    std::printf(
        "  block queue         no high-water mark kept by the engine; deepest seen in %llu samples "
        "every "
        "10 ms: %zu of %zu blocks\n",
        ull(watched.queue_samples), watched.queue_peak, b.parts().engine.queue().capacity());
    std::fflush(stdout);

    bool all = stopped;
    const bool nothing_lost = stats.lost == 0 && queue_full == 0 && ledger.kind == TM_RUN_RECORD &&
                              ledger.fifo_overflows == 0 && ledger.queue_full_blocks == 0 &&
                              ledger.blocks > 0;
    std::printf("  %s  nothing lost\n", verdict(nothing_lost));
    all = all && nothing_lost;

    const bool budgets = reply_bytes.size() == sizeof reply && reply.ring_budget == ring_budget &&
                         reply.event_budget == event_budget && ready.ring_budget == ring_budget &&
                         ready.event_budget == event_budget && after.ring_budget == ring_budget &&
                         after.event_budget == event_budget && reply.drive_free == free;
    std::printf(
        "  %s  the budgets are those the declared capacity gives (reply %llu and %llu, recorder "
        "%llu and "
        "%llu)\n",
        verdict(budgets), ull(reply.ring_budget), ull(reply.event_budget), ull(after.ring_budget),
        ull(after.event_budget));
    all = all && budgets;

    const bool accounted = !named.empty() && view.completed == named.size() &&
                           moved_bytes == (named.size() - 1) * file_bytes + last_bytes &&
                           last_bytes <= file_bytes;
    std::printf(
        "  %s  the blocks moved are the completed recordings and the last (%zu x %llu + %llu "
        "bytes)\n",
        verdict(accounted), named.empty() ? std::size_t{0} : named.size() - 1, ull(file_bytes),
        ull(last_bytes));
    all = all && accounted;

    // Every recording on the disk, wherever it lies.
    std::vector<std::uint32_t> buffer(bench::kReadSamples);
    std::map<std::size_t, CounterScan> scans;  // by place in the run
    bool recordings_ok = true;
    std::uint64_t scanned = 0;
    const auto scan_start = Clock::now();
    for (const auto& [folder, files] :
         {std::pair{forever, forever_files}, std::pair{event_folder, event_files}}) {
        for (const std::string& name : files) {
            const auto at = place.find(name);
            if (at == place.end()) {
                std::printf("    %s: a recording the recorder never named\n", name.c_str());
                recordings_ok = false;
                continue;
            }
            const std::size_t n = at->second;
            const CounterScan scan = bench::scan_counter(folder + "/" + name, buffer);
            scanned += scan.bytes;
            scans.emplace(n, scan);
            const bool last = n + 1 == named.size();
            const std::uint32_t first =
                bench::kSecondFirstSample + static_cast<std::uint32_t>(n) * file_samples;
            const bool sized =
                last ? scan.bytes > 0 && scan.bytes <= file_bytes : scan.bytes == file_bytes;
            const bool project = fs::exists(folder + "/" + with_extension(name, "wpj"));
            if (!sized || !scan.continuous() || scan.first != first || !project) {
                std::printf(
                    "    %s (recording %zu): %llu bytes, counter %s at sample %llu, first sample "
                    "%u (expected "
                    "%u)%s\n",
                    name.c_str(), n, ull(scan.bytes), scan.continuous() ? "continuous" : "broken",
                    ull(scan.run), scan.first, first, project ? "" : ", no project file");
                recordings_ok = false;
            }
        }
        for (const std::string& project : names_in(folder, ".wpj")) {
            if (!fs::exists(folder + "/" + with_extension(project, "iqw"))) {
                std::printf("    %s: a project file without its samples\n", project.c_str());
                recordings_ok = false;
            }
        }
    }
    std::size_t joined = 0;
    for (const auto& [n, scan] : scans) {
        const auto next = scans.find(n + 1);
        if (next == scans.end()) continue;
        if (scan.last + 1 != next->second.first) {
            std::printf("    recording %zu ends at sample %u, recording %zu begins at %u\n", n,
                        scan.last, n + 1, next->second.first);
            recordings_ok = false;
        }
        ++joined;
    }
    std::printf(
        "  %s  recordings: %zu on the disk (%zu in RecordForever, %zu in RecordEvent), each "
        "complete one "
        "%llu bytes, counters continuous from where each one's place puts them, %zu consecutive "
        "pairs "
        "joined (%.1f GB read in %.1f s)\n",
        verdict(recordings_ok), forever_files.size() + event_files.size(), forever_files.size(),
        event_files.size(), ull(file_bytes), joined, static_cast<double>(scanned) / 1e9,
        seconds_since(scan_start));
    all = all && recordings_ok;

    const bool ring_kept = watched.folder_samples > 0 && watched.forever_over == 0 &&
                           watched.forever_peak <= ring_budget && forever_end <= ring_budget;
    std::printf(
        "  %s  RecordForever never held more than the ring budget (largest %llu of %llu bytes)\n",
        verdict(ring_kept), ull(watched.forever_peak), ull(ring_budget));
    all = all && ring_kept;

    const bool names_match = generated_names.size() == accepted && saved_names == generated_names;
    const bool every_saved = names_match && view.saved == accepted &&
                             accepted + refused_explained == generated.size() && !generated.empty();
    std::printf(
        "  %s  every event generated was saved (%zu of %zu accepted, %zu saved under the names "
        "generated, "
        "%zu refusals explained by a pending event)\n",
        verdict(every_saved), accepted, generated.size(), saved_names.size(), refused_explained);
    all = all && every_saved;

    // RecordEvent: the newest events the budget has room for, their members, nothing else.
    const std::size_t room = static_cast<std::size_t>(event_budget / event_bytes);
    const std::vector<std::string> kept_expected(
        saved_names.end() - static_cast<std::ptrdiff_t>(std::min(room, saved_names.size())),
        saved_names.end());
    const std::vector<std::string> kept = names_in(event_folder, ".wev");
    bool events_ok = watched.event_over == 0 && watched.event_peak <= event_budget &&
                     event_end <= event_budget && kept == kept_expected;
    std::set<std::string> member_files;
    std::map<std::string, Listing> kept_listings;
    for (const std::string& name : kept) {
        const Listing l = read_listing(event_folder + "/" + name);
        // The n-th event named (131/178) is the n-th evtgen accepted.
        std::string text = "?";
        const auto g = std::find(generated_names.begin(), generated_names.end(), name);
        if (g != generated_names.end()) {
            const auto index = static_cast<std::size_t>(g - generated_names.begin());
            if (index < accepted_numbers.size())
                text = "bench " + std::to_string(accepted_numbers[index]);
        }
        bool consecutive = l.read;
        for (std::size_t i = 0; consecutive && i < l.members.size(); ++i) {
            const auto at = place.find(l.members[i]);
            consecutive = at != place.end() &&
                          (i == 0 || at->second == place.at(l.members[i - 1]) + 1) &&
                          fs::exists(event_folder + "/" + l.members[i]) &&
                          fs::exists(event_folder + "/" + with_extension(l.members[i], "wpj"));
            if (consecutive) member_files.insert(l.members[i]);
        }
        const bool ended_by_stop = !l.members.empty() && l.members.back() == last_recorded;
        const bool counted =
            l.members.size() == kSaveCount || (ended_by_stop && l.members.size() < kSaveCount);
        if (!consecutive || !counted || l.text != text) {
            std::printf("    %s: %s, %zu members%s, text \"%s\" (expected \"%s\")\n", name.c_str(),
                        l.read ? "listed" : "not readable", l.members.size(),
                        consecutive ? "" : ", not consecutive recordings in RecordEvent",
                        l.text.c_str(), text.c_str());
            events_ok = false;
        }
        kept_listings.emplace(name, l);
    }
    for (const std::string& file : event_files) {
        if (!member_files.contains(file)) {
            std::printf("    %s in RecordEvent belongs to no event kept\n", file.c_str());
            events_ok = false;
        }
    }
    std::size_t dropped = 0;
    for (const std::string& name : saved_names) {
        if (std::find(kept.begin(), kept.end(), name) != kept.end()) continue;
        ++dropped;
        const auto seen = watched.listings.find(name);
        if (seen == watched.listings.end()) {
            std::printf("    %s: dropped before its members could be seen\n", name.c_str());
            events_ok = false;
            continue;
        }
        for (const std::string& member : seen->second.members) {
            for (const std::string& folder : {forever, event_folder}) {
                if (fs::exists(folder + "/" + member) ||
                    fs::exists(folder + "/" + with_extension(member, "wpj"))) {
                    std::printf("    %s: its member %s is still on the disk\n", name.c_str(),
                                member.c_str());
                    events_ok = false;
                }
            }
        }
        if (fs::exists(event_folder + "/" + name) || fs::exists(forever + "/" + name))
            events_ok = false;
    }
    std::printf(
        "  %s  RecordEvent within its budget (largest %llu of %llu bytes), holding the newest %zu "
        "events "
        "with their members and nothing else; the %zu dropped are gone with their members\n",
        verdict(events_ok), ull(watched.event_peak), ull(event_budget), kept.size(), dropped);
    all = all && events_ok;

    // Each event kept the recording it was taken in, the one before it unless an earlier event kept
    // that, and those after it.
    std::vector<const Generated*> accepted_events;
    for (const Generated& g : generated) {
        if (g.answer == 0) accepted_events.push_back(&g);
    }
    bool around = !saved_names.empty();
    std::size_t placed = 0;
    std::set<std::size_t> taken;  // the places kept by the events before
    for (std::size_t i = 0; i < generated_names.size() && i < accepted_events.size(); ++i) {
        const std::string& name = generated_names[i];
        const Generated& g = *accepted_events[i];
        const auto seen = watched.listings.find(name);
        const auto now = kept_listings.find(name);
        const Listing* l = seen != watched.listings.end() ? &seen->second
                           : now != kept_listings.end()   ? &now->second
                                                          : nullptr;
        std::vector<std::size_t> places;
        for (const std::string& m : l ? l->members : std::vector<std::string>{}) {
            const auto at = place.find(m);
            places.push_back(at == place.end() ? named.size() : at->second);
        }
        bool found = false;
        const std::size_t low = g.named_before > 0 ? g.named_before - 1 : 0;
        for (std::size_t k = low; !found && k + 1 <= g.named_after; ++k) {
            found = places == members_for(k, recorded, taken);
        }
        taken.insert(places.begin(), places.end());
        if (!found) {
            std::string list;
            for (const std::size_t p : places)
                list += (list.empty() ? "" : ", ") + std::to_string(p);
            std::printf(
                "    %s (bench %d): keeps recordings %s; taken while recording %zu to %zu was "
                "written\n",
                name.c_str(), g.number, l ? list.c_str() : "(listing never seen)", low,
                g.named_after > 0 ? g.named_after - 1 : 0);
            around = false;
        } else {
            ++placed;
        }
    }
    std::printf(
        "  %s  each event kept the recording it was taken in, up to %u before it not kept already, "
        "the rest "
        "after it (%zu of %zu events, by the notices heard around each evtgen)\n",
        verdict(around), kSaveCount / 2, placed, saved_names.size());
    all = all && around;

    // Each event kept plays back byte for byte.
    for (const auto& [name, l] : kept_listings) {
        std::string members;
        std::vector<std::string> paths;
        std::uint64_t set_bytes = 0;
        for (const std::string& m : l.members) {
            members += (members.empty() ? "" : ", ") + m;
            paths.push_back(event_folder + "/" + m);
            set_bytes += bench::size_of(paths.back());
        }
        std::printf("  event %s (%s): %s\n", name.c_str(), l.text.c_str(), members.c_str());
        std::uint64_t received = 0;
        double play_s = 0.0;
        const bool played =
            !paths.empty() && bench::plays_byte_for_byte(b, true, kEventFolder + u16(name), paths,
                                                         set_bytes, buffer, received, play_s);
        std::printf(
            "  %s  event %s plays back byte for byte (%llu bytes received for a set of %llu, %.1f "
            "s)\n",
            verdict(played), name.c_str(), ull(received), ull(set_bytes), play_s);
        all = all && played;
        std::fflush(stdout);
    }
    std::printf("  %s\n", all ? "PASS" : "FAIL");
    return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: bench_event_record [--dir DIR] [--seconds N] [--file-seconds N] "
                     "[--event-every N] "
                     "[--rate R] [--port-offset N]\n");
        return 2;
    }
    bench::PathOptions paths(o.dir, 1, o.port_offset);
    std::error_code ec;
    fs::remove_all(fs::absolute(o.dir) / "drives", ec);  // a drives folder an interrupted run left
    const std::optional<fs::path> root = bench::set_up_drives_and_ports(paths);
    if (!root) return 1;
    int result = 1;
    {
        Bench b;
        if (b.open()) result = run(o, *root, b);
        if (b.session) b.session->TerminateAllThread();
        b.host.stop();
    }
    fs::remove_all(*root, ec);
    if (ec) std::fprintf(stderr, "could not remove %s: %s\n", root->c_str(), ec.message().c_str());
    return result;
}
