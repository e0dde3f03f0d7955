// Fuzz target: tamrel-host's command line, the words split at NUL bytes (at most 32 of them),
// with every option and value the parser takes, "--rescan-command"'s word splitting and the
// "--allow" networks among them.

#include <string>
#include <vector>

#include "host/options.hpp"
#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            if (args.size() == 32) break;
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(data[i]));
        }
    }
    // A refusal always names what it refused.
    auto parsed = parse_host_options(args);
    if (!parsed) fuzz::require(!parsed.status().message().empty());
    return 0;
}
