#pragma once
// The session's own status codes, the one vocabulary every component returns and reports. 0 is
// success; device-library codes pass through unchanged. Where a platform::Status becomes one of
// these, its detail goes to the log first (log_status.hpp), so the cause is never lost.

namespace comlib::status {

inline constexpr unsigned kOk = 0;
inline constexpr unsigned kRefused = 4096;          // mode change refused, index out of range
inline constexpr unsigned kPlayFile = 6912;         // play or project file not opened, or of unknown kind
inline constexpr unsigned kCaptureName = 6913;      // capture file not set
inline constexpr unsigned kNotDeleted = 6914;       // file not deleted
inline constexpr unsigned kQueueFull = 6915;        // command queue full: the line is dropped
inline constexpr unsigned kIqwFile = 6916;          // sample file cannot be made or written
inline constexpr unsigned kWpjFile = 6917;          // project, ring or event file cannot be made
inline constexpr unsigned kNotAllowed = 6918;       // argument or mode not allowed (a seek outside play or idle)
inline constexpr unsigned kStaticWinIndex = 6919;   // static window index above 23
inline constexpr unsigned kBlockQueueFull = 6922;   // the disk does not keep up with the board
inline constexpr unsigned kNoStorage = 6923;        // storage not selectable
inline constexpr unsigned kLowSpace = 6924;         // record refused: under 2 GB free, a preview runs
inline constexpr unsigned kRingSpace = 7168;        // not enough free space for the black-box ring

// The run status word of the settings block.
inline constexpr unsigned kRunIdle = 0;
inline constexpr unsigned kRunRecording = 2;
inline constexpr unsigned kRunPreviewing = 5;
inline constexpr unsigned kRunPlaying = 8;
inline constexpr unsigned kRunPaused = 10;

}  // namespace comlib::status
