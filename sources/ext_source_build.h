// The build of an external source's index: on a worker thread, the medium's
// files are walked and its index made under a new source key
// "ext{GUID}" in the data folder (index/build/index_build.h does the steps,
// removes its work files and leaves nothing behind when it stops or
// fails). The worker tells its window how far it is and that it has ended
// by posted messages; the window then takes the result on its own thread
// and, for a built index, records the new source (commitExternalSource).
//
// Nothing of the source list changes while the worker runs, so a stop or a
// failure leaves the list and any older index of the medium as they were.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "index/build/index_build.h"
#include "platform/message_bus.h"

class DataSourceBase;

// What the worker builds.
struct ExtSourceBuildRequest {
  std::string root;       // the medium's root, ending in '/'
  std::string name;       // the new source's name
  std::string volumeId;   // the medium's volume identity
  std::string fileTypes;  // the chooser's list; "" (or no leading '.') is every file
};

// The file types the new source keeps: the chooser's list when it is one,
// else every file (".*.").
std::string externalSourceTypes(const std::string& chosen);

// The share of the bar given to the listing once the count is known: the
// bar runs from -K to count (1000 files: K = 63).
int32_t listingShare(int32_t count);

class ExtSourceBuild {
 public:
  enum class Phase : std::uint64_t { Listing = 0, Filling = 1 };

  // Called by the worker at every progress step, before it looks at the
  // stop request (tests hold the build at a chosen point with it).
  using StepHook = std::function<void(Phase)>;
  static void setStepHook(StepHook hook);
  // Workers started and not yet done with their last act, given up ones
  // included.
  static int workersOut();

  ExtSourceBuild() = default;
  // Stops a running worker and waits for it a moment (kBuildGiveUpDelay);
  // one still held then, by a medium that does not answer, is given up.
  ~ExtSourceBuild();
  ExtSourceBuild(const ExtSourceBuild&) = delete;
  ExtSourceBuild& operator=(const ExtSourceBuild&) = delete;

  // Starts the worker; false when one runs. `progressMessage` is posted now
  // and then with the phase in wParam and the count (files listed, files
  // filled) in lParam; `endMessage` is posted once, as the worker's last act.
  bool start(const ExtSourceBuildRequest& request, platform::WindowHandle window, std::uint32_t progressMessage,
             std::uint32_t endMessage);
  void requestStop();
  bool isStopRequested() const;
  // A worker was started and its result not yet taken (nor given up).
  bool isRunning() const { return thread_.joinable(); }
  // The worker has done its last act (an end message of an earlier, given
  // up worker does not count).
  bool hasEnded() const;
  // Takes the result after the end message (waits for the worker's last
  // instructions only).
  IndexBuildResult finish();
  // Gives up a worker held by a medium that stops answering: it is never
  // waited for, its work files and any index it made are removed, and when
  // the medium answers again it stops, touching nothing that is still used.
  void giveUp();

  // The record of the new source (valid from start on).
  const DataSourceBase* record() const;
  const ExtSourceBuildRequest& request() const;
  // The number of files the walk found, once the fill has begun.
  int32_t fileCount() const;

 private:
  // What the worker uses, shared with it so that a worker given up outlives
  // its build.
  struct Work;
  static void run(const std::shared_ptr<Work>& work, std::uint32_t endMessage);
  static bool checkStep(void* self, const char* line);

  std::shared_ptr<Work> work_;
  std::thread thread_;
};

// How long a stopped build may take to end before its worker counts as held
// by a medium that does not answer.
inline constexpr std::chrono::milliseconds kBuildGiveUpDelay{3000};

// Records the built source in the source list file: the file is read again,
// the replaced source (by key, when one is named) is marked deleted, the new
// record appended and the file saved. Only after the save are the replaced
// source's index and statistics files removed. When the save fails the new
// index is removed, the list and the old index stay, and `error` says why.
bool commitExternalSource(const DataSourceBase& record, const std::string& replacedKey, std::string* error);
