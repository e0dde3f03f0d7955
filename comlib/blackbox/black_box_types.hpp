#pragma once
// The black-box recorder's records as the host and the remote peer know them: the setting
// (record time per ring file and keep count), the states of a ring file, the file control record
// the accessors hand out, and the event mark an accepted event carries.
//
// Thread-safety: plain data. The ring (black_box_ring.hpp) says who may read its records when.

#include <array>
#include <cstddef>
#include <cstdint>

#include "comlib/files/black_box_mask.hpp"

struct _TmBBRSetting_t {
    std::int32_t RecordTime = 60;  // seconds per ring file
    std::int32_t KeepCnt = 3;      // ring files kept around an event
};

enum TmBlackBoxFileType_e : std::int32_t {
    TM_BBR_FILE_FREE = 0,      // never recorded, or not contiguous with the file after it
    TM_BBR_FILE_RECORDED = 1,  // recorded; overwritten on the next lap
    TM_BBR_FILE_CLOSES = 2,    // an event set is saved when this file is complete
    TM_BBR_FILE_KEPT = 3,      // part of a saved event set: out of the ring for good
};

// One ring file. `Prev` and `Next` link the ring; a kept group has null at its two ends.
struct _TmBlackBoxFileInfo_t {
    std::intptr_t SampleFile = -1;         // the descriptor while the file is recorded, else -1
    const void* ProjectStream = nullptr;   // the project file's writer while recorded, else null
    std::int32_t Index = 0;                // position in the array, 0 ... N - 1
    char16_t ProjectPath[260] = {};        // X:\TamrelData\Record\bbr_record_NNNN.wpj
    char16_t SamplePath[260] = {};         // the same with the extension iqw
    TmBlackBoxFileType_e Type = TM_BBR_FILE_FREE;
    _TmBlackBoxFileInfo_t* Prev = nullptr;
    _TmBlackBoxFileInfo_t* Next = nullptr;
};

namespace comlib {

// Limits of the setting: a keep count beyond 5 does not fit the event-saved notice, and a record
// time or keep count below 1 leaves nothing to record or keep.
inline constexpr std::int32_t kMinKeepCount = 1;
inline constexpr std::int32_t kMaxKeepCount = 5;
inline constexpr std::int32_t kMinRecordTimeS = 1;

constexpr bool valid_black_box_setting(const _TmBBRSetting_t& setting) {
    return setting.RecordTime >= kMinRecordTimeS && setting.KeepCnt >= kMinKeepCount &&
           setting.KeepCnt <= kMaxKeepCount;
}

// What an accepted event carries into its event file: the file and position the host gave, the
// mask type and its three measurement values. Each pending event keeps its own.
struct EventMark {
    std::int32_t file_index = 0;
    std::int64_t position = 0;
    std::int32_t mask_type = TM_BBR_MASK_UNKNOWN;
    double values[3] = {0.0, 0.0, 0.0};
};

// The remote event request (packet 65), 56 bytes, little-endian: mask type at 0, file index at
// 8, position at 16, the three values at 24, 32 and 40; bytes 4..7, 12..15 and 48..55 unused.
inline constexpr std::size_t kEventRequestBytes = 56;
EventMark decode_event_request(const std::array<std::uint8_t, kEventRequestBytes>& bytes);

}  // namespace comlib
