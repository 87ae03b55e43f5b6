// Reading a whole list or settings file with the reason of a failure: the
// program's own files are read this way, so that a FIFO, socket or device
// put in a file's place is refused at once instead of holding the program
// (an open that waits for a writer) or filling its memory (a device without
// end).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Why a whole file was not read.
enum class ReadFault {
  none,
  missing,     // no file of that name
  notRegular,  // a FIFO, socket or device: never opened for reading
  tooLarge,    // longer than the bound of the read
  unreadable,  // denied, a folder, or a read error
};

// The most a whole-file read takes: far more than any list or settings
// file of the program holds.
inline constexpr std::size_t kWholeFileBound = std::size_t{64} << 20;

// Reads a whole regular file of at most `bound` bytes. False (with `error`
// and `fault`) when it can't be read; a FIFO, socket or device is refused
// without waiting on it and without reading it. readWholeFile of files.h is
// this with the default bound.
bool readWholeFile(const std::string& path, std::string* out, std::string* error, ReadFault* fault,
                   std::size_t bound = kWholeFileBound);

}  // namespace platform
