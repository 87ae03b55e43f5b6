/*
 * Times the pending-change list in four phases over N generated paths: additions, then
 * modifications of the same paths, then additions of fresh paths while the list is locked, then
 * removal of every record under a WorkQueue::Hold. Each phase's wall time fills one field of
 * ChangeQueueTimes. The phases build on the records the previous ones left.
 */
#include "bench/change_queue.h"

#include <chrono>
#include <string>
#include <vector>

#include "index/live/pending_change_list.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Paths as a copied tree gives them: folders of 100 files.
std::vector<std::string> treePaths(size_t count, const char* top) {
  std::vector<std::string> paths;
  paths.reserve(count);
  // i / 100 groups the paths into folders: files 0 to 99 go in folder0, 100 to 199 in folder1.
  for (size_t i = 0; i < count; ++i)
    paths.push_back(std::string("/home/user/Documents/") + top + "/folder" + std::to_string(i / 100) + "/file" +
                    std::to_string(i) + ".txt");
  return paths;
}

}  // namespace

ChangeQueueTimes timeChangeQueue(size_t changes) {
  ChangeQueueTimes times;
  PendingChangeList queue;
  const std::vector<std::string> paths = treePaths(changes, "copied");

  Clock::time_point start = Clock::now();
  for (const std::string& path : paths) queue.addOrReplace(new ChangedFile(path, kFileActionAdded));
  times.queued = secondsSince(start);

  start = Clock::now();
  for (const std::string& path : paths) queue.addOrReplace(new ChangedFile(path, kFileActionModified));
  times.merged = secondsSince(start);

  const std::vector<std::string> later = treePaths(changes, "later");
  queue.tryLock();
  start = Clock::now();
  for (const std::string& path : later) queue.addOrReplace(new ChangedFile(path, kFileActionAdded));
  queue.unlock();
  times.whileHeld = secondsSince(start);

  start = Clock::now();
  {
    WorkQueue::Hold hold(queue);
    // hold.remove returns the node that follows the one removed, so the loop walks the list from
    // its head until it is empty.
    for (ListNode* node = queue.GetHead(); node;) node = hold.remove(node);
  }
  times.taken = secondsSince(start);
  return times;
}
