#pragma once
// Where a platform::Status turns into one of the session's codes, its detail (what failed, the
// system error) goes to the process log on stderr first: the host hears the session's code, the
// operator's log keeps the cause.
//
// Thread-safety: may be called from any thread; each call writes one line with one write.

#include "platform/status.hpp"

namespace comlib {

// Logs `what` with the detail of `status` and returns `code`.
unsigned log_status(const char* what, const platform::Status& status, unsigned code);

}  // namespace comlib
