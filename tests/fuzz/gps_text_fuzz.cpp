// Fuzz target: bytes from a GPS receiver through the receiver's accumulator and the sentence
// parser, in chunks as the reader thread would gather them. The first input byte gives the chunk
// size (1 to 256), the second whether a capture accepts the text. Promises: every sentence
// handed on begins with "$", holds "GPRMC" and a CR LF, holds no other "$", and the pending text
// never grows beyond its cap.

#include <algorithm>

#include "comlib/core/gps_sentences.hpp"
#include "comlib/gps/srl_comm.hpp"
#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t chunk = std::size_t{data[0]} + 1;
    comlib::GpsSentences store;
    store.set_accept((data[1] & 1) != 0);
    CSRL_Comm receiver(store);
    for (std::size_t at = 2; at < size; at += chunk) {
        receiver.take_bytes(data + at, std::min(chunk, size - at));
        fuzz::require(receiver.pending_text().size() <= comlib::GpsTextParser::kMaxPending);
        std::u16string sentence;
        while (store.take_newest(sentence)) {
            fuzz::require(sentence.starts_with(u"$"));
            fuzz::require(sentence.find(u"GPRMC") != std::u16string::npos);
            fuzz::require(sentence.find(u"\r\n") != std::u16string::npos);
            fuzz::require(sentence.find(u'$', 1) == std::u16string::npos);
        }
    }
    return 0;
}
