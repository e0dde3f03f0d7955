/*
 * Builds the first line of a black-box event file from an event's mark, and turns the 56-byte
 * remote event request into that mark. The line is put together key by key from the event key
 * table, with the mask's values picked by mask type. The request decoder reads each field byte by
 * byte, so the host's own byte order plays no part.
 */
#include "comlib/blackbox/event_file.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "comlib/files/file_keys.hpp"
#include "platform/text/format.hpp"

namespace comlib {
namespace {

std::u16string_view event_key(_TmBlackBoxEventKey_e id) { return key_text(black_box_event_keys()[id]); }

// The first value plus 0.5, truncated, held to the int range (NaN gives 0).
std::int32_t rounded_value(double value) {
    const double shifted = value + 0.5;
    // NaN is the only value unequal to itself, and it gives 0. Outside the int range the cast
    // would be undefined, which is why the clamps below come first.
    if (!(shifted == shifted)) return 0;
    if (shifted >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (shifted <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // The cast truncates toward zero, so 2.5 gives 3 but -2.7 gives -2 (-2.2 truncated).
    return static_cast<std::int32_t>(shifted);
}

}  // namespace

std::u16string event_file_first_line(const EventMark& mark, std::int32_t keep, std::u16string_view event_name) {
    std::u16string line = platform::format(u"%s,%d,%s,%d,%s,%s,%s,%I64d,%s,%s,", event_key(TM_BBE_KEY_VERSION), 1,
                                           event_key(TM_BBE_KEY_TOTAL), keep, event_key(TM_BBE_KEY_EVENT),
                                           event_name, event_key(TM_BBE_KEY_POSITION), mark.position,
                                           event_key(TM_BBE_KEY_MASK), black_box_mask_text(mark.mask_type));
    // ATSC to DTMB are taken as one contiguous run of the enumeration, and the first of their
    // values is written as a whole number.
    if (mark.mask_type >= TM_BBR_MASK_ATSC && mark.mask_type <= TM_BBR_MASK_DTMB) {
        platform::format_to(line, u"%d,%.1f,%.1f,\r\n", rounded_value(mark.values[0]), mark.values[1],
                            mark.values[2]);
    } else if (mark.mask_type == TM_BBR_MASK_BWPOWER) {
        platform::format_to(line, u"%.1f,%.1f,%.1f,\r\n", mark.values[0], mark.values[1], mark.values[2]);
    } else {
        // Every other type, TRIGGER included, leaves the three value fields empty.
        line += u",,,\r\n";
    }
    return line;
}

EventMark decode_event_request(const std::array<std::uint8_t, kEventRequestBytes>& bytes) {
    const auto i32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) v |= std::uint32_t{bytes[at + k]} << (8 * k);
        return static_cast<std::int32_t>(v);
    };
    const auto u64 = [&](std::size_t at) {
        std::uint64_t v = 0;
        for (std::size_t k = 0; k < 8; ++k) v |= std::uint64_t{bytes[at + k]} << (8 * k);
        return v;
    };
    EventMark mark;
    mark.mask_type = i32(0);
    mark.file_index = i32(8);
    mark.position = static_cast<std::int64_t>(u64(16));
    for (std::size_t k = 0; k < 3; ++k) {
        const std::uint64_t raw = u64(24 + 8 * k);
        // The eight bytes are the double's bit pattern, and memcpy reinterprets them without
        // breaking aliasing rules.
        std::memcpy(&mark.values[k], &raw, sizeof raw);
    }
    return mark;
}

}  // namespace comlib
