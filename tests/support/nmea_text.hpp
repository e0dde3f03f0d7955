#pragma once
// Reading NMEA text in tests (what the simulated board's GPS receiver sent, what tamrel-nmea
// wrote): the text split into sentences, and a sentence's fields.

#include <string>
#include <string_view>
#include <vector>

namespace tamrel::test {

// The CR LF-terminated lines of `text`, each with its CR LF; a piece after the last CR LF is a
// line of its own (and shows that the text did not end whole).
inline std::vector<std::string> sentences_of(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 2;
        lines.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

// Field `index` of a sentence (0: "$GPRMC"), without the checksum.
inline std::string field_of(std::string_view sentence, std::size_t index) {
    sentence = sentence.substr(0, sentence.find('*'));
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t comma = sentence.find(',');
        if (comma == std::string_view::npos) return {};
        sentence.remove_prefix(comma + 1);
    }
    return std::string(sentence.substr(0, sentence.find(',')));
}

}  // namespace tamrel::test
