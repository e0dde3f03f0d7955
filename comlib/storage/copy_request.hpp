#pragma once
// One copy request as the host and the console hand it over: the full path of a recording (a
// project file, or a black-box or event file) and the drive (0 for A) whose recording folder
// gets the copy. Passed and stored by value.

#include <string>

#include "comlib/core/types.hpp"

struct _TmCopyFileList_t {
    std::u16string source;
    _TmDriveLetterType_e drive = TM_DRIVE_E;
};
