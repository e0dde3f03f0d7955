#pragma once
// Malformed datagrams for the instrument's two receiving ports (docs/protocol.md), made from a
// seeded generator so that a run is repeatable. None of them is a packet the session may act on:
// every one must be dropped unread or refused without a reply. Several look like commands that
// would change a recording if they were taken (a record stop behind a wrong magic, a capture
// time cut short), so a session that acts on one shows it in the recording.
//
// Main port (each kind in turn):
//   empty           no byte at all
//   short header    1 to 19 bytes: the magic and a record-stop identifier cut off
//   wrong magic     a whole, valid-looking command (record stop, disconnect, capture time ...)
//                   under a magic one bit off or random
//   truncated field the magic and an identifier whose line needs a number or a record, with
//                   fewer payload bytes than that field and a huge length field
//   unknown id      the magic, an identifier beyond the table, a huge length field
//   no-line id      the magic and an identifier that has no console line (raw data, reports)
//   oversized       more than the 2,048 bytes a datagram may hold, under an unknown identifier
//   random bytes    0 to 2,100 random bytes that do not begin with the magic
// Player-API port: short frames, the API magic over random bytes, a main-port command sent to
// the wrong port, random bytes.
//
// Used by the fault tests and the soak benchmark; no test framework needed.
//
// Thread-safety: none; one thread draws from a generator.

#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

namespace tamrel::test {

class MalformedDatagrams {
public:
    static constexpr std::uint32_t kMagic = 0x057B51B8;
    static constexpr std::uint32_t kApiMagic = 0x057B50B7;
    static constexpr std::size_t kHeader = 20;
    static constexpr std::size_t kMaxReceive = 2048;
    static constexpr unsigned kMainKinds = 8;
    static constexpr unsigned kApiKinds = 4;

    explicit MalformedDatagrams(std::uint64_t seed = 20240611) : random_(seed) {}

    // The next datagram for the main port.
    const std::vector<std::uint8_t>& next_main() {
        bytes_.clear();
        switch (main_turn_++ % kMainKinds) {
        case 0: break;  // empty
        case 1: short_header(); break;
        case 2: wrong_magic(); break;
        case 3: truncated_field(); break;
        case 4: header(kMagic, below(131, 0xFFFFFFFFU), huge_length(), random_payload(0, kMaxReceive - kHeader)); break;
        case 5: no_line_id(); break;
        case 6: header(kMagic, below(131, 0xFFFFFFFFU), huge_length(), random_payload(kMaxReceive, 4096)); break;
        default: random_bytes(); break;
        }
        return bytes_;
    }

    // The next datagram for the player-API port.
    const std::vector<std::uint8_t>& next_api() {
        bytes_.clear();
        switch (api_turn_++ % kApiKinds) {
        case 0:  // shorter than the API's frame
            put_u32(kApiMagic);
            bytes_.resize(below(0, 11));
            break;
        case 1:  // the API magic over random bytes
            put_u32(kApiMagic);
            append_random(below(8, kMaxReceive + 100));
            break;
        case 2:  // a record stop for the main port, sent to the wrong one
            header(kMagic, kRecordStops[below(0, 1)], 2, {});
            break;
        default: random_bytes(); break;
        }
        return bytes_;
    }

private:
    // Identifiers that would change a running recording if their packet were taken.
    static constexpr std::uint32_t kRecordStops[] = {6, 94};
    static constexpr std::uint32_t kDangerous[] = {2, 6, 24, 52, 53, 94};
    // Identifiers whose line needs a field, with the payload bytes the field needs.
    struct Needs {
        std::uint32_t id;
        std::uint32_t bytes;
    };
    static constexpr Needs kFields[] = {
        {1, 2},   {18, 4},  {24, 4},  {28, 4},  {34, 4},  {39, 4},  {40, 4},  {52, 4},  {53, 4},
        {70, 4},  {88, 4},  {31, 4},  {71, 4},  {79, 4},  {26, 2},  {32, 2},  {75, 2},  {84, 2},
        {29, 12}, {110, 12}, {41, 4}, {42, 4},  {64, 8},  {128, 8}, {65, 24}, {109, 8}, {112, 4},
        {123, 8},
    };
    static constexpr std::uint32_t kNoLine[] = {3, 4, 13, 14, 43, 44, 45, 48, 60, 63, 69, 113};

    std::uint32_t below(std::uint32_t low, std::uint32_t high) {
        return std::uniform_int_distribution<std::uint32_t>(low, high)(random_);
    }
    std::uint32_t huge_length() {
        static constexpr std::uint32_t kHuge[] = {0xFFFFFFFFU, 0x80000000U, 0x7FFFFFFFU, 2029, 65536};
        return kHuge[below(0, 4)];
    }
    std::vector<std::uint8_t> random_payload(std::size_t low, std::size_t high) {
        std::vector<std::uint8_t> payload(below(static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high)));
        for (auto& b : payload) b = static_cast<std::uint8_t>(random_());
        return payload;
    }
    void put_u32(std::uint32_t value) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + 4);
        std::memcpy(bytes_.data() + at, &value, 4);
    }
    void append_random(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) bytes_.push_back(static_cast<std::uint8_t>(random_()));
    }
    void header(std::uint32_t magic, std::uint32_t cmd, std::uint32_t length, const std::vector<std::uint8_t>& payload) {
        put_u32(magic);
        put_u32(cmd);
        put_u32(below(0, 4));  // kind
        put_u32(length);
        put_u32(0);            // address
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    }
    void short_header() {
        header(kMagic, kRecordStops[below(0, 1)], 0, {});
        bytes_.resize(below(1, kHeader - 1));
    }
    void wrong_magic() {
        const std::uint32_t magic = below(0, 1) == 0 ? kMagic ^ (1U << below(0, 31)) : static_cast<std::uint32_t>(random_());
        std::vector<std::uint8_t> payload(4, 0);
        const std::uint32_t one = 1;  // a complete field: capture time 1, stop type 1, ...
        std::memcpy(payload.data(), &one, 4);
        header(magic == kMagic ? magic ^ 1U : magic, kDangerous[below(0, 5)], 4, payload);
    }
    void truncated_field() {
        const Needs& needs = kFields[below(0, static_cast<std::uint32_t>(std::size(kFields) - 1))];
        std::vector<std::uint8_t> payload(below(0, needs.bytes - 1));
        // Bytes of 1: a field read past what arrived (from the zeroed rest of the buffer) would
        // be a setting that shows, such as a capture time of 1 second where one byte came.
        for (auto& b : payload) b = 1;
        header(kMagic, needs.id, huge_length(), payload);
    }
    void no_line_id() {
        header(kMagic, kNoLine[below(0, static_cast<std::uint32_t>(std::size(kNoLine) - 1))], huge_length(),
               random_payload(0, 64));
    }
    void random_bytes() {
        append_random(below(0, kMaxReceive + 52));
        if (bytes_.size() >= 4) {
            std::uint32_t first = 0;
            std::memcpy(&first, bytes_.data(), 4);
            if (first == kMagic) bytes_[0] ^= 0xFF;
        }
    }

    std::mt19937_64 random_;
    std::vector<std::uint8_t> bytes_;
    unsigned main_turn_ = 0;
    unsigned api_turn_ = 0;
};

}  // namespace tamrel::test
