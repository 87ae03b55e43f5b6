// The index of a CD or DVD made before the disc is burnt: the folder that
// holds what goes on the disc is walked as an external source and
// "BVindex.bvt" is written into it, with every path kept below the folder
// (as it will lie below the disc's root), so that a copy of the program
// started as the CD viewer on the disc searches it. The walk's work files
// go to a private folder of their own and are removed at the end; a stop or
// a failure leaves the folder as it was.
//
// CdIndexBuild runs the build on a thread of its own and tells the window
// that started it by posted messages: progress while it walks and fills,
// then its end. The window never waits for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "index/build/index_build.h"
#include "platform/message_bus.h"

// The index's file name in the folder and its base (without ".bvt").
inline constexpr const char* kCdIndexFileName = "BVindex.bvt";
inline constexpr const char* kCdIndexBaseName = "BVindex";

// The file types of the disc's source: every type when the chooser was left
// in its all state (".*"); else the three groups followed by the chosen
// list ("." before it unless it begins with one); nothing chosen gives the
// groups alone (":DOCS:MMEDIA:INET.").
std::string cdIndexFileTypes(const std::optional<std::string>& chosen);
// The list the chooser opens on: what the build takes, the groups' own
// extensions ticked with the types chosen before (the all state stays the
// all state), so that closing it unchanged keeps the types as they were.
std::string cdIndexChooserList(const std::optional<std::string>& chosen);

// "CD/DVD " and today's date in the interface language's short form.
std::string cdIndexDefaultName();

struct CdIndexRequest {
  std::string folder;     // the disc's root-to-be
  std::string name;       // the disc's description in the index header
  std::string fileTypes;  // as cdIndexFileTypes makes them
  // The text of the files: the text handlers' when empty.
  TextSourceOpener textOpener;
};

// Builds the index synchronously. `stop` is read often; `progress` (may be
// empty) gets the entries walked so far, a few times a second.
IndexBuildResult buildCdIndex(const CdIndexRequest& request, const std::atomic<bool>& stop,
                              const std::function<void(int32_t entries)>& progress = {});

// The messages CdIndexBuild posts to its window: progress with wParam the
// entries walked, the end with the outcome in wParam.
inline constexpr std::uint32_t kCdIndexProgressMessage = 0x8000 + 0x6D;  // WM_APP range
inline constexpr std::uint32_t kCdIndexEndMessage = 0x8000 + 0x6E;

class CdIndexBuild {
 public:
  // Starts the build; its messages go to `window`.
  CdIndexBuild(CdIndexRequest request, platform::WindowHandle window);
  // Stops a build still running and waits for its thread.
  ~CdIndexBuild();
  CdIndexBuild(const CdIndexBuild&) = delete;
  CdIndexBuild& operator=(const CdIndexBuild&) = delete;

  void requestStop() { stop_ = true; }
  bool isStopRequested() const { return stop_; }
  // True once the thread has done its work (the end message is on its way).
  bool isFinished() const { return finished_; }
  // Waits for the thread; after the end message this returns at once.
  void join();
  // The outcome; valid once finished.
  const IndexBuildResult& result() const { return result_; }

 private:
  CdIndexRequest request_;
  platform::WindowHandle window_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  IndexBuildResult result_;
  std::thread thread_;
};
