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

  ExtSourceBuild() = default;
  // Stops a running worker and waits for it.
  ~ExtSourceBuild();
  ExtSourceBuild(const ExtSourceBuild&) = delete;
  ExtSourceBuild& operator=(const ExtSourceBuild&) = delete;

  // Starts the worker; false when one runs. `progressMessage` is posted now
  // and then with the phase in wParam and the count (files listed, files
  // filled) in lParam; `endMessage` is posted once, as the worker's last act.
  bool start(const ExtSourceBuildRequest& request, platform::WindowHandle window, std::uint32_t progressMessage,
             std::uint32_t endMessage);
  void requestStop() { stop_ = true; }
  bool isStopRequested() const { return stop_; }
  // A worker was started and its result not yet taken.
  bool isRunning() const { return thread_.joinable(); }
  // Takes the result after the end message (waits for the worker's last
  // instructions only).
  IndexBuildResult finish();

  // The record of the new source (valid from start on).
  const DataSourceBase* record() const { return record_.get(); }
  const ExtSourceBuildRequest& request() const { return request_; }
  // The number of files the walk found, once the fill has begun.
  int32_t fileCount() const { return fileCount_; }

 private:
  void run(platform::WindowHandle window, std::uint32_t progressMessage, std::uint32_t endMessage);
  static bool checkStep(void* self, const char* line);

  ExtSourceBuildRequest request_;
  std::unique_ptr<DataSourceBase> record_;
  std::array<std::uint8_t, 16> guid_{};
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int32_t> fileCount_{0};
  IndexBuildResult result_;
  // The worker's own progress state.
  Phase phase_ = Phase::Listing;
  std::int64_t lastPost_ = 0;
  platform::WindowHandle window_ = 0;
  std::uint32_t progressMessage_ = 0;
  IndexBuilder* builder_ = nullptr;
};

// Records the built source in the source list file: the file is read again,
// the replaced source (by key, when one is named) is marked deleted, the new
// record appended and the file saved. Only after the save are the replaced
// source's index and statistics files removed. When the save fails the new
// index is removed, the list and the old index stay, and `error` says why.
bool commitExternalSource(const DataSourceBase& record, const std::string& replacedKey, std::string* error);
