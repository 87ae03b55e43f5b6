// The tray menu: its items over a table of program states, and the real
// menu that the tray icon shows.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "tests/ui/main_window/main_window_fixture.h"
#include "ui/tray_menu.h"
#include "wlib/langstring.h"

using namespace traycmd;

namespace {

// A default item stands for a separator, since popupMenu below records separators with command 0
// and nothing else set.
constexpr TrayMenuItem kLine{};
// Restore, for a window on the screen: it is there already.
constexpr TrayMenuItem kRestore{Restore, 114, false, false};
// Fields run command, text id, ticked, enabled; Quit and the idle items leave the rest at their
// defaults, and the idle pair differ only in the tick.
constexpr TrayMenuItem kQuit{ForceQuit, 120};
constexpr TrayMenuItem kIdleOff{IdleIndexing, 118, false};
constexpr TrayMenuItem kIdleOn{IdleIndexing, 118, true};

// One row of the table: a name for the test, the state fed to buildTrayMenu, and the items
// expected back in order.
struct MenuCase {
  const char* name;
  TrayMenuState state;
  std::vector<TrayMenuItem> items;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const MenuCase& menuCase, std::ostream* out) { *out << menuCase.name; }

class TrayMenuCases : public ::testing::TestWithParam<MenuCase> {};
class TrayIconTest : public MainWindowTest {};

// A desktop whose tray keeps the menu it was asked to show.
class MenuKeepingTray : public TrayBackend {
 public:
  bool isAvailable() const override { return true; }
  bool showIcon(const wxIcon&, const std::string&) override { return true; }
  bool removeIcon() override { return true; }
  bool showBalloon(const std::string&, const std::string&, int) override { return true; }
  void withdrawBalloon() override {}
  // Records each item as its command, no text id, a tick (only for checkable items) and the
  // enabled flag, so the list compares with buildTrayMenu output once text ids are zeroed; labels
  // are kept apart in the same order.
  void popupMenu(wxMenu& menu) override {
    shown.clear();
    for (const wxMenuItem* item : menu.GetMenuItems()) {
      shown.push_back({item->IsSeparator() ? 0 : commandOfMenuItem(item->GetId()), 0,
                       item->IsCheckable() && item->IsChecked(), item->IsEnabled()});
      labels.push_back(item->IsSeparator() ? "" : item->GetItemLabelText().utf8_string());
    }
  }
  std::vector<TrayMenuItem> shown;  // commands and ticks (no text ids)
  std::vector<std::string> labels;
};

}  // namespace

TEST_P(TrayMenuCases, ItemsOfTheState) { EXPECT_EQ(buildTrayMenu(GetParam().state), GetParam().items); }

// The table shows the rules: Restore is enabled only with windowInTray, StartIndex needs a local
// index and no build, a running build swaps the index items for CancelIndex and hides a downloaded
// update, a stopping build leaves two separators together, and an open wizard drops its own item
// and StartIndex.
INSTANTIATE_TEST_SUITE_P(
    States, TrayMenuCases,
    ::testing::Values(
        MenuCase{"IdleWithIndex", {.localIndexPresent = true},
                 {kRestore, kLine, {StartIndex, 116}, {ExternalSourceWizard, 117}, {CdIndexWizard, 119}, kLine, kIdleOff,
                  kLine, kQuit}},
        MenuCase{"NoIndexIdleOn", {.idleIndexingOn = true},
                 {kRestore, kLine, {ExternalSourceWizard, 117}, {CdIndexWizard, 119}, kLine, kIdleOn, kLine, kQuit}},
        MenuCase{"BuildRunning", {.indexBuildRunning = true, .updateDownloaded = true, .localIndexPresent = true},
                 {kRestore, kLine, {CancelIndex, 115}, kLine, kIdleOff, kLine, kQuit}},
        MenuCase{"BuildStopping", {.indexBuildRunning = true, .indexThreadStopping = true},
                 {kRestore, kLine, kLine, kIdleOff, kLine, kQuit}},
        MenuCase{"WizardOpen", {.extSrcWizardOpen = true, .localIndexPresent = true},
                 {kRestore, kLine, {CdIndexWizard, 119}, kLine, kIdleOff, kLine, kQuit}},
        MenuCase{"WindowInTheTray", {.localIndexPresent = true, .windowInTray = true},
                 {{Restore, 114, false, true}, kLine, {StartIndex, 116}, {ExternalSourceWizard, 117},
                  {CdIndexWizard, 119}, kLine, kIdleOff, kLine, kQuit}},
        MenuCase{"UpdateWaiting", {.updateDownloaded = true, .localIndexPresent = true},
                 {kRestore, kLine, {InstallUpdate, 756}, kLine, {StartIndex, 116}, {ExternalSourceWizard, 117},
                  {CdIndexWizard, 119}, kLine, kIdleOff, kLine, kQuit}}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// The tray icon rebuilds its menu from the state at each showing; a left
// click restores the window.
TEST_F(TrayIconTest, ShowsTheMenuOfTheMoment) {
  ASSERT_TRUE(startInstalled());
  auto desktop = std::make_unique<MenuKeepingTray>();
  // The reference is taken before the backend is moved into the tray, which holds it from then on.
  MenuKeepingTray& seen = *desktop;
  TrayMenuState state{.idleIndexingOn = true};
  // The state lambda captures by reference, so assigning state below changes the menu of the next
  // right click without rebuilding the tray.
  CBVSystemTray tray(std::move(desktop), [&state] { return state; });
  auto* target = new wxFrame(nullptr, wxID_ANY, "target");
  std::vector<int> commands;
  // Records the ids of menu commands that reach the target frame, where the left click's Restore
  // should land.
  target->Bind(wxEVT_MENU, [&commands](wxCommandEvent& event) { commands.push_back(event.GetId()); });
  tray.SetMenuTarget(target);
  // The id 140 given here is the one each notification below must carry.
  ASSERT_TRUE(tray.Create(0, 0, "Brisvane", wxIcon(), 140, false));

  tray.OnTrayNotification(140, WM_RBUTTONUP);
  std::vector<TrayMenuItem> expected;
  // Text ids are zeroed to match what the backend records.
  for (TrayMenuItem item : buildTrayMenu(state)) expected.push_back({item.command, 0, item.ticked, item.enabled});
  EXPECT_EQ(seen.shown, expected);
  const LangString texts;
  EXPECT_EQ(seen.labels.front(), texts.Get(114));
  EXPECT_EQ(seen.labels.back(), texts.Get(120));

  state = {.indexBuildRunning = true};
  tray.OnTrayNotification(140, WM_RBUTTONUP);
  // Index 2 is the first item after Restore and its separator.
  EXPECT_EQ(seen.shown[2].command, CancelIndex);

  tray.OnTrayNotification(140, WM_LBUTTONUP);
  // The command list is read only after pending events have run.
  settleEvents();
  EXPECT_EQ(commands, std::vector<int>{Restore});
  // wxWidgets destroys top-level windows lazily, so events settle once more before the test ends.
  target->Destroy();
  settleEvents();
}

// The restore item can be chosen only while the window is in the tray: sent
// there by its own button, brought back by a click on the icon.
TEST_F(TrayIconTest, RestoreIsOfferedOnlyWhileTheWindowIsInTheTray) {
  ASSERT_TRUE(startInstalled());
  putLocalIndex();
  CBrisvaneDlg& window = open();
  // Empties the fixture's recorded menu so only this right click counts, then returns whether the
  // Restore item came enabled; a menu without it fails the test.
  auto restoreOffered = [&] {
    tray_->menu.clear();
    window.tray()->OnTrayNotification(140, WM_RBUTTONUP);
    for (auto [id, enabled] : tray_->menu) {
      if (id == menuItemId(Restore)) return enabled;
    }
    ADD_FAILURE() << "no restore item";
    return false;
  };
  EXPECT_FALSE(restoreOffered());

  wxWindow* button = window.FindWindow(mainids::TrayButton);
  ASSERT_NE(button, nullptr);
  wxUIActionSimulator mouse;
  // Moves to the button's centre and lets events settle before clicking, so the click lands on the
  // button.
  mouse.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
  settleEvents(5);
  mouse.MouseClick();
  ASSERT_TRUE(pumpUntilTrue([&] { return !window.IsShown(); }));
  EXPECT_TRUE(restoreOffered());

  // A left click on the icon brings the window back.
  window.tray()->OnTrayNotification(140, WM_LBUTTONUP);
  ASSERT_TRUE(pumpUntilTrue([&] { return window.IsShown(); }));
  EXPECT_FALSE(restoreOffered());
}
