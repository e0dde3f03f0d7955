#pragma once
// Helpers of the tests that drive the capture source or the play sink from several threads: when
// the data thread's calls have begun, and a controller thread that keeps changing the board under
// the data thread.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

#include "platform/status.hpp"
#include "tamrelapi/device_select.hpp"
#include "tamrelapi/sim/control.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace tamrel::test {

// Whether the call log holds a call named `name`.
inline bool call_was_logged(std::string_view name) {
    for (const std::string& logged : sim::control::call_names()) {
        if (logged == name) return true;
    }
    return false;
}

// The controller's rounds, until `done`: every third round empties the board's FIFO (FifoReset),
// and every round switches the pacing, through `set_pacing`, between unpaced and 20 times real
// time. Each call must succeed.
inline void churn_fifo_and_pacing(const CTamrelAPI& board, const std::atomic<bool>& done,
                                  platform::Status (*set_pacing)(api::CapturePacing)) {
    for (int i = 0; !done; ++i) {
        if (i % 3 == 0) {
            EXPECT_EQ(board.FifoReset(), 0U);
        }
        const api::CapturePacing pacing =
            i % 2 == 0 ? api::CapturePacing{true, 1.0} : api::CapturePacing{false, 20.0};
        EXPECT_TRUE(set_pacing(pacing).ok());
        std::this_thread::yield();
    }
}

}  // namespace tamrel::test
