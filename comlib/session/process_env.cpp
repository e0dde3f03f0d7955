// The process-wide environment: the device library, the process's drive table, file catalogue,
// network settings, clock and rescan command. Composed here, at the top, so that no component
// reaches a process-wide object on its own.

#include "comlib/core/session_env.hpp"
#include "comlib/files/file_manage.hpp"
#include "comlib/gps/srl_comm.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/net/net_settings.hpp"
#include "platform/net/source_filter.hpp"
#include "platform/sys/time.hpp"
#include "tamrelapi/alt_pci_qsys.hpp"
#include "tamrelapi/converters.hpp"
#include "tamrelapi/plx_io.hpp"
#include "tamrelapi/rf_modules.hpp"
#include "tamrelapi/tamrel_api.hpp"

namespace comlib {
namespace {

class ProcessNetSettings final : public NetSettings {
public:
    std::uint16_t port(std::uint16_t base) const override { return platform::port_with_offset(base); }
    std::uint32_t bind_address() const override { return platform::bind_address(); }
    bool source_allowed(std::uint32_t address_be) const override { return platform::source_allowed(address_be); }
};

class ProcessClock final : public Clock {
public:
    std::uint32_t tick_ms() const override { return platform::tick_ms(); }
    void sleep_ms(std::uint32_t ms) const override { platform::sleep_ms(ms); }
};

RescanCommand& process_rescan() {
    static RescanCommand rescan;
    return rescan;
}

}  // namespace

void set_process_rescan_command(std::vector<std::string> argv) { process_rescan().argv = std::move(argv); }

const SessionEnv& SessionEnv::process() {
    static const CTamrelAPI device;
    static const ProcessNetSettings net;
    static const ProcessClock clock;
    static const SessionEnv env{&device,  &gc_PLXIO,          &gc_RfDC, &gc_RfAtten, &gc_AltPciQSys, &gc_AD9789,
                                &platform::process_drives(), &tm_file_manage(), &net, &clock, &process_rescan(),
                                &srl_comm(), &srl_comm().sentences()};
    return env;
}

}  // namespace comlib
