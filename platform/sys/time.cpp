/*
 * Reads local calendar time from the system clock and steps a local time forward by elapsed
 * seconds. It also gives a 32-bit millisecond tick from the steady clock plus an offset that tests
 * can set. local_time_after turns the start back into a time_t with mktime and reuses
 * local_time_of for the result.
 */
#include "platform/sys/time.hpp"

#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <thread>

#include <sys/time.h>

namespace platform {
namespace {
std::atomic<std::uint32_t> g_tick_offset{0};
}

LocalTime local_time() { return local_time_of(std::chrono::system_clock::now()); }

LocalTime local_time_of(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto since_epoch = when.time_since_epoch();
    // floor keeps the milliseconds within 0..999 before the epoch: -0.5 s becomes second -1 with
    // 500 ms.
    const auto whole = floor<seconds>(since_epoch);
    const auto seconds_since_epoch = static_cast<std::time_t>(whole.count());
    LocalTime result;
    std::tm parts{};
    if (localtime_r(&seconds_since_epoch, &parts) == nullptr) return result;
    result.year = parts.tm_year + 1900;
    result.month = parts.tm_mon + 1;
    result.day = parts.tm_mday;
    result.hour = parts.tm_hour;
    result.minute = parts.tm_min;
    result.second = parts.tm_sec;
    result.millisecond = static_cast<int>(duration_cast<milliseconds>(since_epoch - whole).count());
    result.day_of_week = parts.tm_wday;
    return result;
}

std::optional<LocalTime> local_time_after(const LocalTime& start, std::int64_t seconds) {
    std::tm parts{};
    parts.tm_year = start.year - 1900;
    parts.tm_mon = start.month - 1;
    parts.tm_mday = start.day;
    parts.tm_hour = start.hour;
    parts.tm_min = start.minute;
    parts.tm_sec = start.second;
    parts.tm_isdst = -1;  // the system decides whether daylight saving applies
    const std::time_t begin = std::mktime(&parts);
    if (begin == static_cast<std::time_t>(-1)) return std::nullopt;
    // Seconds are added to the absolute time, not to the clock face, so across a daylight-saving
    // change the local hour shown shifts by one. The start's milliseconds are dropped.
    const auto when = std::chrono::system_clock::from_time_t(begin) + std::chrono::seconds(seconds);
    LocalTime result = local_time_of(when);
    if (result.year == 0) return std::nullopt;
    return result;
}

std::uint32_t tick_ms() {
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count();
    // Truncating to 32 bits wraps every 2^32 ms, about 49.7 days, and the offset is added modulo
    // 2^32 as well.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)) +
           g_tick_offset.load(std::memory_order_relaxed);
}

void set_tick_offset_for_tests(std::uint32_t offset) {
    g_tick_offset.store(offset, std::memory_order_relaxed);
}

void sleep_ms(std::uint32_t ms) {
    if (ms == 0) {
        // A zero wait still gives up the processor once.
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
