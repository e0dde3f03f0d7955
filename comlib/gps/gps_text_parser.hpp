#pragma once
// GpsTextParser: turns the text a GPS receiver sends into "$GPRMC" sentences. The text is cut at
// every "$"; a piece holding "GPRMC" and a CR LF is a sentence ("$" + the piece, up to the next
// "$", line end included); any other piece is kept as the pending text and joined with the next
// text, unless it already holds a CR LF (a complete sentence of another kind, dropped).
//
// The pending text is capped at kMaxPending characters: a receiver that sends neither "$" nor
// a line end (noise on the line, a wrong baud rate) would otherwise make it grow without bound.
// A sentence is at most 82 characters; what goes beyond the cap is dropped.
//
// Thread-safety: none; the one producer thread of the receiver owns it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace comlib {

class GpsTextParser {
public:
    static constexpr std::size_t kMaxPending = 1024;
    using Sink = std::function<void(std::u16string sentence)>;

    // Parses `text`, handing every complete "$GPRMC" sentence to `sink` in order.
    void parse(std::u16string_view text, const Sink& sink);
    const std::u16string& pending() const { return pending_; }
    void clear() { pending_.clear(); }

private:
    std::u16string pending_;
};

// The accumulated bytes as text: each byte one character (the receiver's text is ASCII), up to
// the first zero byte and at most `limit` characters.
std::u16string gps_bytes_as_text(const unsigned char* bytes, std::size_t count, std::size_t limit);

}  // namespace comlib
