#pragma once
// A session for the fuzz targets that feed it outside input: a drives folder of its own, ports
// of its own (fuzzing processes may run side by side), the simulated second-generation
// instrument, and a seed recording ("seed.wpj", three seconds) that inputs can open and play.
// The simulated board runs in real time: a stop then waits at most one block's transfer.
//
// Thread-safety: made once per process, before the first input; the fuzz thread then acts as
// the console thread would, while the session's own threads run.

#include <memory>

#include "comlib/core/ports.hpp"
#include "comlib/session/session_parts.hpp"
#include "comlib/session/tamrel_com_mfc.hpp"
#include "platform/fs/drive_table.hpp"
#include "platform/net/net_settings.hpp"
#include "platform/serial/serial_devices.hpp"
#include "tamrelapi/sim/control.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tests/support/port_offset.hpp"

namespace fuzz {

class FuzzSession {
public:
    explicit FuzzSession(bool open_device) {
        if (!platform::set_process_drives_root(folder_.root().string()).ok()) std::abort();
        if (!comlib::set_port_offset(pick_port_offset()).ok()) std::abort();
        if (!platform::set_bind_address("127.0.0.1").ok()) std::abort();
        platform::set_serial_device_path("COM5", (folder_.root() / "no-such-tty").string());
        write_seed_recording();
        namespace control = tamrel::sim::control;
        control::reset(tamrel::api::DeviceKind::second_generation);
        if (!control::set_capture_pacing(tamrel::api::CapturePacing{false, 1.0}).ok()) std::abort();
        if (!control::set_play_pacing(tamrel::api::CapturePacing{false, 1.0}).ok()) std::abort();
        session_ = std::make_unique<CTamrelComMFC>();
        if (open_device && session_->TmOpenDevice() != 0) std::abort();
    }

    CTamrelComMFC& session() { return *session_; }
    comlib::SessionParts& parts() { return comlib::parts_of(*session_); }

private:
    void write_seed_recording() const {
        const auto record = folder_.record_folder();
        write_sparse(record / "seed.iqw", 3 * 40'000'000);
        std::u16string text =
            u"$Ver,1,IQ FileName,seed.iqw,IQ Rate,10000000,Center,474000000,Tracking,1,AGC,0\r\n";
        for (const char16_t* second : {u"1", u"2", u"3"}) {
            text += u"$GAIN,1.5,POWER,-30.0,,,TIME,";
            text += second;
            text += u"\r\n";
        }
        write_file(record / "seed.wpj", utf16_file_bytes(text));
    }

    DrivesFolder folder_;
    std::unique_ptr<CTamrelComMFC> session_;
};

}  // namespace fuzz
