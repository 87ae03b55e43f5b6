// The state that the main window and the index thread share about live
// index updates: the update-index delay counter, the user's request to update
// now, whether an update runs, and what the index engine asks of the main
// window (the hold of updates, the stop of all work, the restart).
//
// The delay counter: a positive value holds updates for that many reads of
// it; -2 (any value below -1) makes running index work give up. A stop
// request always wins: a read never counts a stop away, and only the
// update that obeyed a stop replaces it (with kDelayAfterAbort).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/message_bus.h"

inline constexpr int32_t kStopIndexWork = -2;
inline constexpr int32_t kDelayAfterAbort = 5;
inline constexpr int32_t kDelayForSearch = 10;

void setUpdateIndexDelay(int32_t value);
// Lowers a positive counter by 1 and returns the (new) value.
int32_t getUpdateIndexDelay();
// Whether a stop is asked through the counter; looking counts no read, so
// work may ask as often as it likes (while a file's text is read).
bool isIndexStopAsked();
// The update that obeyed a stop leaves the counter at kDelayAfterAbort,
// unless it has meanwhile been set to something else.
void acknowledgeIndexStop(int32_t stopValue);

void setForceIndexUpdate(bool force);
bool isForceIndexUpdate();
bool isIndexUpdateRunning();
void setIndexUpdateRunning(bool running);

// The index work that reads its sources outside the index: an update while
// it looks at a changed file and reads its text, a refresh while it walks
// the source folders. A medium that stops answering (a network share, a
// stick) may hold such a read for as long as it hangs, so a search never
// waits for work that only reads: it starts at once, and the work, back
// from its read, sees the pause the search asked for before it touches the
// index again. The read is given up then and its change stays queued.
enum class IndexWorker { Update, Refresh };
class SourceReading {
 public:
  explicit SourceReading(IndexWorker worker);
  ~SourceReading() { end(); }
  SourceReading(const SourceReading&) = delete;
  SourceReading& operator=(const SourceReading&) = delete;
  // The read is over: from here on a search waits for the work again. The
  // work then looks for a pause before it goes back to the index.
  void end();

 private:
  IndexWorker worker_;
  bool ended_ = false;
};
bool isReadingSources(IndexWorker worker);

// What the main window lends the index engine; it installs these at
// start-up and removes them (empty hooks) before it goes away.
struct IndexWindowHooks {
  // The hold of automatic index updates (UWM_HOLD_UPDATE_INDEX).
  std::function<bool()> isIndexHoldSet;
  // Stops all background work of the window (called on the main thread).
  std::function<void()> stopAllThreads;
  // The main window, which receives the commands of the index engine (the
  // indexing-finished notice, the close for a restart); 0 for none.
  platform::WindowHandle mainWindow = 0;
  // Runs a call on the main thread, later; without it the call runs at once.
  std::function<void(std::function<void()>)> runOnMainThread;
  // A file's entry left the index because the file is gone (`path` as on
  // disk): rows showing it may say so. Called on the index's threads.
  std::function<void(const std::string& path)> fileGone;
  // A file's entry was (again) written with its words (`path` as on disk):
  // rows that showed it gone no longer do. Called on the index's threads.
  std::function<void(const std::string& path)> fileBack;
};
void installIndexWindowHooks(IndexWindowHooks hooks);
IndexWindowHooks indexWindowHooks();
bool isIndexHoldSet();
// Passes a gone file's path to the window's fileGone hook, if any.
void tellFileGone(const std::string& path);
// Passes an indexed file's path to the window's fileBack hook, if any.
void tellFileBack(const std::string& path);
