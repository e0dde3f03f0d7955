#pragma once
// Little-endian wire fields appended one after another, for building the payloads a test sends
// or expects: Fields().i32(7).i64(-1).zeros(4).bytes.
//
// Thread-safety: plain data; one thread builds it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamrel::test {

struct Fields {
    std::vector<std::uint8_t> bytes;
    Fields& i32(std::int32_t v) { return put(static_cast<std::uint32_t>(v), 4); }
    Fields& i64(std::int64_t v) { return put(static_cast<std::uint64_t>(v), 8); }
    Fields& f64(double v) { return put(std::bit_cast<std::uint64_t>(v), 8); }
    Fields& zeros(std::size_t n) {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    Fields& put(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
};

}  // namespace tamrel::test
