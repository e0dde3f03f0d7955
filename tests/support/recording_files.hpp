#pragma once
// A recording's two files (docs/formats.md) as a process test finds them in a drives folder: the
// project file read and checked line by line, the sample file's size against the rate.
//
// Thread-safety: free functions without state.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

namespace tamrel::test {

inline constexpr std::uint64_t kRecordingBlock = 1'048'576;

// Bytes per second of samples at `rate` samples per second.
inline std::uint64_t sample_bytes_per_second(std::uint64_t rate) { return rate * 4; }

// The only file with `extension` (".wpj") in `folder`; nothing when there is none or several.
inline std::optional<std::filesystem::path> only_file(const std::filesystem::path& folder,
                                                      const std::string& extension) {
    std::optional<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != extension) continue;
        if (found) return std::nullopt;
        found = entry.path();
    }
    return found;
}

inline std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What a project file holds, read as the recorder writes it: UTF-16LE with its byte-order mark,
// lines ending CR CR LF (or CR LF).
struct ProjectFile {
    bool read = false;           // the file could be read
    bool byte_order_mark = false;
    bool odd_byte = false;       // a byte left over after the last whole unit
    bool ends_on_line_end = false;
    std::string header;          // line 1, without its line end
    std::size_t gain_lines = 0;  // "$GAIN,..." lines, each complete and numbered 1, 2, ...
    std::vector<std::string> problems;  // every line that is not what the recorder writes
    std::string tail;            // the file's last units, control characters escaped (\r \n)

    bool whole() const { return read && byte_order_mark && !odd_byte && ends_on_line_end && problems.empty(); }
};

// The UTF-16LE unit at byte `at` of `bytes` (which holds at least at + 2 bytes).
inline unsigned utf16le_unit(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8U);
}

// The file's last `units` UTF-16 units as text, with CR and LF (and any other control or wide
// unit) written out, for a message that shows exactly how a file ends.
inline std::string escaped_tail(const std::string& bytes, std::size_t units) {
    std::string out;
    const std::size_t whole_units = bytes.size() / 2;
    const std::size_t first = whole_units > units ? whole_units - units : 0;
    for (std::size_t u = first; u < whole_units; ++u) {
        const unsigned unit = utf16le_unit(bytes, 2 * u);
        if (unit == '\r') {
            out += "\\r";
        } else if (unit == '\n') {
            out += "\\n";
        } else if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            char hex[12];
            std::snprintf(hex, sizeof hex, "\\u%04X", unit);
            out += hex;
        }
    }
    if (bytes.size() % 2 != 0) out += "<odd byte>";
    return out;
}

inline ProjectFile read_project_file(const std::filesystem::path& file) {
    ProjectFile p;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return p;
    const std::string bytes = read_bytes(file);
    p.read = true;
    p.byte_order_mark = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                        static_cast<unsigned char>(bytes[1]) == 0xFE;
    p.odd_byte = bytes.size() % 2 != 0;
    p.tail = escaped_tail(bytes, 48);
    // The units after the mark, narrowed: every unit the recorder writes is ASCII; anything else
    // is kept as '?' and shows as a problem.
    std::string text;
    for (std::size_t at = p.byte_order_mark ? 2 : 0; at + 1 < bytes.size(); at += 2) {
        const unsigned unit = utf16le_unit(bytes, at);
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    p.ends_on_line_end = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
    static const std::regex gain(R"(\$GAIN,-?[0-9]+\.[0-9],POWER,-?[0-9]+\.[0-9],,,TIME,([0-9]+))");
    std::size_t start = 0;
    std::size_t line_number = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const bool complete = end != std::string::npos;
        start = complete ? end + 1 : text.size();
        while (!line.empty() && line.back() == '\r') line.pop_back();
        ++line_number;
        if (!complete) {
            p.problems.push_back("line " + std::to_string(line_number) + " has no line end: '" + line + "'");
            continue;
        }
        if (line_number == 1) {
            p.header = line;
            if (line.rfind("$Ver,1,IQ FileName,", 0) != 0) p.problems.push_back("header: '" + line + "'");
            continue;
        }
        std::smatch m;
        if (std::regex_match(line, m, gain)) {
            ++p.gain_lines;
            if (m[1].str() != std::to_string(p.gain_lines)) {
                p.problems.push_back("line " + std::to_string(line_number) + " is second " + m[1].str() +
                                     ", expected " + std::to_string(p.gain_lines));
            }
        } else if (line.rfind("$GPRMC", 0) != 0) {
            p.problems.push_back("line " + std::to_string(line_number) + ": '" + line + "'");
        }
    }
    return p;
}

inline std::string describe(const ProjectFile& p) {
    std::string out = "project file: ";
    if (!p.read) return out + "not readable";
    out += p.byte_order_mark ? "BOM, " : "no BOM, ";
    out += std::to_string(p.gain_lines) + " gain lines, ";
    out += p.ends_on_line_end ? "ends on CR LF" : "does NOT end on CR LF";
    out += ", ends with \"" + p.tail + "\"";
    for (const std::string& problem : p.problems) out += "\n  " + problem;
    return out;
}

}  // namespace tamrel::test
