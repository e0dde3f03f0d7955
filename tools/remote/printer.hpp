#pragma once
// Prints received packets one line each, except raw data: a transfer's chunks (hundreds per
// spectrum) become one summary line, written when the transfer ends (another packet, a new
// first chunk, or flush()); the black-box recorder's spectrum position (63/157), should it come
// between a spectrum's chunks, is printed without ending the transfer. A copy's progress is drawn
// as a bar (progress.hpp): on a terminal one line redrawn in place and ended by the next output,
// elsewhere a line per drawing.
//
// Thread-safety: none; one printer per output, used by one thread.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "tools/remote/packet_codec.hpp"
#include "tools/remote/progress.hpp"

namespace tamrel::remote {

class PacketPrinter {
public:
    // `terminal`: the output is a terminal, where the progress bar is redrawn with '\r'.
    explicit PacketPrinter(std::ostream& out, bool terminal = false)
        : out_(out), terminal_(terminal), throttle_(terminal) {}
    PacketPrinter(const PacketPrinter&) = delete;
    PacketPrinter& operator=(const PacketPrinter&) = delete;
    ~PacketPrinter() { flush(); }

    void print(const Packet& packet);
    // A line of the client's own, after any pending raw summary.
    void line(const std::string& text);
    // Draws the progress bar at `percent`, when the throttle lets it through.
    void progress(std::uint32_t percent);
    // Ends a bar left open on a terminal and writes the pending raw summary, if any.
    void flush();

private:
    // Ends a bar left open on a terminal.
    void end_bar();

    std::ostream& out_;
    bool terminal_;
    ProgressThrottle throttle_;
    bool bar_open_ = false;  // a bar is drawn on a terminal line not yet ended
    std::uint32_t raw_cmd_ = 0;
    std::size_t raw_chunks_ = 0;
    std::size_t raw_bytes_ = 0;
};

}  // namespace tamrel::remote
