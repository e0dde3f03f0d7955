/*
 * Turns the session's trigger input into at most one console line per trigger. tick() asks the
 * event recorder first and, only when it is not recording, the black box. Both look() overloads
 * share the marked_ flag, which is cleared whenever the session reports the input rearmed.
 */
#include "host/trigger_watch.hpp"

#include <cinttypes>
#include <cstdio>

std::optional<std::string> TriggerWatch::look(const comlib::BlackBoxStatus& status) {
    if (!status.trigger_seen) {
        // Clearing here is the only way marked_ resets, so a trigger that stays latched is acted
        // on once.
        marked_ = false;  // rearmed: the next trigger is a new one
        return std::nullopt;
    }
    // A negative file means the black box has no file to mark in, so nothing is marked and marked_
    // stays false.
    if (marked_ || !status.recording || status.file < 0) return std::nullopt;
    marked_ = true;
    char line[96];
    std::snprintf(line, sizeof line, "bbrevent %d %" PRIu64 " 6", status.file, status.position);
    return std::string(line);
}

std::optional<std::string> TriggerWatch::look(const comlib::EventRecordStatus& status, std::string& notice) {
    if (!status.trigger_seen) {
        marked_ = false;
        return std::nullopt;
    }
    if (marked_ || !status.recording) return std::nullopt;
    marked_ = true;
    // The trigger is still counted as handled, so the refusal notice appears once, not at every
    // tick.
    if (status.pending) {
        notice = "Trigger input: an event is being collected already, no new event";
        return std::nullopt;
    }
    const std::string line = "evtgen Trigger input";
    notice = "Trigger input: generating an event (" + line + ")";
    return line;
}

std::optional<std::string> TriggerWatch::tick(const CTamrelComMFC& session, std::string& notice) {
    const comlib::EventRecordStatus events = comlib::event_record_status(session);
    // While the event recorder records, the black box is not consulted.
    if (events.recording) return look(events, notice);
    std::optional<std::string> line = look(comlib::black_box_status(session));
    if (line) notice = "Trigger input: marking a TRIGGER event (" + *line + ")";
    return line;
}
