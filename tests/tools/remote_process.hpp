#pragma once
// tamrel-remote run as a process by a test, with the test's port offset and a timeout: its
// arguments, and a run to its end. The including test target defines TAMREL_REMOTE_PATH.
//
// Thread-safety: the test's thread only.

#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace tamrel::test {

inline std::vector<std::string> remote_args(int port_offset, int timeout_s, const std::vector<std::string>& command) {
    std::vector<std::string> a = {"--port-offset", std::to_string(port_offset), "--timeout", std::to_string(timeout_s)};
    a.insert(a.end(), command.begin(), command.end());
    return a;
}

// Runs the client to its end; its exit code (-1 when it did not end), its output and errors.
inline int run_remote(int port_offset, int timeout_s, const std::vector<std::string>& command, std::string& out,
                      std::string& err) {
    ChildProcess remote(TAMREL_REMOTE_PATH, remote_args(port_offset, timeout_s, command));
    const auto code = remote.wait_exit();
    out = remote.output();
    err = remote.errors();
    return code.value_or(-1);
}

}  // namespace tamrel::test
