// The host program's version: read from the fixed-file-information record its executable carries.

#include "comlib/device/software_version.hpp"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace comlib {

_TmVer_u software_version() {
    // The host program carries a fixed-file-information record: the signature BD 04 EF FE, the
    // structure version, then the file version as two words (major<<16 | minor, build<<16 |
    // revision). The running executable's file is searched for it; the last one found wins.
    //
    // This function may be linked into the program it searches, so the signature must not stand
    // in its own code or constants: it is kept inverted and turned round at run time.
    _TmVer_u version{};
    version.value = 0;
    std::ifstream file("/proc/self/exe", std::ios::binary);
    if (!file) return version;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    static volatile std::uint32_t inverted_signature = ~std::uint32_t{0xFEEF04BD};
    const std::uint32_t signature = ~inverted_signature;
    constexpr std::size_t kRecordBytes = 16;  // signature, structure version, two version words
    for (std::size_t i = 0; i + kRecordBytes <= bytes.size(); ++i) {
        std::uint32_t candidate = 0;
        std::memcpy(&candidate, &bytes[i], sizeof candidate);
        if (candidate != signature) continue;
        std::uint32_t high = 0;
        std::uint32_t low = 0;
        std::memcpy(&high, &bytes[i + 8], 4);
        std::memcpy(&low, &bytes[i + 12], 4);
        version.part.major = static_cast<std::uint8_t>(high >> 16);
        version.part.minor = static_cast<std::uint8_t>(high);
        version.part.build = static_cast<std::uint8_t>(low >> 16);
        version.part.revision = static_cast<std::uint8_t>(low);
    }
    return version;
}

}  // namespace comlib
