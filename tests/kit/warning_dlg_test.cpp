// The warning box: its buttons and answers per kind, its texts and layout,
// the check box, and asking from a worker thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/timer.h>

#include <wx/display.h>

#include "core/brisvane_app.h"
#include "core/error_report.h"
#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "tests/kit/gui_test_support.h"
#include "kit/progress_win.h"
#include "kit/toolkit_pump.h"
#include "kit/warning_dlg.h"
#include "kit/wbutton.h"

// Last: X's macros (None, Bool) clash with names of the program.
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace {

// Runs `box` modally; `script` acts on it once it is shown.
int runModal(CWarningDlg& box, std::function<void(CWarningDlg&)> script) {
  wxTheApp->CallAfter([&box, script] {
    pumpUntil([&] { return box.IsShown(); });
    settle();
    script(box);
  });
  return box.DoModal();
}

std::set<int> shownButtons(const CWarningDlg& box) {
  std::set<int> shown;
  for (int id : {kWarnOkId, kWarnYesId, kWarnYesAllId, kWarnNoId, kWarnNoAllId, kWarnCancelId, kCloseBoxId}) {
    if (findControl(box.listControls(), id)->shown) shown.insert(id);
  }
  return shown;
}

void clickControl(CWarningDlg& box, int id) {
  wxUIActionSimulator input;
  movePointer(input, screenCentre(*box.FindWindow(id)));
  input.MouseClick();
}

struct KindCase {
  int kind;
  std::set<int> buttons;
  int pressed;
  int answer;
  bool applyToAll;
};

class WarningKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(WarningKinds, ShowsItsButtonsAndAnswersByTheOnePressed) {
  const KindCase& c = GetParam();
  CWarningDlg box;
  box.setKind(c.kind);
  box.setTextPointers("Something happened.", nullptr, nullptr);
  std::set<int> shown;
  const int answer = runModal(box, [&](CWarningDlg& dlg) {
    shown = shownButtons(dlg);
    clickControl(dlg, c.pressed);
  });
  EXPECT_EQ(shown, c.buttons);
  EXPECT_EQ(answer, c.answer);
  EXPECT_EQ(box.isApplyToAll(), c.applyToAll);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WarningKinds,
    ::testing::Values(KindCase{1, {kCloseBoxId}, kCloseBoxId, IDOK, false},
                      KindCase{2, {kCloseBoxId}, kCloseBoxId, IDOK, false},
                      KindCase{3, {kWarnOkId}, kWarnOkId, IDOK, false},
                      KindCase{4, {kWarnOkId, kWarnCancelId}, kWarnCancelId, IDCANCEL, false},
                      KindCase{5, {kWarnYesId, kWarnNoId}, kWarnNoId, IDNO, false},
                      KindCase{6, {kWarnYesId, kWarnYesAllId, kWarnNoId, kWarnNoAllId, kWarnCancelId}, kWarnYesAllId,
                               IDYES, true},
                      KindCase{6, {kWarnYesId, kWarnYesAllId, kWarnNoId, kWarnNoAllId, kWarnCancelId}, kWarnNoAllId,
                               IDNO, true},
                      KindCase{6, {kWarnYesId, kWarnYesAllId, kWarnNoId, kWarnNoAllId, kWarnCancelId}, kWarnYesId,
                               IDYES, false},
                      KindCase{7, {kWarnYesId, kWarnNoId, kWarnCancelId}, kWarnYesId, IDYES, false}),
    // Named by kind and row: the case's bytes hold pointers.
    [](const ::testing::TestParamInfo<KindCase>& info) {
      return "Kind" + std::to_string(info.param.kind) + "_" + std::to_string(info.index);
    });

TEST(WarningBox, KindZeroIsNeverSeen) {
  CWarningDlg box;
  box.setKind(0);
  EXPECT_EQ(box.DoModal(), IDCANCEL);
  EXPECT_FALSE(box.IsShown());
}

TEST(WarningBox, CheckBoxThenCloseKeepsTheSetting) {
  const auto folder = std::filesystem::temp_directory_path() / ("bv-warning-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  theApp.settings.init(false, (folder / "FixedPars.xml").string(), (folder / "UserPars.xml").string());
  theApp.settings.setIsHideWarning(false);
  CWarningDlg box;
  box.setKind(1);
  box.setTextPointers("Careful.", nullptr, nullptr);
  int checkBitmap = -1;
  const int answer = runModal(box, [&](CWarningDlg& dlg) {
    clickControl(dlg, kWarnCheckId);
    pumpUntil([&] { return theApp.settings.getIsHideWarning(); });
    checkBitmap = findControl(dlg.listControls(), kWarnCheckId)->bitmapId;
    EXPECT_TRUE(dlg.IsShown());  // the check box answers nothing
    clickControl(dlg, kCloseBoxId);
  });
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(checkBitmap, 218);
  EXPECT_TRUE(theApp.settings.getIsHideWarning());
  std::filesystem::remove_all(folder);
}

TEST(WarningBox, BothLinesWithoutTextAreHiddenAndTheBoxShrinks) {
  CWarningDlg plain;
  plain.setKind(3);
  plain.setTextIds(kNoTextId, kNoTextId, 129);
  plain.CreateDialog();
  const auto controls = plain.listControls();
  EXPECT_FALSE(findControl(controls, kWarnLine1Id)->shown);
  EXPECT_FALSE(findControl(controls, kWarnLine2Id)->shown);
  EXPECT_EQ(plain.FindWindow(kWarnTextAreaId), nullptr) << "a box without text scrolls";
  const wxSize templateSize = plain.ConvertDialogToPixels(wxSize(350, 284));
  EXPECT_LT(plain.GetClientSize().y, templateSize.y / 2);
  // The buttons stay inside the box.
  const wxRect ok = findControl(controls, kWarnOkId)->rect;
  EXPECT_LE(ok.GetBottom(), plain.GetClientSize().y);
  EXPECT_GE(ok.y, 0);
}

TEST(WarningBox, LongLineWidensWithinTheScreenThenGrowsTaller) {
  std::string longText;
  for (int i = 0; i < 1500; ++i) longText += "wordy ";
  CWarningDlg box;
  box.setKind(5);
  box.setTextPointers(longText.c_str(), nullptr, nullptr);
  box.CreateDialog();
  const wxRect screen = wxDisplay(0u).GetClientArea();
  const wxSize templateSize = box.ConvertDialogToPixels(wxSize(350, 284));
  EXPECT_GT(box.GetSize().x, templateSize.x);
  EXPECT_LE(box.GetSize().x, screen.width);
  EXPECT_LE(box.GetSize().y, screen.height);
  // The text fits its line, and the line sits above the buttons.
  const auto controls = box.listControls();
  const wxRect line = findControl(controls, kWarnLine1Id)->rect;
  const wxRect yes = findControl(controls, kWarnYesId)->rect;
  EXPECT_LT(line.GetBottom(), yes.y);
  auto* lineButton = box.control<WButton>(kWarnLine1Id);
  EXPECT_LE(lineButton->CaptionExtent(line.width - 4).y, line.height);
}

// Every line of a box's text can be reached: the box stays on the work
// area with its controls inside it, the text ends above the buttons, a word
// longer than the line (a path) is broken rather than cut at the edge, and
// a text taller than the work area scrolls, its last line reached by the
// keys.
TEST(WarningBox, EveryLineOfTheTextCanBeReached) {
  std::string words;
  for (int i = 0; i < 3000; ++i) words += "wordy ";
  std::string list;  // one file a line, as the trash and copy failures list them
  for (int i = 1; i <= 80; ++i) list += "/home/user/Documents/report-" + std::to_string(i) + ".odt\n";
  list += "the end";
  std::string path = "/home/user";
  while (path.size() < 300) path += "/Documents";
  struct Case {
    std::string text;
    int kind;
    int pressed;
  } cases[] = {{words, 5, kWarnYesId}, {list, 3, kWarnOkId}, {path, 3, kWarnOkId}, {list, 2, kCloseBoxId}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    CWarningDlg box;
    box.setKind(c.kind);
    box.setTextPointers(c.text.c_str(), nullptr, nullptr);
    const int answer = runModal(box, [&](CWarningDlg& dlg) {
      const wxRect screen = wxDisplay(0u).GetClientArea();
      EXPECT_TRUE(screen.Contains(dlg.GetScreenRect())) << "the box leaves the work area";
      const auto controls = dlg.listControls();
      const wxRect client(dlg.GetClientSize());
      int rowTop = client.height;
      for (int id : {kWarnOkId, kWarnYesId, kWarnCheckId})
        if (findControl(controls, id)->shown) rowTop = std::min(rowTop, findControl(controls, id)->rect.y);
      for (const ControlInfo& control : controls) {
        if (!control.shown) continue;
        EXPECT_TRUE(client.Contains(control.rect)) << "control " << control.id;
      }
      auto* area = dynamic_cast<BoxTextArea*>(dlg.FindWindow(kWarnTextAreaId));
      const wxRect text = area ? area->GetRect() : findControl(controls, kWarnLine1Id)->rect;
      EXPECT_LT(text.GetBottom(), rowTop) << "the text runs under the buttons";
      if (!area) {
        const wxSize needed = dlg.control<WButton>(kWarnLine1Id)->CaptionExtent(text.width - 4);
        EXPECT_LE(needed.x, text.width - 4) << "a line is cut at the right";
        EXPECT_LE(needed.y, text.height);
      } else {
        EXPECT_LE(area->widestLine(), area->textWidth()) << "a line is cut at the right";
        EXPECT_EQ(findControl(controls, kWarnTextAreaId)->text, c.text);
        EXPECT_EQ(area->shownLines().first, 0);
        // The user clicks into the text and presses End: the last line shows.
        wxUIActionSimulator input;
        movePointer(input, screenCentre(*area));
        input.MouseClick();
        pumpUntil([&] { return area->HasFocus(); });
        input.Char(WXK_END);
        EXPECT_TRUE(pumpUntil([&] { return area->shownLines().second == area->lineCount() - 1; }))
            << "the last line cannot be reached";
      }
      clickControl(dlg, c.pressed);
    });
    EXPECT_NE(answer, IDCANCEL);
  }
}

// Tab goes along the button row as it shows, from the left.
TEST(WarningBox, TabFollowsTheButtonRow) {
  CWarningDlg box;
  box.setKind(6);
  box.setTextPointers("Replace the file?", nullptr, nullptr);
  std::vector<int> visited;
  runModal(box, [&](CWarningDlg& dlg) {
    wxUIActionSimulator input;
    // The keys go to the box once it has the desktop's focus.
    movePointer(input, screenCentre(*dlg.FindWindow(kWarnTitleId)));
    pumpUntil([&] { return dlg.IsActive(); });
    dlg.FindWindow(kWarnYesId)->SetFocus();
    pumpUntil([&] { return wxWindow::FindFocus() == dlg.FindWindow(kWarnYesId); });
    visited.push_back(kWarnYesId);
    for (int i = 0; i < 4; ++i) {
      const wxWindow* before = wxWindow::FindFocus();
      input.Char(WXK_TAB);
      pumpUntil([&] { return wxWindow::FindFocus() != before; });
      visited.push_back(wxWindow::FindFocus() ? wxWindow::FindFocus()->GetId() : 0);
    }
    dlg.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(visited, (std::vector<int>{kWarnYesId, kWarnYesAllId, kWarnNoId, kWarnNoAllId, kWarnCancelId}));
}

// A box raised without a title carries the program's name.
TEST(WarningBox, ABoxWithoutATitleShowsTheProgramsName) {
  for (int titleId : {kNoTextId, 129}) {
    CWarningDlg box;
    box.setKind(3);
    box.setTextIds(kNoTextId, kNoTextId, titleId);
    box.setTextPointers("The disc was ejected.", nullptr, nullptr);
    box.CreateDialog();
    EXPECT_EQ(findControl(box.listControls(), kWarnTitleId)->text, "Brisvane") << titleId;
  }
}

TEST(WarningBox, KindsOneAndTwoKeepTheTemplateSize) {
  CWarningDlg box;
  box.setKind(2);
  box.setTextPointers("Short.", nullptr, nullptr);
  box.CreateDialog();
  EXPECT_EQ(box.GetClientSize(), box.ConvertDialogToPixels(wxSize(350, 284)));
}

TEST(WarningBox, AskedFromAWorkerShowsOnTheMainThread) {
  std::promise<std::pair<int, bool>> answered;
  auto result = answered.get_future();
  std::thread worker([&answered] {
    bool all = false;
    const int answer = showWarningDlg(138, 129, 6, nullptr, "From a worker", nullptr, nullptr, &all);
    answered.set_value({answer, all});
  });

  // The box the worker asked for is answered once it shows.
  WhenShown<CWarningDlg> answer([](CWarningDlg& box) { clickControl(box, kWarnNoAllId); });
  ASSERT_TRUE(pumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  worker.join();
  EXPECT_EQ(result.get(), std::make_pair(IDNO, true));
}

// Enter and Space press the focused button; an Enter that reaches no
// button answers as Ok in a box that offers Ok, and leaves a question open.
TEST(WarningBox, EnterAndSpacePressTheFocusedButton) {
  struct Case {
    int kind;
    int focus;  // 0: as the box opens
    int key;
    int answer;  // 0: the box stays open
  };
  const Case cases[] = {
      {5, kWarnNoId, WXK_RETURN, IDNO},       {5, kWarnNoId, ' ', IDNO},
      {4, kWarnCancelId, WXK_RETURN, IDCANCEL}, {4, kWarnOkId, WXK_NUMPAD_ENTER, IDOK},
      {4, 0, WXK_RETURN, IDOK},               {3, 0, WXK_RETURN, IDOK},
      {5, kWarnTitleId, WXK_RETURN, 0},       {4, kWarnTitleId, WXK_RETURN, IDOK},
  };
  for (const Case& c : cases) {
    CWarningDlg box;
    box.setKind(c.kind);
    box.setTextPointers("Go on?", nullptr, nullptr);
    bool openAfterKey = false;
    const int answer = runModal(box, [&](CWarningDlg& dlg) {
      if (c.focus != 0) {
        dlg.FindWindow(c.focus)->SetFocus();
        EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == dlg.FindWindow(c.focus); }));
      }
      wxUIActionSimulator input;
      input.Char(c.key);
      if (c.answer != 0) return;
      settle();
      openAfterKey = dlg.IsShown();
      input.Char(WXK_ESCAPE);
    });
    const std::string what = "kind " + std::to_string(c.kind) + ", focus " + std::to_string(c.focus) + ", key " +
                             std::to_string(c.key);
    if (c.answer == 0) {
      EXPECT_TRUE(openAfterKey) << what;
      EXPECT_EQ(answer, IDCANCEL) << what;
    } else {
      EXPECT_EQ(answer, c.answer) << what;
    }
  }
}

TEST(WarningBox, EscapeCancels) {
  CWarningDlg box;
  box.setKind(5);
  box.setTextPointers("Go on?", nullptr, nullptr);
  EXPECT_EQ(runModal(box, [](CWarningDlg&) { wxUIActionSimulator().Char(WXK_ESCAPE); }), IDCANCEL);
}

// The splash belongs to the start-up, which destroys it once the main window
// is up: Escape meanwhile only hides it.
TEST(WarningBox, EscapeOnTheSplashLeavesItToItsOwner) {
  auto* splash = new CWarningDlg(nullptr);
  splash->setKind(8);
  splash->setTextIds(kNoTextId, kNoTextId, kNoTextId);
  splash->setTextPointers("Version 1.0", nullptr, "Brisvane ...");
  ASSERT_TRUE(splash->showSplash());
  wxWeakRef<CWarningDlg> alive(splash);
  splash->SetFocus();
  settle();
  wxUIActionSimulator().Char(WXK_ESCAPE);
  ASSERT_TRUE(pumpUntil([&] { return !alive || !alive->IsShown(); }));
  settle();
  ASSERT_TRUE(alive);
  splash->Destroy();
  settle();
}

// A worker that waits for its box while the main thread begins to wait for
// the workers (at the program's end) takes the box's default answer, and
// the box it asked for never shows.
TEST(WarningBox, AWorkerStillWaitingWhenTheMainThreadWaitsForItTakesTheDefault) {
  settle();
  std::promise<int> workerAnswer;
  auto answer = workerAnswer.get_future();
  std::thread worker([&workerAnswer] {
    workerAnswer.set_value(showWarningDlg(kNoTextId, kNoTextId, 5, nullptr, "Delete?", nullptr, nullptr, nullptr));
  });
  // The worker's box is queued to the main thread, which doesn't show it yet.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!wxTheApp->HasPendingEvents() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  bool answeredWhileWaiting = false;
  {
    WorkerBoxesUnanswered stopping;
    answeredWhileWaiting = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }
  WhenShown<CWarningDlg> late([](CWarningDlg& box) { box.EndDialog(IDYES); });
  pumpUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  worker.join();
  settle();
  EXPECT_TRUE(answeredWhileWaiting);
  EXPECT_EQ(answer.get(), IDNO);
  EXPECT_FALSE(late.done());
}

// The boxes of the warning kind shown now.
std::vector<CWarningDlg*> shownBoxes() {
  std::vector<CWarningDlg*> boxes;
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* box = dynamic_cast<CWarningDlg*>(top); box && box->IsShown()) boxes.push_back(box);
  return boxes;
}

// A worker meets one error again and again (the live index, during a sync
// into an indexed folder) while the main thread does long work that lets
// messages through: one box shows, and the work goes on under it.
TEST(WarningBox, ARepeatedWorkerErrorShowsOneBoxAndNeverHoldsLongWorkUnderIt) {
  settle();
  MessagePump* before = installedMessagePump();
  ToolkitPump pump;
  installMessagePump(&pump);
  const auto reportFromWorker = [](int times) {
    std::thread worker([times] {
      for (int i = 0; i < times; ++i)
        reportErrorWithoutWaiting(__FILE__, __LINE__, "the index file", nullptr, EIO);
    });
    worker.join();
  };
  // Should a box run modally in the work's pump, the work would stop under
  // it: a guard closes such a box and tells.
  bool held = false;
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (CWarningDlg* box : shownBoxes()) {
      if (box->IsModal()) {
        held = true;
        box->EndDialog(IDOK);
      }
    }
  });
  guard.Start(kStateBoundMs / 4);
  std::set<CWarningDlg*> seen;
  {
    const MainThreadLongWork work;
    reportFromWorker(30);
    for (int step = 0; step < 200 || shownBoxes().empty(); ++step) {
      pumpMessages(false);
      for (CWarningDlg* box : shownBoxes()) seen.insert(box);
      if (step == 100) reportFromWorker(30);  // while the box shows
      if (held || step > 100000) break;
    }
  }
  guard.Stop();
  EXPECT_FALSE(held);
  ASSERT_EQ(seen.size(), 1u);
  CWarningDlg* box = *seen.begin();
  ASSERT_EQ(shownBoxes(), std::vector<CWarningDlg*>{box});
  EXPECT_FALSE(box->IsModal());
  installMessagePump(before);

  // Answered, it goes; the error met again shows one box again.
  clickControl(*box, kWarnOkId);
  ASSERT_TRUE(pumpUntil([] { return shownBoxes().empty(); }));
  reportFromWorker(5);
  WhenShown<CWarningDlg> again([](CWarningDlg& shown) { clickControl(shown, kWarnOkId); });
  ASSERT_TRUE(pumpUntil([&] { return again.done(); }));
  ASSERT_TRUE(pumpUntil([] { return shownBoxes().empty(); }));
  settle();
  EXPECT_TRUE(shownBoxes().empty());
}

TEST(WarningBox, CloseChildDialogMessageCancels) {
  CWarningDlg box;
  box.setKind(5);
  const int answer = runModal(box, [](CWarningDlg& dlg) {
    platform::postMessage(dlg.windowHandle(), UWM_CLOSE_CHILD_DIALOG, 0, 0);
  });
  EXPECT_EQ(answer, IDCANCEL);
}

// A box raised during work that shows a progress window (a sync run's
// question or error) stands above that window: the window manager is told
// to keep it there, so the window can't cover its text and buttons.
TEST(WarningBox, ABoxRaisedDuringWorkStandsAboveItsProgressWindow) {
  settle();
  ProgressWin progress;
  ASSERT_TRUE(progress.Create());
  progress.Show();
  ASSERT_TRUE(pumpUntil([&] { return mappedOnScreen(progress); }));
  ASSERT_EQ(shownProgressWindow(), &progress);
  const auto xidOf = [](wxWindow& window) {
    return GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window.GetHandle())));
  };
  ::Window above = 0;
  CWarningDlg box;
  box.setKind(3);
  box.setTextPointers("The folder can no longer be reached.", nullptr, nullptr);
  const int answer = runModal(box, [&](CWarningDlg& dlg) {
    GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(dlg.GetHandle()));
    XGetTransientForHint(GDK_WINDOW_XDISPLAY(shown), GDK_WINDOW_XID(shown), &above);
    clickControl(dlg, kWarnOkId);
  });
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(above, xidOf(progress));
  progress.Hide();
  EXPECT_EQ(shownProgressWindow(), nullptr);
}

}  // namespace
