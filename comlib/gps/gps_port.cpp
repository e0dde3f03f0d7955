// Opening and closing the GPS receiver, and the second generation's GPS thread.
//
// Compared with the receiver's first design: a second Tm2GPSOpen while the GPS thread runs
// starts no second thread; CloseSerial releases the port and waits for the reader, so a later
// OpenSerial opens it again.

#include "comlib/gps/gps_port.hpp"

#include <algorithm>

#include "comlib/gps/srl_comm.hpp"
#include "platform/serial/serial_devices.hpp"
#include "tamrelapi/alt_pci_qsys.hpp"

namespace comlib {

int GpsPort::open_serial() {
    if (state_.settings.get(&_TmSettingBlock_t::GPS) == 1) return 0;
    const bool opened = env_.gps_receiver != nullptr && env_.gps_receiver->open(platform::serial_device_path("COM5"));
    state_.settings.set(&_TmSettingBlock_t::GPS, opened ? 1U : 0U);
    return opened ? 0 : 1;
}

int GpsPort::close_serial() {
    if (state_.settings.get(&_TmSettingBlock_t::GPS) == 1 && env_.gps_receiver != nullptr &&
        env_.gps_receiver->running()) {
        env_.gps_receiver->close();
    }
    state_.settings.set(&_TmSettingBlock_t::GPS, 0);
    return 1;
}

int GpsPort::open_board_gps() {
    if (board_thread_.joinable()) return 0;  // one GPS thread at most
    unsigned count = 0;
    (void)env_.board_gps->String_Recevie_From_GPS_RxCount(count);
    if (count == 0) return 1;
    state_.settings.set(&_TmSettingBlock_t::GPS, 1);
    take_board_text(count);
    board_thread_ = platform::Thread::start_or_empty("tm-gps-board", [this] { poll_board(); });
    return board_thread_.joinable() ? 0 : 1;
}

void GpsPort::take_board_text(unsigned count) {
    const unsigned size = std::min(count, kChunkBytes);
    (void)env_.board_gps->String_Recevie_From_GPS_Data(board_bytes_.data(), size);
    if (env_.gps_receiver != nullptr) env_.gps_receiver->take_bytes(board_bytes_.data(), size);
}

void GpsPort::poll_board() {
    while (!stop_.requested()) {
        unsigned count = 0;
        (void)env_.board_gps->String_Recevie_From_GPS_RxCount(count);
        if (count != 0) take_board_text(count);
        (void)stop_.idle_for(count != 0 ? kBusyPollMs : kIdlePollMs);
    }
}

}  // namespace comlib
