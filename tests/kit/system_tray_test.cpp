// The tray icon through a fake desktop: balloons withdrawn by the tray's own
// timer, clicks turned into commands, minimising without a tray.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <gtk/gtk.h>

#include <wx/frame.h>

#include "tests/desktop/test_desktop.h"
#include "tests/kit/gui_test_support.h"
#include "kit/system_tray.h"

namespace {

struct FakeDesktop : TrayBackend {
  bool tray = true;
  int iconsShown = 0;
  bool balloon = false;
  int menusShown = 0;
  std::vector<int> menuIds;
  std::function<void()> whileMenuShows;  // run from within the menu's run
  bool isAvailable() const override { return tray; }
  bool showIcon(const wxIcon&, const std::string&) override {
    ++iconsShown;
    return tray;
  }
  bool removeIcon() override { return true; }
  bool showBalloon(const std::string&, const std::string&, int) override { return balloon = true; }
  void withdrawBalloon() override { balloon = false; }
  void popupMenu(wxMenu& menu) override {
    ++menusShown;
    menuIds.clear();
    if (whileMenuShows) std::exchange(whileMenuShows, nullptr)();
    for (const wxMenuItem* item : menu.GetMenuItems()) menuIds.push_back(item->GetId());
  }
};

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fake = std::make_unique<FakeDesktop>();
    desktop = fake.get();
    tray = std::make_unique<CSystemTray>(std::move(fake));
    target = new wxFrame(nullptr, wxID_ANY, "target");
    target->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { commands.push_back(e.GetId()); });
    tray->SetMenuTarget(target);
  }
  void TearDown() override {
    tray.reset();
    target->Destroy();
    settle();
  }
  FakeDesktop* desktop = nullptr;
  std::unique_ptr<CSystemTray> tray;
  wxFrame* target = nullptr;
  std::vector<int> commands;
};

TEST_F(TrayTest, BalloonGoesAfterItsTimeOut) {
  ASSERT_TRUE(tray->Create(0, 0, "Brisvane", wxIcon(), 140, false));
  tray->ShowBalloon("Indexing finished", "Brisvane", NIIF_INFO, 4);
  EXPECT_TRUE(desktop->balloon);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(pumpUntil([&] { return !desktop->balloon; }, 8000));
  const auto shown = std::chrono::steady_clock::now() - start;
  EXPECT_GE(shown, std::chrono::milliseconds(3900));
  EXPECT_FALSE(tray->isBalloonShown());
}

TEST_F(TrayTest, EmptyBalloonWithdrawsAndStartsNoTimer) {
  tray->Create(0, 0, "Brisvane", wxIcon(), 140, false);
  tray->ShowBalloon("Text", nullptr, NIIF_INFO, 4);
  tray->ShowBalloon("", nullptr, NIIF_NONE, 10);
  EXPECT_FALSE(desktop->balloon);
  EXPECT_FALSE(tray->isBalloonShown());
}

TEST_F(TrayTest, LeftClickSendsTheDefaultCommandRightClickShowsTheMenu) {
  tray->Create(0, 0, "Brisvane", wxIcon(), 140, false);
  desktop->onMouse(WM_LBUTTONUP);
  ASSERT_TRUE(pumpUntil([&] { return !commands.empty(); }));
  EXPECT_EQ(commands, std::vector<int>{32771});  // the menu's first item
  desktop->onMouse(WM_RBUTTONUP);
  EXPECT_EQ(desktop->menusShown, 1);
  EXPECT_EQ(commandOfMenuItem(desktop->menuIds.front()), 32771);
  EXPECT_EQ(tray->OnTrayNotification(141, WM_LBUTTONUP), 0);  // another icon
}

// A quick double right click: the second click is reported while the first
// one's menu runs; that menu stays whole and no second one opens over it.
TEST_F(TrayTest, ASecondRightClickWhileTheMenuShowsLeavesItAlone) {
  tray->Create(0, 0, "Brisvane", wxIcon(), 140, false);
  desktop->whileMenuShows = [&] { desktop->onMouse(WM_RBUTTONUP); };
  desktop->onMouse(WM_RBUTTONUP);
  EXPECT_EQ(desktop->menusShown, 1);
  ASSERT_FALSE(desktop->menuIds.empty());
  EXPECT_EQ(commandOfMenuItem(desktop->menuIds.front()), 32771);
}

TEST_F(TrayTest, ChangesWhileHiddenAreKept) {
  tray->Create(0, 0, "Brisvane", wxIcon(), 140, true);
  const int shown = desktop->iconsShown;
  EXPECT_TRUE(tray->SetIcon(wxIcon()));
  EXPECT_TRUE(tray->SetTooltipText(std::string(200, 'x')));
  EXPECT_EQ(desktop->iconsShown, shown);
  EXPECT_EQ(tray->GetTooltipText().size(), 127u);
}

// The program's picture missing (the program started away from its skin
// folder): the icon still goes to a real tray, and no toolkit check fails.
TEST(DesktopTray, AnIconWithoutItsPictureStillShows) {
  testdesktop::TestDesktop desktop(::testing::TempDir());
  std::string why;
  ASSERT_TRUE(desktop.startTrayHost(&why)) << why;
  std::unique_ptr<TrayBackend> tray = makeDesktopTrayBackend();
  ASSERT_TRUE(pumpUntil([&] { return tray->isAvailable(); }));
  EXPECT_TRUE(tray->showIcon(wxIcon(), "Brisvane"));
  settle();
  EXPECT_TRUE(tray->removeIcon());
  settle();
}

TEST(TrayMinimise, WithoutATrayTheWindowStaysReachable) {
  CSystemTray::setTrayAvailableForTests(false);
  auto* window = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(40, 40), wxSize(300, 200));
  window->Show();
  settle();
  CSystemTray::MinimizeToTray(window);
  EXPECT_TRUE(window->IsShown());  // iconised (where a window manager runs), never hidden
  CSystemTray::RestoreFromTray(window);
  EXPECT_TRUE(window->IsShown());
  CSystemTray::setTrayAvailableForTests(true);
  CSystemTray::MinimizeToTray(window);
  EXPECT_FALSE(window->IsShown());
  CSystemTray::setTrayAvailableForTests(std::nullopt);
  window->Destroy();
  settle();
}

// The window comes back where it stood, even where the window manager had
// moved the withdrawn window meanwhile; -1 is a place like any other.
TEST(TrayMinimise, TheWindowComesBackWhereItStood) {
  CSystemTray::setTrayAvailableForTests(true);
  for (const wxPoint stood : {wxPoint(-1, 60), wxPoint(70, -1), wxPoint(-400, 30)}) {
    SCOPED_TRACE(testing::Message() << stood.x << "," << stood.y);
    auto* window = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(300, 200));
    window->Move(stood, wxSIZE_ALLOW_MINUS_ONE);
    window->Show();
    settle();
    ASSERT_TRUE(pumpUntil([&] { return window->GetScreenPosition() == stood; }));
    CSystemTray::MinimizeToTray(window);
    window->Move(0, 0);
    CSystemTray::RestoreFromTray(window);
    EXPECT_EQ(window->GetPosition(), stood);
    window->Destroy();
    settle();
  }
  CSystemTray::setTrayAvailableForTests(std::nullopt);
}

// On a busy desktop the toolkit's record of where a shown window stands
// may be stale (here put in the corner by hand; wxGTK keeps it in m_x and
// m_y): the window comes back where it stood on the screen all the same.
TEST(TrayMinimise, TheWindowComesBackWhereItStoodWhateverTheToolkitRecorded) {
  CSystemTray::setTrayAvailableForTests(true);
  const wxPoint stood(120, 90);
  auto* window = new wxFrame(nullptr, wxID_ANY, "main", stood, wxSize(300, 200));
  window->Show();
  ASSERT_TRUE(pumpUntil(
      [&] { return gtk_widget_get_mapped(window->GetHandle()) && window->GetScreenPosition() == stood; }));
  settle();  // the desktop's notice of the showing too
  window->m_x = window->m_y = 0;
  CSystemTray::MinimizeToTray(window);
  settle();
  CSystemTray::RestoreFromTray(window);
  EXPECT_TRUE(pumpUntil([&] { return window->IsShown() && window->GetScreenPosition() == stood; }))
      << "back at " << window->GetScreenPosition().x << "," << window->GetScreenPosition().y;
  EXPECT_EQ(window->GetPosition(), stood);
  window->Destroy();
  settle();
  CSystemTray::setTrayAvailableForTests(std::nullopt);
}

// A window closed while in the tray: a window made after it at the same
// address is shown where it was made, not where the closed one stood.
TEST(TrayMinimise, AWindowClosedInTheTrayLeavesNoPlaceBehind) {
  CSystemTray::setTrayAvailableForTests(true);
  auto* closed = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(300, 200), wxSize(300, 200));
  closed->Show();
  settle();
  CSystemTray::MinimizeToTray(closed);
  const void* address = closed;
  delete closed;
  auto* next = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(40, 50), wxSize(300, 200));
  const bool sameAddress = static_cast<const void*>(next) == address;
  next->Hide();
  CSystemTray::RestoreFromTray(next);
  if (sameAddress) {
    EXPECT_EQ(next->GetPosition(), wxPoint(40, 50));
  }
  next->Destroy();
  settle();
  CSystemTray::setTrayAvailableForTests(std::nullopt);
  if (!sameAddress) GTEST_SKIP() << "the allocator gave the next window another address";
}

}  // namespace
