// The main window made for a test: the application started as installed (or
// portable) in a scratch home, a tray that records what it is asked, and
// the window shown modeless, so a test drives it with messages and input
// and reads its listing.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/menu.h>

#include <wx/weakref.h>

#include "core/app_paths.h"
#include "core/data_source_list.h"
#include "index/build/index_build.h"
#include "index/build/index_builder.h"
#include "core/brisvane_app.h"
#include "core/registered_messages.h"
#include "index/live/index_thread.h"
#include "index/text/text_front_source.h"
#include "index/live/program_workers.h"
#include "tests/core/app_start_fixture.h"
#include "tests/kit/gui_test_support.h"
#include "kit/skin.h"
#include "kit/skin_background.h"
#include "kit/system_tray.h"
#include "kit/warning_dlg.h"
#include "kit/window_routing.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"

namespace {

// What the window asked of the tray.
struct TrayRecord {
  std::vector<std::pair<std::string, std::string>> balloons;  // title, text
  int iconsSet = 0;
  std::string tip;
  std::vector<std::pair<int, bool>> menu;  // the last menu shown: item ids and whether enabled
};

class RecordingTray : public TrayBackend {
 public:
  explicit RecordingTray(std::shared_ptr<TrayRecord> record) : record_(std::move(record)) {}
  bool isAvailable() const override { return true; }
  bool showIcon(const wxIcon&, const std::string& tip) override {
    ++record_->iconsSet;
    record_->tip = tip;
    return true;
  }
  bool removeIcon() override { return true; }
  bool showBalloon(const std::string& title, const std::string& text, int) override {
    record_->balloons.emplace_back(title, text);
    return true;
  }
  void withdrawBalloon() override {}
  void popupMenu(wxMenu& menu) override {
    record_->menu.clear();
    for (const wxMenuItem* item : menu.GetMenuItems()) record_->menu.emplace_back(item->GetId(), item->IsEnabled());
  }

 private:
  std::shared_ptr<TrayRecord> record_;
};

// Ends every warning box that shows, from a timer, so a box that the window
// runs modally returns; keeps the boxes' texts.
class BoxCloser : public wxTimer {
 public:
  BoxCloser() { Start(30); }
  void Notify() override {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* box = dynamic_cast<CWarningDlg*>(top);
      if (!box || !box->IsShown() || !box->IsModal()) continue;
      std::string text;
      for (int id : {kWarnLine1Id, kWarnTitleId}) {
        if (auto info = findControl(box->listControls(), id)) text += info->text + "|";
      }
      texts.push_back(text);
      box->OnCancel();
      return;
    }
  }
  std::vector<std::string> texts;
};

// Dispatches what is pending now, idle time too (windows destroyed
// meanwhile go).
inline void dispatchRound() {
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->DispatchTimeout(5);
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

// Dispatches the events of the input sent so far, then what is pending.
inline void settleEvents(int rounds = 20) {
  inputHandled();
  for (int i = 0; i < rounds; ++i) dispatchRound();
}

// Dispatches events (idle time too) until `done` holds or the bound of a
// test's wait passed; whether it holds.
inline bool pumpUntilTrue(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStateBoundMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    dispatchRound();
  }
  return true;
}

// The whole screen as a PNG file, once the window has settled.
inline void shootScreen(const std::string& file) {
  settleEvents(60);
  EXPECT_TRUE(photographScreen(file)) << file;
}

// The skin colours as the program takes them from the header picture, for
// screenshots; installSkinColours({}) removes them.
inline bool installHeaderSkinColours() {
  const wxImage header = Skin::image(534);
  if (!header.IsOk()) return false;
  const SkinColours colours = skinColoursOfHeader(header);
  installSkinColours([=] { return colours; });
  return true;
}

// Holds the index thread's build on the text of a file (any file, or the
// one whose path ends with `name`) until the test lets it go, or the bound
// of the test's waits has long passed. The thread reads texts as usual
// otherwise, and again once the hold has gone.
class IndexBuildHold {
 public:
  explicit IndexBuildHold(std::string name = {}) {
    theIndexThread.textOpener = [gate = gate_, reader = textFrontOpener(), name](const std::string& path) {
      if (path.ends_with(name)) gate->holdHere(std::chrono::milliseconds(3 * kStateBoundMs));
      return reader(path);
    };
  }
  ~IndexBuildHold() {
    gate_->release();
    theIndexThread.textOpener = nullptr;
  }
  IndexBuildHold(const IndexBuildHold&) = delete;
  IndexBuildHold& operator=(const IndexBuildHold&) = delete;
  bool reached() { return gate_->reached(); }
  void release() { gate_->release(); }

 private:
  std::shared_ptr<testsupport::WorkerGate> gate_ = std::make_shared<testsupport::WorkerGate>();
};

class MainWindowTest : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    CSystemTray::setTrayAvailableForTests(true);
    CBrisvaneDlg::setTrayBackendFactory([record = tray_] { return std::make_unique<RecordingTray>(record); });
  }
  void TearDown() override {
    closeWindow();
    // The workers the window started (the update check among them) end
    // here, as at the program's end, also when the window went without
    // stopping them.
    stopProgramWorkers();
    CBrisvaneDlg::setTrayBackendFactory({});
    CSystemTray::setTrayAvailableForTests(std::nullopt);
    theApp.theMainIndex.reset();
    AppStart::TearDown();
  }

  // A local index of an empty folder, as a full build leaves it.
  void putLocalIndex() {
    const std::string docs = dir_ + "/home/docs";
    std::filesystem::create_directories(docs);
    std::ofstream(docs + "/note.txt") << "a note about tea\n";
    indexFolder(docs, ".TXT");
  }

  // The folder as the only source (of the given file types).
  void sourceFolder(const std::string& folder, const std::string& types) {
    DataSourceList list;
    list.load(getSourceListPath(), std::nullopt, true);
    list.RemoveAll();
    list.Insert(nullptr, new DataSourceBase('L', true, false, false, true, getLocalIndexBase(), "docs", "", types,
                                            folder, ""));
    ASSERT_TRUE(list.save());
  }
  // The folder as the only source, and its local index as a full build
  // leaves it.
  void indexFolder(const std::string& folder, const std::string& types) {
    sourceFolder(folder, types);
    if (HasFatalFailure()) return;
    DataSourceList sources;
    ASSERT_TRUE(sources.load(getSourceListPath(), getLocalIndexBase()));
    IndexBuilder builder(getLocalIndexBase(), &sources);
    ASSERT_TRUE(buildIndexFile(builder, indexBuildFiles(getLocalIndexBase())).built());
    indexFileExists(true);
  }

  // Makes and shows the window (its start-up runs).
  CBrisvaneDlg& open() {
    window_ = new CBrisvaneDlg(nullptr);
    EXPECT_TRUE(window_->CreateDialog());
    window_->Show();
    settleEvents();
    return *window_;
  }
  void closeWindow() {
    if (!window_) return;
    window_->stopAllThreads();
    window_.get()->Destroy();
    window_ = nullptr;
    settleEvents();
  }
  // Sends a message to the window as the bus delivers it, and its answer.
  std::uint32_t send(std::uint32_t message, std::uint64_t wParam = 0, std::int64_t lParam = 0,
                     std::string text = {}, std::string title = {}) {
    platform::WindowMessage m{window_->windowHandle(), message, wParam, lParam, std::move(text), std::move(title)};
    const std::uint32_t answer = sendWindowMessage(m);
    settleEvents();
    return answer;
  }
  std::optional<ControlInfo> item(int id) { return findControl(window_->listControls(), id); }
  bool shown(int id) {
    auto info = item(id);
    return info && info->shown;
  }

  std::shared_ptr<TrayRecord> tray_ = std::make_shared<TrayRecord>();
  BoxCloser boxes_;
  // Null once the window has gone.
  wxWeakRef<CBrisvaneDlg> window_;
};

}  // namespace
