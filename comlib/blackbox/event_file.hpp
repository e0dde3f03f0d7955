#pragma once
// The black-box event file (".bbr") as the recorder writes it: UTF-16LE text (written through
// platform::TextFileWriter, so "\r\n" reaches the disk as CR CR LF, like every project file).
//
//   $Ver,1,Total,<K>,Event,<event file's project name>,Position,<byte>,Mask,<text>,<values>,
//   $File,<kept project file name>,          one line per kept file, oldest first
//
// The values after the mask text depend on the mask type: none for TRIGGER and unknown types
// (",,,,"), "<int>,<%.1f>,<%.1f>," for ATSC ... DTMB (the first value rounded), and three "%.1f"
// for BWPOWER. The reader is read_black_box_set (comlib/files/set_readers.hpp).
//
// Thread-safety: free functions without state; safe from any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "comlib/blackbox/black_box_types.hpp"

namespace comlib {

std::u16string event_file_first_line(const EventMark& mark, std::int32_t keep, std::u16string_view event_name);

}  // namespace comlib
