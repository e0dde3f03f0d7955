#pragma once
// The host program's version, from the fixed-file-information record (signature BD 04 EF FE)
// its executable carries; the last record found wins, 0 when there is none.
//
// Thread-safety: any thread; it reads the running executable's file.

#include "comlib/core/types.hpp"

namespace comlib {

_TmVer_u software_version();

}  // namespace comlib
