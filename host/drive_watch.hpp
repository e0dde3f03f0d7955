#pragma once
// DriveWatch: notices drives that disappear, as the host GUI does when a removable drive is
// pulled out. A drive is present while its folder exists under the drives root; the host asks
// once a second which drives have gone since the last look.
//
// Thread-safety: none; the host's main loop owns it.

#include <cstdint>
#include <vector>

#include "platform/fs/drive_table.hpp"

class DriveWatch {
public:
    explicit DriveWatch(const platform::DriveTable& drives) : drives_(drives), present_(drives.drive_mask()) {}

    // The drives (0 for A) present at the last look and missing now. A drive that comes back is
    // watched again from then on.
    std::vector<std::uint32_t> removed_since_last_look() {
        const std::uint32_t now = drives_.drive_mask();
        const std::uint32_t gone = present_ & ~now;
        present_ = now;
        return platform::drive_indices(gone);
    }

private:
    const platform::DriveTable& drives_;
    std::uint32_t present_;
};
