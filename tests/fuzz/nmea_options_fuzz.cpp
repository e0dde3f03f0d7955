// Fuzz target: tamrel-nmea's command line, the words split at NUL bytes (at most 32 of them), and
// the whole input as a --start time. Promises: a refusal names what it refused; an accepted line
// has a position the sentence writer takes, a second count and a tick within their ranges, and
// -o and --pty never both; an accepted start time is a whole second the writer can print.

#include <string>
#include <vector>

#include "platform/nmea/nmea_writer.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tools/nmea/options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tamrel::nmea_tool;
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            if (args.size() == 32) break;
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(data[i]));
        }
    }
    const auto parsed = parse_nmea_options(args);
    if (!parsed) {
        fuzz::require(!parsed.status().message().empty());
    } else if (!parsed->help) {
        fuzz::require(platform::nmea::check_position(parsed->position).ok());
        fuzz::require(!parsed->seconds || (*parsed->seconds >= 1 && *parsed->seconds <= kMostSeconds));
        fuzz::require(parsed->tick.count() >= 1 && parsed->tick.count() <= kMostTickMs);
        fuzz::require(parsed->target != Target::file || !parsed->path.empty());
    }

    const std::string whole(reinterpret_cast<const char*>(data), size);
    if (const auto start = parse_start_time(whole)) {
        fuzz::require(platform::nmea::sentences_of_second(*start, platform::nmea::kDefaultPosition).ok());
    }
    return 0;
}
