/*
 * Answers the sink commands from the simulator's play statistics, and for "sink check" recomputes
 * the hash the play sink should have seen. The check turns each sample path selected for play into
 * a POSIX path through the process drive table and reads the files as one stream (JoinedFiles). It
 * hashes exactly as many bytes as the sink received, starting at the repeat start byte and
 * wrapping back to it at the repeat end, so equal hashes mean the bytes arrived unchanged. The
 * stats command is tried first, so "stats" is answered here as well.
 */
#include "host/sink_command.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "comlib/session/tamrel_com_mfc.hpp"
#include "host/stats_command.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/fs/file.hpp"
#include "platform/text/utf.hpp"
#include "tamrelapi/sim/control.hpp"
#include "tamrelapi/sim/play_hash.hpp"

namespace {

namespace control = tamrel::sim::control;

// Formats one line of play statistics; snprintf cuts anything past 255 characters rather than
// overflowing the buffer.
std::string describe(const tamrel::sim::PlayStats& s) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Play sink: %s, %u samples/s, received %" PRIu64 " bytes, hash %016" PRIx64 ", underruns %" PRIu64
                  ", writes before start %" PRIu64,
                  s.running ? "running" : "stopped", s.rate, s.received, s.hash, s.underruns, s.refused_not_started);
    return text;
}

// The sample files of a recording read as one: a project file's one file, or a set's members
// joined end to end, as play reads them.
class JoinedFiles {
public:
    // Every path must open and report its size, or the whole open fails; an empty list of paths
    // also gives false, so a later read always has at least one member.
    bool open(const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            auto file = platform::File::open(path, platform::FileMode::read);
            if (!file) return false;
            auto size = file->size();
            if (!size) return false;
            files_.push_back({std::move(*file), *size});
        }
        return !files_.empty();
    }
    // Reads up to `size` bytes at `position` of the joined files; 0 at the end or on an error.
    std::size_t read_at(std::uint64_t position, unsigned char* data, std::size_t size) {
        // Walks the members, subtracting each size from the position until it falls inside one.
        // Example: members of 100 and 50 bytes, position 120: the first is skipped (position
        // becomes 20), and at most 30 bytes are read from the second at offset 20.
        for (Member& member : files_) {
            if (position >= member.size) {
                position -= member.size;
                continue;
            }
            if (!member.file.seek(static_cast<std::int64_t>(position))) return 0;
            // A read never crosses into the next member, so the caller may get fewer bytes than
            // asked and must call again at the advanced position.
            auto got = member.file.read(data, static_cast<std::size_t>(std::min<std::uint64_t>(size, member.size - position)));
            return got ? *got : 0;
        }
        // A position at or past the total size of all members reads nothing.
        return 0;
    }

private:
    struct Member {
        platform::File file;
        std::uint64_t size;
    };
    std::vector<Member> files_;
};

// The hash of `bytes` of the recording's range [start, end), cycled from its start.
bool range_hash(const std::vector<std::string>& paths, std::uint64_t start, std::uint64_t end, std::uint64_t bytes,
                std::uint64_t& hash) {
    JoinedFiles files;
    // An empty or inverted range is refused; otherwise `end - position` below would wrap around.
    if (!files.open(paths) || end <= start) return false;
    tamrel::sim::PlayHash h;
    std::vector<unsigned char> buffer(1 << 20);
    std::uint64_t position = start;
    while (bytes > 0) {
        // Play cycles the repeat range, so the hash does too. Example: start 1000, end 5000, 10000
        // bytes: 4000 are hashed, then it wraps, 4000 more, wraps again, and the last 2000.
        if (position >= end) position = start;
        // The piece stops at the range end and at the bytes still owed, so the hash covers exactly
        // `bytes` bytes.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>({buffer.size(), end - position, bytes}));
        const std::size_t got = files.read_at(position, buffer.data(), want);
        // Zero means a read failed or the range lies beyond the joined files; returning here keeps
        // the loop from spinning without progress.
        if (got == 0) return false;
        h.update(buffer.data(), got);
        position += got;
        bytes -= got;
    }
    hash = h.value();
    return true;
}

}  // namespace

bool run_sink_command(const std::string& line, const CTamrelComMFC& session, OutputQueue& out) {
    // The host's other look at the data path: what the session's runs lost.
    if (run_stats_command(line, session, out)) return true;
    // Commands match the whole line exactly; extra blanks make it an unknown command and false is
    // returned.
    if (line == "sink") {
        out.push(describe(control::play_stats()));
        return true;
    }
    if (line == "sink clear") {
        control::clear_play_record();
        out.push("Play sink: record cleared");
        return true;
    }
    if (line != "sink check") return false;
    // Received count and hash come from one snapshot, so the count hashed matches the hash
    // compared.
    const tamrel::sim::PlayStats stats = control::play_stats();
    const std::vector<std::u16string> samples = session.PlaySamplePaths();
    if (samples.empty()) {
        out.push("sink check: select a recording for play first (playfile, t2playfile)");
        return true;
    }
    std::vector<std::string> paths;
    for (const std::u16string& sample : samples) {
        // A sample path with no drive, a missing drive, a ".." above the root or a forbidden
        // character cannot be resolved and stops the check.
        auto path = platform::process_drives().resolve(sample);
        if (!path) {
            out.push("sink check: cannot read " + platform::to_utf8(sample));
            return true;
        }
        paths.push_back(*path);
    }
    std::uint64_t expected = 0;
    // The expected hash covers as many bytes as the sink received, starting at the repeat range's
    // start byte.
    if (!range_hash(paths, session.PlayRepeatStartByte(), session.PlayRepeatEndByte(), stats.received, expected)) {
        out.push("sink check: cannot read " + platform::to_utf8(session.PlaySamplePath()));
        return true;
    }
    char text[200];
    // "DIFFER" is upper-cased so a mismatch stands out; the second shown is the setting block's
    // repeat start, not the byte offset hashed from.
    std::snprintf(text, sizeof text, "sink check: %" PRIu64 " bytes received %s the recording played from second %u",
                  stats.received, expected == stats.hash ? "are exactly" : "DIFFER from",
                  session.SettingBlock().PlayRepeatStart);
    out.push(text);
    return true;
}
