#pragma once
// The host's "sim" commands: act on the simulated instrument behind the device library, as an
// operator at the bench acts on a real one, and tell what it is doing.
//
//   sim trigger   an edge at the trigger input; the input is latched, so it reads 1 until the
//                 session rearms it (SetTriggerInLevel 0, after it saves an event)
//   sim status    the board (sim1, sim2 or none) and whether it is open, the trigger input, the
//                 capture source's content and pacing, and the counters of its current or last
//                 run (bytes produced, delivered, lost, waiting, discarded; FIFO overflows)
//   sim           (or "sim" with any other word) the list of these commands
//
// With --device none no board is fitted: "sim trigger" and "sim status" say so and act on nothing.
// Everything goes through the simulator's control interface (tamrelapi/sim/control.hpp).
//
// Thread-safety: called on the host's main thread only.

#include <string>
#include <vector>

#include "host/output_queue.hpp"

// The lines "help" shows for the sim commands, and the list "sim" prints.
inline constexpr const char* kSimTriggerHelp =
    "sim trigger — raise the simulated board's trigger input (it reads 1 until the session rearms it)";
inline constexpr const char* kSimStatusHelp =
    "sim status — what the simulated board does: device, open, trigger input, capture content, pacing, counts";

// True when `line`'s command word is "sim" (and it was answered on `out`).
bool run_sim_command(const std::string& line, OutputQueue& out);

// The lines "sim status" prints, from the simulator as it stands now.
std::vector<std::string> describe_simulator();
