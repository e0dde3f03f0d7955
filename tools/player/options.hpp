#pragma once
// The command line of tamrel-player: options, then the words of one request (or -i to read
// requests from standard input). Options may stand anywhere before "--"; a word that looks like
// a negative number ("-5") is a request word, not an option.
//
// Thread-safety: plain values; parse once at start-up.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.hpp"

namespace tamrel::player {

// The instrument's four UDP ports before the port offset, which moves all of them.
inline constexpr std::uint16_t kApiPort = 50504;     // instrument: player API requests
inline constexpr std::uint16_t kMainPort = 50505;    // instrument: main packet protocol
inline constexpr std::uint16_t kSearchPort = 50506;  // host: search replies
inline constexpr std::uint16_t kHostPort = 50507;    // host: everything else, API replies too
// The offsets that keep all four within 1..65535.
inline constexpr int kLowestOffset = 1 - kApiPort;
inline constexpr int kHighestOffset = 65535 - kHostPort;

inline constexpr int kDefaultTimeoutMs = 2000;
inline constexpr int kLongestTimeoutMs = 600'000;

struct PlayerOptions {
    std::string host = "127.0.0.1";  // the instrument's IPv4 address
    int port_offset = 0;
    int listen_port = 0;  // 0: the host port plus the offset
    int timeout_ms = kDefaultTimeoutMs;
    bool interactive = false;
    bool help = false;
    std::vector<std::string> words;  // the one-shot request

    std::uint16_t api_port() const { return static_cast<std::uint16_t>(kApiPort + port_offset); }
    std::uint16_t main_port() const { return static_cast<std::uint16_t>(kMainPort + port_offset); }
    // The port replies are received on.
    std::uint16_t reply_port() const {
        return static_cast<std::uint16_t>(listen_port != 0 ? listen_port : kHostPort + port_offset);
    }
};

// Parses argv[1..]. A bad option or value, or a missing request, is refused with
// Errc::invalid_argument and a one-line message that names the problem.
platform::Result<PlayerOptions> parse_player_options(const std::vector<std::string>& args);

// The full help text: usage, options, the request grammar and examples.
std::string player_usage();

}  // namespace tamrel::player
