// The sync dialogs made for a test: the application started in a scratch
// home, the boxes answered from a script and recorded, and helpers that
// click on a shown dialog as a user does.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "core/warning_box.h"
#include "tests/core/app_start_fixture.h"
#include "tests/kit/gui_test_support.h"
#include "kit/bv_dialog.h"
#include "kit/wbutton.h"

namespace {

class SyncDialogsTest : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    installWarningBox([this](const WarningRequest& request, bool*) {
      boxes_.push_back(request.firstLine.value_or('#' + std::to_string(request.textId)));
      if (answers_.empty()) return defaultWarningAnswer(request.kind);
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    installWarningBox(nullptr);
    for (wxWindow* top : wxTopLevelWindows) top->Destroy();
    settle();
    AppStart::TearDown();
  }

  // A click in the middle of the control, as the mouse does it.
  static void click(wxWindow* target) {
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->IsShownOnScreen()) << target->GetId();
    wxUIActionSimulator input;
    movePointer(input, screenCentre(*target));
    input.MouseClick();
    settle();
  }
  static void click(const wxWindow& dialog, int id) { click(dialog.FindWindow(id)); }
  // The button's click as its parent gets it (for steps a person can't see
  // done by the mouse in a test, e.g. inside a nested modal loop).
  static void press(wxWindow& dialog, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(event);
  }
  // Replaces an edit's text by typing, as a user does.
  static void type(const wxWindow& dialog, int id, const std::string& typed) {
    click(dialog, id);
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    ASSERT_NE(edit, nullptr) << id;
    ASSERT_TRUE(pumpUntil([&] { return edit->HasFocus(); })) << id;
    edit->SelectAll();
    wxUIActionSimulator input;
    input.Text(typed.c_str());
    EXPECT_TRUE(pumpUntil([&] { return std::string(edit->GetValue().utf8_str()) == typed; })) << typed;
    settle();
  }
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::deque<int> answers_;
  std::vector<std::string> boxes_;
};

}  // namespace
