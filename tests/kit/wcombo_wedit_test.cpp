// The keyed combo and the bound edits: when a choice commits, what a focus
// loss restores, which keys a number edit takes.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <map>
#include <string>
#include <vector>

#include <wx/button.h>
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
    // The frame may go only once the test is gone, and its focus loss
    // would then write to this fixture's key.
    combo->Bind(nullptr, {}, false);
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

// The focus leaves a list showing its bound item, or an item the arrow keys
// reached but never committed: the bound item shows, and the change callback
// (which may set up a whole window again) does not run.
TEST_F(ComboTest, FocusLossShowsTheBoundItemWithoutAChange) {
  for (const int shown : {1, 2}) {
    combo->SelectKey("ES");
    calls = 0;
    combo->SetSelection(shown);  // 2: an arrow key on the closed list
    combo->onSelectionChange();
    EXPECT_EQ(calls, 0);
    combo->onFocusLost();
    EXPECT_EQ(combo->GetCurSel(), 1) << shown;
    EXPECT_EQ(key, "ES") << shown;
    EXPECT_EQ(calls, 0) << shown;
  }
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

// By the keys alone: the list is one Tab stop (its arrow none, where an
// item changed by the arrow keys would stay shown when Tab leaves), and an
// item changed there but never chosen shows the bound one again once Tab
// has left the list.
TEST_F(ComboTest, TabLeavesTheListAtOnceShowingTheBoundItem) {
  combo->ShowKey("ES");
  auto* before = new wxButton(frame, wxID_ANY, "before", wxPoint(200, 10));
  auto* after = new wxButton(frame, wxID_ANY, "after", wxPoint(200, 60));
  combo->MoveAfterInTabOrder(before);
  after->MoveAfterInTabOrder(combo);
  frame->Show();
  ASSERT_TRUE(pumpUntil([&] { return mappedOnScreen(*frame) && combo->IsShownOnScreen(); }));
  settle();
  const auto focusIn = [](const wxWindow* window) {
    for (const wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent())
      if (focus == window) return true;
    return false;
  };
  before->SetFocus();
  ASSERT_TRUE(pumpUntil([&] { return focusIn(before); }));
  wxUIActionSimulator keys;
  keys.Char(WXK_TAB);
  ASSERT_TRUE(pumpUntil([&] { return focusIn(combo); }));
  keys.Char(WXK_DOWN);
  ASSERT_TRUE(pumpUntil([&] { return combo->GetCurSel() == 2; })) << "Down did not change the shown item";
  EXPECT_EQ(calls, 0);
  keys.Char(WXK_TAB);
  ASSERT_TRUE(inputHandled());
  EXPECT_TRUE(pumpUntil([&] { return focusIn(after); })) << "the list's arrow took a Tab stop of its own";
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(key, "ES");
  EXPECT_EQ(calls, 0);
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

// A keyboard with more characters than the display's: each character asked
// for gets a spare key code of its own until the object goes, and typing
// presses those keys. (Clients read a changed key map when they next need
// it, so a key keeps its character until the test is over.)
class ExtraKeys {
 public:
  explicit ExtraKeys(const std::u32string& characters) : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    int first = 0, last = 0, perCode = 0;
    XDisplayKeycodes(display_, &first, &last);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &perCode);
    std::vector<int> spare;
    for (int code = last; code >= first; --code) {
      bool unused = true;
      for (int i = 0; i < perCode; ++i) unused = unused && map[(code - first) * perCode + i] == NoSymbol;
      if (unused) spare.push_back(code);
    }
    XFree(map);
    for (char32_t c : characters) {
      if (codes_.count(c) || spare.empty()) continue;
      KeySym symbol = c < 0x100 ? c : 0x01000000 | c;
      codes_[c] = spare.back();
      spare.pop_back();
      XChangeKeyboardMapping(display_, codes_[c], 1, &symbol, 1);
    }
    XSync(display_, False);
  }
  ~ExtraKeys() {
    if (!display_) return;
    KeySym none = NoSymbol;
    for (const auto& [c, code] : codes_) XChangeKeyboardMapping(display_, code, 1, &none, 1);
    XCloseDisplay(display_);
  }
  bool has(const std::u32string& text) const {
    for (char32_t c : text)
      if (!codes_.count(c)) return false;
    return display_ != nullptr;
  }
  void type(const std::u32string& text) {
    for (char32_t c : text) {
      XTestFakeKeyEvent(display_, static_cast<unsigned>(codes_.at(c)), True, CurrentTime);
      XTestFakeKeyEvent(display_, static_cast<unsigned>(codes_.at(c)), False, CurrentTime);
    }
    XSync(display_, False);
  }

 private:
  Display* display_;
  std::map<char32_t, int> codes_;
};

// Typed text beyond the limit in bytes stops at a whole character, in the
// window as in the bound text: what shows is what the program uses.
TEST_F(EditTest, TypedMultibyteTextStopsAtTheLimitInBothTheWindowAndTheBoundText) {
  struct Case {
    std::string before;  // the text there, the caret after its first two characters
    std::u32string typed;
    std::string expected;
    bool quietly = false;  // the text put there without a change event, as dialogs fill their fields
  } cases[] = {
      {"", std::u32string(13, U'é'), "ééééé"},
      {"", U"日本語のテキスト", "日本語"},
      {"ab", U"Жжжжж", "abЖжжж"},
      {"abcdefgh", U"éé", "abécdefgh"},  // the second would push the end out
      {"abcdefghi", U"é", "abcdefghi", true},
  };
  std::u32string all;
  for (const Case& c : cases) all += c.typed;
  ExtraKeys keys(all);
  // Every key that reached the edit, taken or refused.
  std::size_t keysReleased = 0;
  edit->wxTextCtrl::Bind(wxEVT_KEY_UP, [&](wxKeyEvent& event) {
    ++keysReleased;
    event.Skip();
  });
  // The edit takes the new keys once the toolkit has read the changed key
  // map: a first character is typed until it arrives.
  edit->SetFocus();
  ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == edit; }));
  bool arrived = false;
  for (int attempt = 0; attempt < 10 && !arrived; ++attempt) {
    keys.type(U"é");
    arrived = pumpUntil([&] { return !edit->GetValue().empty(); }, 1000);
  }
  ASSERT_TRUE(arrived) << "typed characters never arrive";
  settle();
  for (const Case& c : cases) {
    ASSERT_TRUE(keys.has(c.typed)) << "the display has no spare key codes";
    std::string bound;
    edit->SetLimitText(10);
    edit->Bind(&bound, nullptr);
    if (c.quietly)
      edit->ChangeValue(wxString::FromUTF8(c.before));
    else
      edit->SetText(c.before.c_str());
    edit->SetFocus();
    ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == edit; }));
    edit->SetInsertionPoint(std::min<long>(2, static_cast<long>(c.before.size())));
    keysReleased = 0;
    keys.type(c.typed);
    ASSERT_TRUE(pumpUntil([&] { return keysReleased >= c.typed.size(); })) << "keys lost";
    EXPECT_EQ(std::string(edit->GetValue().utf8_str()), c.expected);
    EXPECT_EQ(bound, c.expected);
  }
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
  EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() != number; }));
}

}  // namespace
