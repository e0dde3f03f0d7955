// What the host is shown of a recording selected for play: the first spectrum, and the gain log
// (its gain lines and GPS sentences), all at once when "playfile" opens it or page by page on
// request, 60 lines a page.
//
// A page continues after the gain lines already sent (the log position). Across the files of a
// set the gain lines are numbered on, so the host sees one recording. A log that cannot be read
// ends with the end-of-log packet: the host is never told that more is to come when nothing is.

#include <netinet/in.h>

#include "comlib/files/file_manage.hpp"
#include "comlib/files/gain_lines.hpp"
#include "comlib/files/play_list.hpp"
#include "comlib/play/player.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/text_line_reader.hpp"
#include "platform/sys/time.hpp"
#include "platform/text/format.hpp"

namespace {

constexpr unsigned kLinesPerPage = 60;
constexpr unsigned kSpectrumSettleMs = 100;

bool starts_with(std::u16string_view line, std::u16string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

bool is_gain_text(std::u16string_view line) { return starts_with(line, u"$GAIN"); }

// A gain line of a set, with its time field replaced by the second's number within the set.
std::u16string renumbered(const std::u16string& line, std::uint32_t second) {
    const std::size_t at = line.find(u"TIME,");
    if (at == std::u16string::npos) return line;
    return line.substr(0, at) + platform::format(u"TIME,%u", second);
}

platform::Result<platform::TextLineReader> open_log(const platform::DriveTable& drives,
                                                   const std::u16string& project_path) {
    if (project_path.empty()) return platform::Status(platform::Errc::not_found, "no project file selected");
    auto posix = drives.resolve(project_path);
    if (!posix) return posix.status();
    return platform::TextLineReader::open(*posix);
}

}  // namespace

namespace comlib {

void Player::send_log_line(const std::u16string& line, bool gain) {
    link_.to_host(gain ? TM_CMD_GAIN_CHANNEL : TM_CMD_GPS_CHANNEL,
                gain ? TM_RW_LOG_GAIN_LINE : TM_RW_LOG_GPS_LINE, static_cast<unsigned>(line.size() * sizeof(char16_t)),
                line.data());
}

void Player::send_recorded_lines(const std::u16string& project_path, std::size_t gain_limit) {
    auto reader = open_log(*env_.drives, project_path);
    if (!reader) return;
    std::size_t gains = 0;
    bool header = true;
    for (auto line = reader->next_line(); line && *line; line = reader->next_line()) {
        if (header) {
            header = false;
            continue;
        }
        if (is_gain_text(**line)) {
            if (gains++ < gain_limit) send_log_line(**line, true);
        } else if (is_gps_line(**line)) {
            send_log_line(**line, false);
        }
    }
}

bool Player::page_log_file(const std::u16string& project_path, LogPage& page, bool renumber) {
    auto reader = open_log(*env_.drives, project_path);
    if (!reader) return false;
    bool header = true;
    for (auto line = reader->next_line(); line && *line && page.sent < kLinesPerPage; line = reader->next_line()) {
        const std::u16string& text = **line;
        if (header) {
            header = false;
            continue;
        }
        if (is_gain_text(text)) {
            if (++page.gain_seen <= page.start) continue;  // sent by an earlier page
            send_log_line(renumber ? renumbered(text, page.gain_seen) : text, true);
            page.position = page.gain_seen;
            page.last_was_gps = false;
        } else if (is_gps_line(text)) {
            if (page.gain_seen < page.start) continue;
            if (page.gain_seen == page.start && page.start > 0 && page.skip_gps) {
                page.skip_gps = false;  // the sentence of the last second sent, sent with it
                continue;
            }
            send_log_line(text, false);
            page.last_was_gps = true;
        } else {
            continue;
        }
        ++page.sent;
    }
    return true;
}

void Player::finish_log_page(const LogPage& page) {
    log_position_.store(page.position);
    log_gps_sent_.store(page.last_was_gps);
    if (page.sent >= kLinesPerPage) {
        link_.to_host(TM_CMD_LOGREQUEST, TM_RW_LOG_BLOCK, 0, nullptr);
    } else {
        link_.to_host(TM_CMD_GAIN_CHANNEL, TM_RW_LOG_DONE, 0, nullptr);
    }
}

Player::LogPage Player::begin_log_page() const {
    LogPage page;
    page.start = log_position_.load();
    page.position = page.start;
    page.skip_gps = log_gps_sent_.load();
    return page;
}

void Player::log_request_project(const std::u16string& project_path) {
    LogPage page = begin_log_page();
    if (!page_log_file(project_path, page, false)) {
        page = LogPage{};  // nothing to page: start again from the top next time
    }
    finish_log_page(page);
}

void Player::log_request_set(int kind) {
    const std::vector<TmPlayListEntry>& files = set_list(kind);
    LogPage page = begin_log_page();
    for (const TmPlayListEntry& file : files) {
        if (page.sent >= kLinesPerPage) break;
        // A member that cannot be read adds no lines; the others still page.
        (void)page_log_file(file.project_path, page, true);
    }
    finish_log_page(page);
}


unsigned Player::send_first_spectrum(const std::u16string& sample_path) {
    std::size_t got = 0;
    // Nothing plays while a recording is opened: the spectrum buffer is free to fill.
    std::uint8_t* spectrum = engine_.preview.fill_buffer();
    if (auto posix = env_.drives->resolve(sample_path)) {
        if (auto file = platform::File::open(*posix, platform::FileMode::read)) {
            while (got < PreviewHandover::kBytes) {
                auto n = file->read(spectrum + got, PreviewHandover::kBytes - got);
                if (!n || *n == 0) break;
                got += *n;
            }
            (void)file->close();
        }
    }
    if (got == PreviewHandover::kBytes) {
        sockaddr_in to{};
        link_.host_destination(to);
        for (int copy = 0; copy < 2; ++copy) link_.send_raw(&to, spectrum, static_cast<int>(PreviewHandover::kBytes), 1);
    }
    log_position_.store(0);
    log_gps_sent_.store(false);
    env_.clock->sleep_ms(kSpectrumSettleMs);
    link_.to_host(TM_CMD_GAIN_CHANNEL, TM_RW_FIRST_SPECTRUM_SENT, 0, nullptr);
    link_.to_host(TM_CMD_LOGREQUEST, TM_RW_LOG_BLOCK, 0, nullptr);
    return 0;
}

}  // namespace comlib
