#pragma once
// The lines of one of the system's text files (UTF-16 with its byte-order mark and CR CR LF line
// ends), read with the session's own line reader; empty when the file cannot be opened, and cut
// at the first line that cannot be read.
//
// Thread-safety: a free function; safe from any thread.

#include <string>
#include <vector>

#include "platform/fs/text_line_reader.hpp"

namespace tamrel::test {

inline std::vector<std::u16string> read_text_lines(const std::string& path) {
    std::vector<std::u16string> lines;
    auto reader = platform::TextLineReader::open(path);
    if (!reader.ok()) return lines;
    while (true) {
        auto line = reader->next_line();
        if (!line.ok() || !line->has_value()) break;
        lines.push_back(std::move(**line));
    }
    return lines;
}

}  // namespace tamrel::test
