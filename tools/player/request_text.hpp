#pragma once
// The request text as this tool sends it: words joined, blanks trimmed, and a bare "connect"
// completed with the port this tool listens on, so the instrument's replies come back here.
//
// Thread-safety: free functions on caller-owned values; safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamrel::player {

// The words joined with single blanks.
std::string join_words(const std::vector<std::string>& words);

// Without blanks and tabs at either end.
std::string_view trim_blanks(std::string_view text);

// "connect" alone (any case) becomes "connect LISTEN_PORT"; any other request is left as it is.
std::string complete_request(std::string_view request, std::uint16_t listen_port);

// The port P of a request "connect P" (any case of "connect"; P decimal, 0..65535); nothing for
// any other request.
std::optional<std::uint16_t> connect_port(std::string_view request);

}  // namespace tamrel::player
