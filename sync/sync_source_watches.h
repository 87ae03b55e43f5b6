// The system's notices of changes (inotify) to the sources of copies. A
// writer that rewrites a file in place and sets its times back leaves its
// size and write time as they were, and on volumes that keep no change time
// of their own (FAT and exFAT sticks show their write time as the change
// time) every fact a stat gives; the notice of the write still comes, on
// every kind of volume, for each write through this machine's kernel.
#pragma once

#include <map>
#include <set>
#include <string>

// Whether another open file holds the file open as `fd` for writing, so a
// write may be under way (one whose notice comes only when it ends). False
// where the system can't tell: a file of another owner, a network volume.
bool isHeldOpenForWriting(int fd);

class SyncSourceWatches {
 public:
  SyncSourceWatches() = default;
  ~SyncSourceWatches();
  SyncSourceWatches(const SyncSourceWatches&) = delete;
  SyncSourceWatches& operator=(const SyncSourceWatches&) = delete;

  // Starts watching the file open as `fd` (the file itself, whatever its
  // name leads to meanwhile), known as `path`. False when it can't be
  // watched (no notices here, too many watches).
  bool watch(int fd, const std::string& path);
  // Whether the file watched as `path` was written to, had its times, mode
  // or links changed, was renamed or went, since its watch began; false for
  // a path not watched.
  bool changed(const std::string& path);
  // Ends every watch.
  void forgetAll();

 private:
  void readNotices();

  int notices_ = -1;
  std::map<std::string, int> watches_;
  std::set<int> changed_;
  // Notices were lost: every watched file counts as changed.
  bool overflowed_ = false;
};
