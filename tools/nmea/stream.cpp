/*
 * Writes, for each second, the sentences sentences_of_second makes for a position, to a
 * SentenceSink. write_seconds covers a run of consecutive seconds from a given first one;
 * write_paced covers the seconds a Pace hands out. Both stop at the first failure, whether from
 * building the sentences or from the sink.
 */
#include "tools/nmea/stream.hpp"

namespace tamrel::nmea_tool {

using std::chrono::sys_seconds;

namespace {

platform::Status write_second(SentenceSink& sink, sys_seconds second,
                              const platform::nmea::Position& position) {
    auto text = platform::nmea::sentences_of_second(second, position);
    if (!text) return text.status();
    return sink.write(*text);
}

}  // namespace

platform::Status write_seconds(SentenceSink& sink, sys_seconds first, std::uint64_t count,
                               const platform::nmea::Position& position) {
    for (std::uint64_t i = 0; i < count; ++i) {
        const sys_seconds second = first + std::chrono::seconds(static_cast<std::int64_t>(i));
        if (platform::Status failed = write_second(sink, second, position); !failed) return failed;
    }
    return {};
}

platform::Status write_paced(SentenceSink& sink, Pace& pace, std::optional<std::uint64_t> limit,
                             const platform::nmea::Position& position) {
    // `written` counts only seconds actually written. A pace that returns nullopt ends the loop
    // with an ok status, so a stop by signal reads as done.
    for (std::uint64_t written = 0; !limit || written < *limit; ++written) {
        const std::optional<sys_seconds> second = pace.next_second();
        if (!second) break;
        if (platform::Status failed = write_second(sink, *second, position); !failed) return failed;
    }
    return {};
}

}  // namespace tamrel::nmea_tool
