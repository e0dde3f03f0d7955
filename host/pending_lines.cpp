/*
 * Keeps waiting lines in a deque and delivers them front first through deliver_.
 */
#include "host/pending_lines.hpp"

void PendingLines::add(std::string line) {
    lines_.push_back(std::move(line));
    deliver_waiting();
}

void PendingLines::deliver_waiting() {
    while (!lines_.empty() && deliver_(lines_.front())) lines_.pop_front();
}
