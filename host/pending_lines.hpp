#pragma once
// PendingLines: the operator's lines on their way into the session, in the order they were read.
// A line is delivered as soon as it is added when nothing waits before it. When the delivery is
// refused (the session's command queue is full) the line is kept, and so is every line added
// after it, until deliver_waiting() finds room again. Nothing read is ever dropped; the host's
// loop stops reading input while lines wait, so what waits here is at most what the last read
// brought (see main.cpp).
//
// Thread-safety: none; the host's main loop owns it.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

class PendingLines {
public:
    // Hands one line on: true when it was taken, false when it cannot be taken now (no room in
    // the command queue, or a host command waiting for the console to finish what came before).
    using Deliver = std::function<bool(const std::string& line)>;

    explicit PendingLines(Deliver deliver) : deliver_(std::move(deliver)) {}

    // Adds `line` after those waiting, then delivers what it can.
    void add(std::string line);
    // Delivers the waiting lines, oldest first, until one is refused or none is left.
    void deliver_waiting();

    bool empty() const { return lines_.empty(); }
    std::size_t size() const { return lines_.size(); }

private:
    Deliver deliver_;
    std::deque<std::string> lines_;
};
