#include "tools/remote/printer.hpp"

#include "tools/remote/bbr_records.hpp"
#include "tools/remote/describe.hpp"

namespace tamrel::remote {

void PacketPrinter::print(const Packet& packet) {
    if (is_raw_data(packet)) {
        const bool first_chunk = packet.kind == TM_RW_RAW_FIRST;
        if (raw_chunks_ > 0 && (first_chunk || packet.cmd != raw_cmd_)) flush();
        raw_cmd_ = packet.cmd;
        ++raw_chunks_;
        raw_bytes_ += packet.payload.size();
        return;
    }
    if (raw_chunks_ > 0 && is_bbr_notice(packet, TM_RW_BBR_INFO)) {
        // A spectrum's ring position belongs to the spectrum: one that comes between its chunks
        // leaves the transfer going on, and its summary pending.
        end_bar();
        out_ << describe_packet(packet) << std::endl;
        return;
    }
    flush();
    out_ << describe_packet(packet) << std::endl;
}

void PacketPrinter::line(const std::string& text) {
    flush();
    out_ << text << std::endl;
}

void PacketPrinter::progress(std::uint32_t percent) {
    if (!throttle_.show(percent)) return;
    if (terminal_) {
        // Redrawn over the bar's own line; a pending raw summary first gets a line of its own.
        if (raw_chunks_ > 0) flush();
        out_ << '\r' << progress_bar(percent) << std::flush;
        bar_open_ = true;
        return;
    }
    flush();
    out_ << progress_bar(percent) << std::endl;
}

void PacketPrinter::end_bar() {
    if (!bar_open_) return;
    out_ << std::endl;
    bar_open_ = false;
}

void PacketPrinter::flush() {
    end_bar();
    if (raw_chunks_ == 0) return;
    out_ << "[" << raw_cmd_ << "/raw] raw data, " << raw_chunks_ << " chunks, " << raw_bytes_ << " bytes"
         << std::endl;
    raw_chunks_ = 0;
    raw_bytes_ = 0;
}

}  // namespace tamrel::remote
