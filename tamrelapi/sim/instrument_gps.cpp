// GPS text of the second-generation board (CALT_PCI_QSYS): the bytes its GPS receiver sent. Both
// calls first let the receiver deliver what it sent since the last call (gps_receiver.hpp); a
// refused call delivers nothing.

#include "tamrelapi/sim/arguments.hpp"
#include "tamrelapi/sim/instrument.hpp"
#include "tamrelapi/status.hpp"

namespace tamrel::sim {

unsigned Instrument::CALT_PCI_QSYS_String_Recevie_From_GPS_RxCount(unsigned& count) {
    // The FIFO never holds more than GpsText::default_capacity bytes, so the count fits.
    return get("CALT_PCI_QSYS::String_Recevie_From_GPS_RxCount", Needs::second_open, count, [this] {
        gps_receiver_.deliver(gps_text_);
        return static_cast<unsigned>(gps_text_.waiting());
    });
}

unsigned Instrument::CALT_PCI_QSYS_String_Recevie_From_GPS_Data(unsigned char* buffer,
                                                                unsigned count) {
    if (const unsigned refused = enter("CALT_PCI_QSYS::String_Recevie_From_GPS_Data",
                                       Needs::second_open, arg("count", count))) {
        return refused;
    }
    gps_receiver_.deliver(gps_text_);
    if (count == 0) return api::status_ok;
    if (buffer == nullptr) return api::status_invalid_argument;
    gps_text_.take(buffer, count);
    return api::status_ok;
}

}  // namespace tamrel::sim
