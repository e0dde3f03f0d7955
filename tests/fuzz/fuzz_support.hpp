#pragma once
// What the fuzz targets share: a drives folder of their own (C, D and E, with D's recording
// folder) that lives as long as the process, and the conversions from fuzzer bytes to the text
// and files the parsers read.
//
// Thread-safety: a target's process-wide objects are made once, before the first input (function
// statics); the helpers themselves hold no state.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace fuzz {

// A fresh folder under the system's temporary folder, removed when the process ends normally.
class DrivesFolder {
public:
    DrivesFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamrel-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        for (const char* drive : {"C", "D", "E"}) make(root_ / drive);
        make(record_folder());
    }
    ~DrivesFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    DrivesFolder(const DrivesFolder&) = delete;
    DrivesFolder& operator=(const DrivesFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path record_folder() const { return root_ / "D" / "TamrelData" / "Record"; }

    static void make(const std::filesystem::path& folder) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) std::abort();
    }

private:
    std::filesystem::path root_;
};

// The bytes as they are, as the contents of `path`.
inline void write_file(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
}

inline void write_file(const std::filesystem::path& path, std::string_view text) {
    write_file(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A sample file of `size` bytes that costs no disk (a hole).
inline void write_sparse(const std::filesystem::path& path, std::uintmax_t size) {
    write_file(path, std::string_view{});
    std::error_code ec;
    std::filesystem::resize_file(path, size, ec);
    if (ec) std::abort();
}

// The bytes read as UTF-16LE units, the way the system's text arrives; an odd last byte is
// dropped.
inline std::u16string units_of(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    return text;
}

// A UTF-16LE text file of the system: the byte-order mark, then `text`.
inline std::string utf16_file_bytes(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Stops the run on a broken promise of the code under test, so that libFuzzer keeps the input.
inline void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace fuzz
