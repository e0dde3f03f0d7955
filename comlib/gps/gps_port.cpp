// Opening and closing the GPS receiver: the serial port COM5 of a first-generation instrument, or
// the board's GPS interface of a second-generation one. Sentences are read and parsed by the GPS
// reader, which arrives with GPS support; opening only takes the receiver into use.

#include <cstdio>
#include <vector>

#include "comlib/gps/gps_port.hpp"
#include "platform/serial/serial_devices.hpp"
#include "tamrelapi/alt_pci_qsys.hpp"

namespace comlib {
namespace {
constexpr unsigned kGpsChunkBytes = 50'000;
}  // namespace

int GpsPort::open_serial() {
    if (state_.settings.get(&_TmSettingBlock_t::GPS) == 1) return 0;
    auto port = std::make_unique<platform::SerialPort>();
    platform::SerialConfig config;  // 9600 baud, no parity, 8 data bits, 1 stop bit, no handshake
    if (!port->open(platform::serial_device_path("COM5")).ok() || !port->configure(config).ok()) {
        std::fputs("\nGPS Port Fail", stdout);
        std::fflush(stdout);
        state_.settings.set(&_TmSettingBlock_t::GPS, 0);
        return 1;
    }
    (void)port->purge(platform::PurgeWhat::both);
    (void)port->set_dtr(true);  // pseudo-terminals have no modem lines
    port_ = std::move(port);
    run_.store(1);
    state_.settings.set(&_TmSettingBlock_t::GPS, 1);
    return 0;
}

int GpsPort::close_serial() {
    if (state_.settings.get(&_TmSettingBlock_t::GPS) == 1 && run_.load() == 1 && port_) {
        run_.store(0);
        (void)port_->set_dtr(false);
        (void)port_->purge(platform::PurgeWhat::both);
        port_->close();
    }
    state_.settings.set(&_TmSettingBlock_t::GPS, 0);
    return 1;
}

int GpsPort::open_board_gps() {
    unsigned count = 0;
    if (env_.board_gps->String_Recevie_From_GPS_RxCount(count) != 0 || count == 0) return 1;
    state_.settings.set(&_TmSettingBlock_t::GPS, 1);
    // What arrived before anyone listened is taken off the board; the GPS reader parses it once
    // GPS support exists.
    std::vector<unsigned char> accumulator(std::min(count, kGpsChunkBytes));
    (void)env_.board_gps->String_Recevie_From_GPS_Data(accumulator.data(),
                                                      static_cast<unsigned>(accumulator.size()));
    return 0;
}

}  // namespace comlib
