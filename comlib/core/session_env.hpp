#pragma once
// SessionEnv: everything outside the session that its components reach — the device library,
// the drive table, the file catalogue, the network settings, the clock and the disk rescan
// command — handed to the session when it is made. The session never reaches a process-wide
// object on its own; a test builds an environment of its own (another drive table, a clock it
// steps, network settings with a port offset, a rescan command) and hands it in.
//
// Thread-safety: the environment is fixed for the session's life and read from every thread.
// What it points to states its own rules (the device library and the drive table are safe from
// any thread; the file catalogue is used by the console thread only).

#include <cstdint>
#include <string>
#include <vector>

#include "comlib/core/export.hpp"
#include "comlib/core/ports.hpp"
#include "platform/sys/time.hpp"

class CTamrelAPI;
class CPLXIO;
class CRfDC;
class CRfAtten;
class CALT_PCI_QSYS;
class CAD9789;
class CTmFileManage;
class CSRL_Comm;
namespace platform {
class DriveTable;
}

namespace comlib {

class GpsSentences;

// Where the sockets bind and which sources they hear.
class NetSettings {
public:
    virtual ~NetSettings() = default;
    // `base` (one of the ports above) moved by the process's port offset.
    virtual std::uint16_t port(std::uint16_t base) const = 0;
    virtual std::uint32_t bind_address() const = 0;  // network byte order; 0 for any
    virtual bool source_allowed(std::uint32_t address_be) const = 0;
};

// Milliseconds, for the periodic threads and the settle waits of the board, and the local
// calendar time the event recorder names its files after.
class Clock {
public:
    virtual ~Clock() = default;
    // A wrapping millisecond tick; compare with platform::tick_elapsed.
    virtual std::uint32_t tick_ms() const = 0;
    virtual void sleep_ms(std::uint32_t ms) const = 0;
    virtual platform::LocalTime local_time() const { return platform::local_time(); }
};

// The command that asks the operating system to look for disks again (the host's
// --rescan-command), run without a shell, and how long it may take.
struct RescanCommand {
    std::vector<std::string> argv;  // empty: none is configured
    unsigned timeout_ms = 60'000;
};

struct SessionEnv {
    const CTamrelAPI* device;
    const CPLXIO* board_registers;  // the first generation's local bus (power, FPGA version)
    const CRfDC* capture_module;
    const CRfAtten* play_module;
    const CALT_PCI_QSYS* board_gps;  // the second generation's GPS interface
    const CAD9789* arb_converter;    // the first generation's play DAC (the arbitrary rate)
    platform::DriveTable* drives;
    CTmFileManage* catalogue;
    const NetSettings* net;
    const Clock* clock;
    const RescanCommand* rescan;
    // The GPS receiver of the process (the first generation's serial port, the accumulator and
    // the parser) and the store of its sentences, which the capture modes take from.
    CSRL_Comm* gps_receiver = nullptr;
    GpsSentences* gps_sentences = nullptr;

    // The process-wide objects: the device library, the process's drive table, file catalogue,
    // network settings, clock, rescan command and GPS receiver.
    static const SessionEnv& process();
};

// The rescan command of the process; set by the host before it makes the session.
TM_EXPORT void set_process_rescan_command(std::vector<std::string> argv);

}  // namespace comlib
