#pragma once
// A folder of its own for a test's NMEA log files, removed with everything in it at the end.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tamrel::test {

class GpsFiles {
public:
    GpsFiles() {
        char pattern[] = "/tmp/tamrel-gps-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) folder_ = pattern;
    }
    ~GpsFiles() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    GpsFiles(const GpsFiles&) = delete;
    GpsFiles& operator=(const GpsFiles&) = delete;

    bool ready() const { return !folder_.empty(); }

    // Writes `text` to the file `name` in the folder and returns its path.
    std::string write(const std::string& name, std::string_view text) const {
        const std::filesystem::path path = folder_ / name;
        std::ofstream out(path, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        EXPECT_TRUE(out.good()) << path;
        return path.string();
    }

    std::string missing() const { return (folder_ / "no-such-log.nmea").string(); }

private:
    std::filesystem::path folder_;
};

}  // namespace tamrel::test
