// ChangedFile: one queued change of a file, made by the folder change
// watcher and the refresh thread and taken by the index update. The path is
// in stored form: in U3 and portable mode a path on the program's own device
// carries the "3:" placeholder for the device's mount point. The update
// looks at the file's state when it takes the record, not at the action.
#pragma once

#include <cstdint>
#include <string>

#include "wlib/sortedlist.h"

// The kinds of change, numbered as the change notifications number them.
inline constexpr int32_t kFileActionAdded = 1;
inline constexpr int32_t kFileActionRemoved = 2;
inline constexpr int32_t kFileActionModified = 3;
inline constexpr int32_t kFileActionRenamedOldName = 4;
inline constexpr int32_t kFileActionRenamedNewName = 5;

class ChangedFile : public ListNode {
 public:
  ChangedFile(std::string path, int32_t action, bool folderMoved = false)
      : path(std::move(path)), action(action), folderMoved(folderMoved) {}
  ~ChangedFile() override = default;

  std::string path;
  int32_t action;
  // The path was a folder that was renamed, moved away or deleted (perhaps
  // made again since, or replaced by a file): the files it held are still
  // indexed below it, and no change of their own tells that they went. The
  // update looks at each of them.
  bool folderMoved;
  // The index had no room for the file's words, nor its name: the change is
  // tried again only once the index may grow.
  bool waitsForRoom = false;
};
