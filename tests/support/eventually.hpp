#pragma once
// Waiting in tests for a state that nothing can be waited on for directly (another thread's
// progress, bytes a kernel worker hands over): poll it, with a deadline.

#include <chrono>
#include <functional>
#include <thread>

namespace tamrel::test {

// Polls `condition` every millisecond until it holds (true, at once) or `limit` has passed
// (false). The default limit leaves room for the sanitizer builds, which run many times slower; a
// test that passes waits only as long as the condition takes.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace tamrel::test
