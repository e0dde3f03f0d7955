#include "comlib/gps/gps_text_parser.hpp"

namespace comlib {
namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

}  // namespace

void GpsTextParser::parse(std::u16string_view text, const Sink& sink) {
    std::u16string work = std::move(pending_);
    work += text;
    pending_.clear();
    std::size_t start = 0;
    while (start <= work.size()) {
        std::size_t end = work.find(u'$', start);
        if (end == std::u16string::npos) end = work.size();
        const std::u16string_view piece(work.data() + start, end - start);
        if (!piece.empty()) {
            pending_.clear();
            std::u16string sentence = u"$";
            sentence += piece;
            if (piece.find(u"GPRMC") != std::u16string_view::npos && piece.find(kLineEnd) != std::u16string_view::npos) {
                sink(std::move(sentence));
            } else {
                pending_ = std::move(sentence);
            }
        }
        start = end + 1;
    }
    // A complete sentence of another kind is dropped; one still without its line end waits for
    // the next text, unless it has grown beyond any sentence.
    if (pending_.find(kLineEnd) != std::u16string::npos || pending_.size() > kMaxPending) pending_.clear();
}

std::u16string gps_bytes_as_text(const unsigned char* bytes, std::size_t count, std::size_t limit) {
    std::u16string text;
    for (std::size_t i = 0; i < count && i < limit && bytes[i] != 0; ++i) text.push_back(static_cast<char16_t>(bytes[i]));
    return text;
}

}  // namespace comlib
