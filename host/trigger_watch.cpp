#include "host/trigger_watch.hpp"

#include <cinttypes>
#include <cstdio>

std::optional<std::string> TriggerWatch::look(const comlib::BlackBoxStatus& status) {
    if (!status.trigger_seen) {
        marked_ = false;  // rearmed: the next trigger is a new one
        return std::nullopt;
    }
    if (marked_ || !status.recording || status.file < 0) return std::nullopt;
    marked_ = true;
    char line[96];
    std::snprintf(line, sizeof line, "bbrevent %d %" PRIu64 " 6", status.file, status.position);
    return std::string(line);
}

std::optional<std::string> TriggerWatch::tick(const CTamrelComMFC& session, std::string& notice) {
    std::optional<std::string> line = look(comlib::black_box_status(session));
    if (line) notice = "Trigger input: marking a TRIGGER event (" + *line + ")";
    return line;
}
