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

// The volume identity of a folder: its volume's serial (as the file system
// keeps it) and the folder's own creation time where the file system stores
// a real one, else 0 (platform::folderTime). "" when the folder can't be
// read. The identity stays the same when the medium is mounted elsewhere,
// by another driver, or has files added in its top folder.
std::string getVolumeId(const std::string& folder);

// Whether a stored volume identity names the medium whose identity is
// `current` now: the same serial with the same time, or with no time on
// one side. An identity stored by earlier versions carries the root's change
// time where the file system has no creation time, and a driver without
// birth times (a FUSE one) gives none for a medium that another driver
// gives one for. Two times that are both there and differ name two media.
// Without a serial only an equal creation time (not 0) matches; texts that
// are no identity match only themselves.
bool isSameVolume(const std::string& stored, const std::string& current);

// What getVolumeDescription found out besides its text.
struct VolumeDescriptionDetails {
  bool readable = false;
  std::string label;
  uint64_t lastWriteTime = 0;  // FILETIME, local time
  uint32_t serial = 0;
};

// "[root] label - date time [XXXX-XXXX]" of a medium's root, or
// "[root] <language text 600>" when it can't be read (readable false). The
// date is in the interface language's short form (not the desktop's), the
// time 24-hour; a root without a time (FAT's 1 January 1980, or the start
// of 1970 that Linux drivers give for none) gives neither. "" when the root exists but its details
// can't be read (details unchanged).
std::string getVolumeDescription(const std::string& root, VolumeDescriptionDetails* details = nullptr);
