/*
 * Shapes request text. Words are split and joined on blanks and tabs, and the word connect is
 * recognised with ASCII letters in any case. That lets complete_request append the listen port to
 * a bare connect, and lets connect_port read the port back from a completed one.
 */
#include "tools/player/request_text.hpp"

#include <charconv>

namespace tamrel::player {
namespace {

constexpr std::string_view kBlanks = " \t";

// "connect  5000" gives "connect" and "5000"; runs of blanks and tabs at either end or between
// words yield no empty words.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = text.find_first_not_of(kBlanks);
    while (at != std::string_view::npos) {
        const std::size_t end = text.find_first_of(kBlanks, at);
        words.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? end : text.find_first_not_of(kBlanks, end);
    }
    return words;
}

bool is_connect(std::string_view word) {
    constexpr std::string_view kConnect = "connect";
    if (word.size() != kConnect.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kConnect[i]) return false;
    }
    return true;
}

}  // namespace

std::string join_words(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

std::string_view trim_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string complete_request(std::string_view request, std::uint16_t listen_port) {
    // Compares the whole request, so only a request that is exactly the one word is completed;
    // "connect 6000" is returned as it is.
    if (!is_connect(request)) return std::string(request);
    return std::string(request) + ' ' + std::to_string(listen_port);
}

std::optional<std::uint16_t> connect_port(std::string_view request) {
    const auto words = split_words(request);
    if (words.size() != 2 || !is_connect(words[0])) return std::nullopt;
    std::uint16_t port = 0;
    const char* end = words[1].data() + words[1].size();
    // Parses straight into a uint16_t, so "70000" fails as out of range, and a sign or trailing
    // text such as "5000x" fails too.
    const auto [ptr, ec] = std::from_chars(words[1].data(), end, port);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return port;
}

}  // namespace tamrel::player
