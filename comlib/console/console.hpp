#pragma once
// Console: the console thread. It takes command lines from the command queue one at a time,
// echoes each, runs its command and closes every command with the line ">". On its way out it
// closes the device.
//
// Thread-safety: start(), join_within() and join() are for the host's thread; execute() runs on
// the console thread (tests call it directly on an idle session).

#include <string>

#include "comlib/console/command_services.hpp"
#include "comlib/core/stop_signal.hpp"
#include "platform/sys/thread.hpp"

namespace comlib {

class Console {
public:
    Console(Services& services, StopSignal& stop) : services_(services), stop_(stop) {}

    bool start();
    // Joins the console if it ends within `ms`; true when none is left (see platform::Thread).
    bool join_within(unsigned ms) { return thread_.join_within(ms); }
    void join() { thread_.join(); }
    bool running() const { return thread_.joinable() && !thread_.finished(); }

    // Runs one line as the console thread does (without the echo and the closing ">").
    void execute(const std::u16string& line);

private:
    void run();

    Services& services_;
    StopSignal& stop_;
    platform::Thread thread_;
};

}  // namespace comlib
