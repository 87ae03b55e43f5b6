// The sync pairs dialog made for a test over a pairs file of its own, with
// the folder picker, the extension chooser and the pair menu answered by the
// test, and a script of steps that act on the dialogs as they show, also
// inside the modal loops that the dialog's commands start.
#pragma once

#include <functional>
#include <regex>

#include <wx/timer.h>

#include "syncui/sync_files_maint.h"
#include "syncui/sync_pair_editing.h"
#include "syncui/sync_rept_win.h"
#include "sync/sync_pair_list.h"
#include "tests/syncui/sync_dialogs_fixture.h"

namespace {

// Steps run in order, each on the first shown top-level window it accepts
// (a step answers false for windows it doesn't take).
class Script : public wxTimer {
 public:
  using Step = std::function<bool(wxWindow&)>;
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) { Start(40); }
  bool done() const { return next_ >= steps_.size(); }
  void Notify() override {
    if (done() || acting_) return;
    for (wxWindow* top : wxTopLevelWindows) {
      // A window is acted on once (a page made again may reuse the address
      // of the one before, so windows are marked by name).
      if (!top->IsShown() || top->GetName() == kActedOn) continue;
      acting_ = true;
      const bool took = steps_[next_](*top);
      acting_ = false;
      if (took) {
        if (std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), top) != wxTopLevelWindows.end())
          top->SetName(kActedOn);
        ++next_;
        return;
      }
    }
  }

 private:
  std::vector<Step> steps_;
  static constexpr const char* kActedOn = "acted on by the script";
  std::size_t next_ = 0;
  bool acting_ = false;
};

// A step acting on a shown window of type T.
template <class T>
Script::Step on(std::function<void(T&)> action) {
  return [action](wxWindow& window) {
    auto* typed = dynamic_cast<T*>(&window);
    if (!typed) return false;
    settle();
    action(*typed);
    return true;
  };
}

class SyncMaintTest : public SyncDialogsTest {
 protected:
  void SetUp() override {
    SyncDialogsTest::SetUp();
    setSyncFolderPicker([this](wxWindow*, const std::string& start, bool rootAtDrive,
                               const std::string& title) -> std::optional<std::string> {
      pickerStarts_.push_back(start + (rootAtDrive ? " [drive]" : ""));
      pickerTitles_.push_back(title);
      if (picks_.empty()) return std::nullopt;
      std::string pick = picks_.front();
      picks_.pop_front();
      if (pick.empty()) return std::nullopt;
      return pick;
    });
    CSyncFilesMaint::setMenuChooser([this](wxWindow*, wxMenu&) { return menuAnswer_; });
  }
  void TearDown() override {
    setSyncFolderPicker({});
    setSyncExtensionChooser({});
    CSyncFilesMaint::setMenuChooser({});
    SyncDialogsTest::TearDown();
  }

  // A pairs file holding `pairs` (each a <SyncFile> element).
  void writePairs(const std::string& pairs) {
    std::ofstream(pairsFile_) << "<?xml version=\"1.0\"?>\n<SyncFilesList Mod=\"2026.01.01 00:00:00.0 GMT\" Ver=\"1\">\n"
                              << pairs << "</SyncFilesList>\n";
  }
  static std::string pairElement(const std::string& sync1, const std::string& sync2, const std::string& type,
                                 const std::string& attributes = "AskUser=\"Y\" PermitDelete=\"N\" Freshen=\"N\" "
                                                                 "MoveFiles=\"N\" Subdirs=\"Y\"",
                                 const std::string& fileTypes = "", const std::string& ids = "") {
    return "<SyncFile " + ids + " lastSync=\"\" Selected=\"Y\" syncType=\"" + type + "\" " + attributes +
           ">\n<Sync1>" + sync1 + "</Sync1>\n<Sync2>" + sync2 + "</Sync2>\n<FileTypes>" + fileTypes +
           "</FileTypes>\n</SyncFile>\n";
  }
  // The dialog shown modeless, so the test acts on it.
  CSyncFilesMaint& open() {
    dialog_ = new CSyncFilesMaint(nullptr, pairsFile_);
    EXPECT_TRUE(dialog_->CreateDialog());
    dialog_->Show();
    settle();
    return *dialog_;
  }
  // The pairs as the file holds them now.
  std::unique_ptr<SyncFileListStore> saved() {
    auto list = std::make_unique<SyncFileListStore>();
    list->load(pairsFile_);
    return list;
  }
  std::vector<int> rowImages(int row) {
    const auto& images = dialog_->table().rows()[static_cast<std::size_t>(row)].images;
    return {images[0], images[2], images[3], images[4], images[5]};
  }
  // A click on a cell of the grid, as the mouse does it.
  void clickCell(int row, int column, bool right = false) {
    WGridReport* grid = dialog_->pairsGrid();
    grid->MakeCellVisible(row, column);
    settle();
    const wxRect cell = grid->CellToRect(row, column);
    const wxPoint at = grid->GetGridWindow()->ClientToScreen(
        grid->CalcScrolledPosition(wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2)));
    wxUIActionSimulator input;
    movePointer(input, at);
    input.MouseClick(right ? wxMOUSE_BTN_RIGHT : wxMOUSE_BTN_LEFT);
    settle();
  }

  const std::string pairsFile_ = temp_ / "syncFiles.xml";
  CSyncFilesMaint* dialog_ = nullptr;
  std::deque<std::string> picks_;
  std::vector<std::string> pickerStarts_;
  std::vector<std::string> pickerTitles_;
  int menuAnswer_ = wxID_NONE;
};

}  // namespace
