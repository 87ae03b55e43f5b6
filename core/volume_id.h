// The identity of a folder's volume, by which an external medium is found
// again when it comes back, and the one-line description of a medium that
// the source dialogs show. Both come from the volume layer
// (platform/volumes.h) and return their text by value.
#pragma once

#include <cstdint>
#include <string>

// A FILETIME moved by the local time zone's offset at that moment (the
// offset of the date itself, daylight saving included).
uint64_t toLocalFileTime(uint64_t fileTime);

// "%08lx-%08lx%08lx": the serial, then the high and low 32 bits of the
// creation time (a FILETIME). With the FAT flag the time is first moved to
// local time.
std::string formatVolumeId(uint32_t serial, uint64_t creationTime, bool fat);

// The volume identity of a folder: its volume's serial and the folder's own
// creation time. "" when the folder can't be read. The identity stays the
// same when the medium is mounted elsewhere.
std::string getVolumeId(const std::string& folder);

// What getVolumeDescription found out besides its text.
struct VolumeDescriptionDetails {
  bool readable = false;
  std::string label;
  uint64_t lastWriteTime = 0;  // FILETIME, local time
  uint32_t serial = 0;
};

// "[root] label - date time [XXXX-XXXX]" of a medium's root, or
// "[root] <language text 600>" when it can't be read (readable false). The
// date is the user's short date, the time 24-hour; a FAT root without a time
// (1 January 1980) gives neither. "" when the root exists but its details
// can't be read (details unchanged).
std::string getVolumeDescription(const std::string& root, VolumeDescriptionDetails* details = nullptr);
