// The keyed combo and the bound edits: when a choice commits, what a focus
// loss restores, which keys a number edit takes.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "tests/kit/gui_test_support.h"
#include "kit/wcombo.h"
#include "kit/wedit.h"

namespace {

enum class ComboEvent { Select, CloseUp };

struct OrderCase {
  std::vector<ComboEvent> events;
  std::vector<bool> commits;  // after each event
};

class CommitOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(CommitOrder, CommitsOnTheSecondOfSelectAndCloseUp) {
  ComboCommitState state;
  std::vector<bool> commits;
  for (ComboEvent e : GetParam().events) {
    const bool commit = e == ComboEvent::Select ? state.onSelectionChange() : state.onCloseUp();
    if (commit) state.committed();
    commits.push_back(commit);
  }
  EXPECT_EQ(commits, GetParam().commits);
}

using E = ComboEvent;
INSTANTIATE_TEST_SUITE_P(
    Table, CommitOrder,
    ::testing::Values(OrderCase{{E::Select, E::CloseUp}, {false, true}},   // a choice in the list
                      OrderCase{{E::CloseUp, E::Select}, {false, true}},   // the other order
                      OrderCase{{E::Select, E::Select}, {false, false}},   // arrow keys on the closed list
                      OrderCase{{E::CloseUp, E::Select, E::Select}, {false, true, false}},
                      // Opened and closed without a change: the next change commits at once.
                      OrderCase{{E::CloseUp, E::Select}, {false, true}}));

class ComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "combo", wxPoint(40, 40), wxSize(400, 200));
    combo = new WCombo(frame, 20, wxPoint(10, 10), wxSize(150, -1));
    combo->AddItem("EN", "English");
    combo->AddItem("ES", "Español");
    combo->AddItem("FR", "Français");
    combo->Bind(&key, [this](WCombo&) { ++calls; }, false);
  }
  void TearDown() override {
    frame->Destroy();
    settle();
  }
  wxFrame* frame = nullptr;
  WCombo* combo = nullptr;
  std::string key = "ES";
  int calls = 0;
};

TEST_F(ComboTest, ChoiceInTheListCommitsOnceInEitherOrder) {
  combo->SetSelection(2);
  combo->onSelectionChange();
  EXPECT_EQ(calls, 0);
  combo->onCloseUp();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(key, "FR");
  EXPECT_TRUE(combo->changed());
  combo->SetSelection(0);
  combo->onCloseUp();
  combo->onSelectionChange();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(key, "EN");
}

TEST_F(ComboTest, ArrowChangeIsUndoneWhenTheFocusLeaves) {
  combo->SelectKey("ES");
  calls = 0;
  combo->SetSelection(2);  // an arrow key on the closed list
  combo->onSelectionChange();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(key, "ES");
  combo->onFocusLost();
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(key, "ES");
}

// A click on the text of the list, as on its arrow, opens it; the item
// reached there with the keys is committed when Return closes it.
TEST_F(ComboTest, AClickOnTheTextOpensTheListAndItsChoiceCommits) {
  combo->ShowKey("ES");
  bool opened = false;
  combo->wxComboBox::Bind(wxEVT_COMBOBOX_DROPDOWN, [&](wxCommandEvent& e) {
    opened = true;
    e.Skip();
  });
  frame->Show();
  ASSERT_TRUE(pumpUntil([&] { return combo->IsShownOnScreen(); }));
  settle();
  const wxRect box = combo->GetScreenRect();
  wxUIActionSimulator input;
  movePointer(input, wxPoint(box.x + 12, box.y + box.height / 2));
  input.MouseClick();
  ASSERT_TRUE(pumpUntil([&] { return opened; }));
  input.Char(WXK_DOWN);
  input.Char(WXK_RETURN);
  ASSERT_TRUE(pumpUntil([&] { return key == "FR"; })) << key;
}

TEST_F(ComboTest, FocusLossLeavesAKeyTheListLacks) {
  key = "DE";  // a stored value without its item
  combo->SetSelection(0);
  combo->onFocusLost();
  EXPECT_EQ(key, "DE");
  EXPECT_EQ(calls, 0);
}

TEST_F(ComboTest, KeysAreExactAndStayPaired) {
  EXPECT_EQ(combo->FindKey("EN"), 0);
  EXPECT_EQ(combo->FindKey("en"), -1);
  EXPECT_EQ(combo->FindKey(nullptr), -1);
  combo->AddItem(nullptr, "Deutsch");
  combo->AddItem("DE", nullptr);
  EXPECT_EQ(combo->GetCount(), 3u);
  EXPECT_EQ(combo->GetItemKey(3), std::nullopt);
  EXPECT_EQ(combo->GetItemKey(-1), std::nullopt);
  EXPECT_EQ(combo->GetItemText(2), "Français");
}

TEST_F(ComboTest, SelectingByCodeCommits) {
  combo->SelectKey("FR");
  EXPECT_EQ(key, "FR");
  EXPECT_EQ(calls, 1);
  combo->SelectKey("XX");
  combo->SelectIndex(7);
  EXPECT_EQ(calls, 1);
}

TEST(WEditNum, TakesDigitsBackspaceAndOneMinus) {
  struct Case {
    int key;
    const char* text;
    bool taken;
    bool takenAsDigitsOnly;
  } cases[] = {{'7', "", true, true},          {'-', "12", true, false}, {'-', "", true, false},
               {'-', "-1", false, false},      {'a', "", false, false},  {'.', "1", false, false},
               {WXK_BACK, "12", true, true},   {WXK_RETURN, "1", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(WEditNum::acceptsKey(c.key, c.text), c.taken) << c.key << " " << c.text;
    EXPECT_EQ(WEditNum::acceptsKey(c.key, c.text, true), c.takenAsDigitsOnly) << c.key << " " << c.text;
  }
}

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "edit", wxPoint(40, 40), wxSize(400, 200));
    edit = new WEdit(frame, 21, wxPoint(10, 10), wxSize(200, -1));
    frame->Show();
    settle();
  }
  void TearDown() override {
    frame->Destroy();
    settle();
  }
  wxFrame* frame = nullptr;
  WEdit* edit = nullptr;
};

TEST_F(EditTest, SetTextCutsToTheBoundSizeAndCommits) {
  std::string bound;
  int calls = 0;
  edit->BindBuffer(&bound, 6, [&](WEdit&) { ++calls; });
  edit->SetText("Montréal");  // 'é' is two bytes: five bytes fit
  EXPECT_EQ(bound, "Montr");
  EXPECT_EQ(edit->GetValue(), "Montr");
  EXPECT_GE(calls, 1);
}

TEST_F(EditTest, TypingCommitsAndEnterSetsItsFlag) {
  std::string bound;
  edit->Bind(&bound, nullptr);
  edit->SetFocus();
  settle();
  wxUIActionSimulator input;
  input.Text("42");
  ASSERT_TRUE(pumpUntil([&] { return bound == "42"; }));
  EXPECT_FALSE(edit->isEnterPressed());
  input.Char(WXK_RETURN);
  EXPECT_TRUE(pumpUntil([&] { return edit->isEnterPressed(); }));
}

TEST_F(EditTest, NumberEditRefusesLetters) {
  auto* number = new WEditNum(frame, 22, wxPoint(10, 60), wxSize(200, -1));
  std::string bound;
  number->Bind(&bound, nullptr);
  number->SetFocus();
  settle();
  wxUIActionSimulator input;
  input.Text("1a-2-");
  ASSERT_TRUE(pumpUntil([&] { return bound == "1-2"; }));
  settle();
  EXPECT_EQ(bound, "1-2");
}

TEST_F(EditTest, TabLeavesANumberEdit) {
  auto* number = new WEditNum(frame, 22, wxPoint(10, 60), wxSize(200, -1));
  number->SetFocus();
  ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == number; }));
  wxUIActionSimulator input;
  input.Char(WXK_TAB);
  EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() != number; }, 2000));
}

}  // namespace
