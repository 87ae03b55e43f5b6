// The source dialogs made for a test: the application started as installed
// in a scratch home, the chooser's catalogue and the folder picker given by
// the test, and the warning boxes answered by the test (or real ones).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include <wx/uiaction.h>

#include "core/warning_box.h"
#include "sources/extensions_win.h"
#include "tests/core/app_start_fixture.h"
#include "tests/kit/gui_test_support.h"
#include "kit/folder_picker.h"
#include "kit/warning_dlg.h"
#include "kit/wgridreport.h"
#include "wlib/langstring.h"

namespace {

// Rows of the chooser: '.doc' and '.rtf' share a description, '.txt' and
// '.c' are of type text.
inline std::vector<ExtensionRow> testCatalogue() {
  return {{".doc", "application", "Word document"},
          {".pdf", "application", "PDF document"},
          {".rtf", "text", "Word document"},
          {".txt", "text", "Plain text"}};
}

class SourcesTest : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    ASSERT_TRUE(startInstalled());
    CExtensionsWin::setCatalogue(testCatalogue);
    installWarningBox([this](const WarningRequest& request, bool*) {
      const std::string text = request.firstLine ? *request.firstLine : LangString().Get(request.textId);
      boxes.push_back(text);
      if (answers.empty()) return defaultWarningAnswer(request.kind);
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    });
    setFolderChooser([this](wxWindow*, const std::string& start) -> std::optional<std::string> {
      pickerStarts.push_back(start);
      if (picks.empty()) return std::nullopt;
      std::optional<std::string> pick = picks.front();
      picks.pop_front();
      return pick;
    });
  }
  void TearDown() override {
    setFolderChooser({});
    installWarningBox(nullptr);
    CExtensionsWin::setCatalogue({});
    settle();
    AppStart::TearDown();
  }

  // Clicks a cell of a grid with the pointer.
  static void clickCell(wxGrid& grid, int row, int column) {
    const wxRect cell = grid.CellToRect(row, column);
    const wxPoint inside = grid.CalcScrolledPosition(cell.GetPosition()) + wxPoint(cell.width / 2, cell.height / 2);
    wxUIActionSimulator input;
    movePointer(input, grid.GetGridWindow()->ClientToScreen(inside));
    input.MouseClick();
    settle(30);
  }
  // The text of a language string.
  static std::string text(int id) { return LangString().Get(static_cast<uint32_t>(id)); }

  std::vector<std::string> boxes;  // the texts of the boxes shown
  std::deque<int> answers;         // the answers they get (default after)
  std::deque<std::optional<std::string>> picks;
  std::vector<std::string> pickerStarts;
};

}  // namespace
