#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <ctime>
#include <fstream>

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/treectrl.h>

#include "core/icon_thread.h"
#include "core/restart_request.h"
#include "core/status_line.h"
#include "core/update_check_thread.h"
#include "index/live/index_starters.h"
#include "index/live/update_thread.h"
#include "platform/message_bus.h"
#include "tests/ui/main_window/main_window_fixture.h"
#include "kit/warning_dlg.h"
#include "kit/wcombo.h"
#include "kit/wedit.h"
#include "kit/wgridreport.h"
#include <wx/uiaction.h>
#include "ui/main_window_texts.h"
#include "ui/period_list.h"
#include "ui/view_modes.h"
#include "wlib/langstring.h"

// Last: GTK's headers after the program's.
#include "tests/kit/desktop_text_setting.h"

using namespace mainids;

namespace {

}  // namespace

TEST_F(MainWindowTest, WithoutALocalIndexTheBuildPageShows) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  EXPECT_EQ(window.viewMode(), kBuildIndexPage);
  EXPECT_FALSE(theApp.theMainIndex);
  EXPECT_FALSE(theIndexThread.control.isBusy());
  EXPECT_FALSE(theUpdateThread.isRunning());
  for (int id : {BuildIndex, NewLocalSource, CloseButton, MaximizeButton, TrayButton, Language}) EXPECT_TRUE(shown(id)) << id;
  for (int id : {Grid, HideSplashToggle, AllWords, SearchButton, SourcesMenu, Info, SyncPairs, ContextMode,
                 SavedSearchTab, FolderHelp, Options, RunModeBadge}) {
    EXPECT_FALSE(shown(id)) << id;
  }
  // The build page has the start-up size as its least size.
  EXPECT_EQ(window.GetMinSize(), window.startupRect().GetSize());
}

TEST_F(MainWindowTest, LeavingTheBuildPageShowsThePanelButKeepsRunModeControlsHidden) {
  ASSERT_TRUE(startPortable());
  CBrisvaneDlg& window = open();
  ASSERT_NE(window.viewMode(), kSearchPage);
  EXPECT_TRUE(shown(RunModeBadge));
  EXPECT_EQ(item(RunModeBadge)->bitmapId, 716);
  window.setViewMode(kSearchPage);
  window.SetViewMode();
  for (int id : {Grid, AllWords, SearchButton, FuzzyToggle, Info, SavedSearchTab, FolderHelp}) EXPECT_TRUE(shown(id)) << id;
  EXPECT_FALSE(shown(ExternalToggle));
  EXPECT_FALSE(shown(ExternalLabel));
  EXPECT_FALSE(shown(BuildIndex));
  EXPECT_EQ(window.GetMinSize(), wxSize(600, 315));
}

TEST_F(MainWindowTest, WithALocalIndexTheWelcomePageOrTheSearchPage) {
  ASSERT_TRUE(startInstalled());
  putLocalIndex();
  theApp.settings.setWindowPositionFoldersTreeWidth(20);
  CBrisvaneDlg& window = open();
  EXPECT_EQ(window.viewMode(), kWelcomePage);
  EXPECT_TRUE(theApp.theMainIndex);
  EXPECT_TRUE(shown(HideSplashToggle));
  EXPECT_TRUE(shown(AllWords));
  EXPECT_FALSE(shown(Grid));
  EXPECT_EQ(item(SavedSearchTree)->rect.width, 130);
  // 2 -> 1 changes only the page controls.
  window.setViewMode(kSearchPage);
  window.SetViewMode();
  EXPECT_TRUE(shown(Grid));
  EXPECT_FALSE(shown(HideSplashToggle));
  EXPECT_TRUE(shown(AllWords));
  closeWindow();

  theApp.settings.setIsHideSplash(true);
  EXPECT_EQ(open().viewMode(), kSearchPage);
}

TEST_F(MainWindowTest, SearchButtonLooks) {
  ASSERT_TRUE(startInstalled());
  open();
  const std::pair<int, int> looks[] = {{350, 378}, {351, 376}, {507, 507}, {352, 505}};
  for (auto [look, bitmap] : looks) {
    EXPECT_EQ(send(UWM_UPDATE_SEARCH_BTN, 0, look), UWM_UPDATE_SEARCH_BTN);
    EXPECT_EQ(item(SearchButton)->bitmapId, bitmap) << look;
  }
}

TEST_F(MainWindowTest, StatusLinesAndBalloons) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  const LangString texts;
  const int max = theApp.settings.getMaxNumResultFiles();
  EXPECT_EQ(send(UWM_UPDATE_RESULT_COUNT, 0, 1), UWM_UPDATE_RESULT_COUNT);
  EXPECT_EQ(window.statusLineText(0), texts.Get(37));
  send(UWM_UPDATE_RESULT_COUNT, 0, max);
  EXPECT_NE(window.statusLineText(0).find(std::to_string(max)), std::string::npos);
  send(UWM_UPDATE_RESULT_COUNT, 0, 7);
  EXPECT_EQ(window.statusLineText(0).find('7'), texts.Get(36).find('%'));
  EXPECT_EQ(window.resultCount(), 7);

  EXPECT_EQ(send(UWM_UPDATE_STATUS_LINE, 2, 0, "Reading"), UWM_UPDATE_STATUS_LINE);
  EXPECT_EQ(item(StatusLine0 + 2)->text, "Reading");
  EXPECT_EQ(item(StatusLine0 + 2)->toolTip, "Reading");
  const auto before = window.listControls();
  tray_->balloons.clear();
  send(UWM_UPDATE_STATUS_LINE, 4, 0, "Done", "Brisvane");
  ASSERT_EQ(tray_->balloons.size(), 1u);
  EXPECT_EQ(tray_->balloons[0], std::make_pair(std::string("Brisvane"), std::string("Done")));
  for (int line = 0; line < 4; ++line) EXPECT_EQ(item(StatusLine0 + line)->text, findControl(before, StatusLine0 + line)->text);
  send(UWM_UPDATE_STATUS_LINE, 2, 0, "");
  EXPECT_EQ(item(StatusLine0 + 2)->text, " ");
}

TEST_F(MainWindowTest, TrayFramesAndTip) {
  ASSERT_TRUE(startInstalled());
  // The icon thread's own frames an hour apart: only the requests below
  // reach the tray. The window finds the thread running and resumes it.
  theIconThread.start(std::time(nullptr) + 3600, std::chrono::hours(1), nullptr);
  CBrisvaneDlg& window = open();
  theApp.progress.filesTotal = 0;
  theApp.progress.setText("");
  EXPECT_EQ(send(UWM_UPDATE_TRAY_ICON, 0, 100), UWM_UPDATE_TRAY_ICON);
  const int last = trayFrameLimit(window.trayFrames()[2].GetHeight()) - 1;
  EXPECT_EQ(window.shownTrayFrame(), last);
  EXPECT_EQ(window.tray()->GetTooltipText(), LangString().Get(113));
  send(UWM_UPDATE_TRAY_ICON, 0, 0);
  EXPECT_EQ(window.shownTrayFrame(), 2);
  send(UWM_UPDATE_TRAY_ICON, 0, -2);
  EXPECT_EQ(window.shownTrayFrame(), 1);
  send(UWM_UPDATE_TRAY_ICON, 0, -2);
  EXPECT_EQ(window.shownTrayFrame(), 0);
  send(UWM_UPDATE_TRAY_ICON, 0, -1);
  EXPECT_EQ(window.shownTrayFrame(), -1);
}

TEST_F(MainWindowTest, UpdateProgressStatesShowTheirTextsAndBoxes) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  const LangString texts;
  boxes_.texts.clear();
  EXPECT_EQ(send(UWM_PROGUPDATE_PROGRESS, 0, 0), UWM_PROGUPDATE_PROGRESS);
  EXPECT_EQ(static_cast<int>(boxes_.texts.size()), 1);
  send(UWM_PROGUPDATE_PROGRESS, 5, 1034218);
  send(UWM_PROGUPDATE_PROGRESS, 1, 0);
  EXPECT_EQ(window.statusLineText(1), texts.Get(761) + " 1.03 / 4218");
  send(UWM_PROGUPDATE_PROGRESS, 4, 42);
  EXPECT_EQ(window.statusLineText(1), "42 % - 1.03 / 4218");
  send(UWM_PROGUPDATE_PROGRESS, 2, 0);
  EXPECT_EQ(static_cast<int>(boxes_.texts.size()), 2);
  send(UWM_PROGUPDATE_PROGRESS, 6, 0);
  EXPECT_EQ(window.statusLineText(1), texts.Get(766));
  // The automatic check that reaches no server says nothing: the line
  // keeps what another told, and loses the check's own text.
  EXPECT_EQ(send(UWM_UPDATE_CHECK_PROGRESS, 0, 0), UWM_UPDATE_CHECK_PROGRESS);
  EXPECT_EQ(window.statusLineText(1), texts.Get(766));
  send(UWM_UPDATE_STATUS_LINE, 1, 0, kUpdateCheckStatusText);
  send(UWM_UPDATE_CHECK_PROGRESS, 0, 0);
  EXPECT_EQ(window.statusLineText(1), " ");
  EXPECT_EQ(static_cast<int>(boxes_.texts.size()), 2);
  EXPECT_TRUE(window.openChildren().empty());
}

TEST_F(MainWindowTest, AreYouMeEndsTheWindowOrShowsIt) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  window.Hide();
  EXPECT_EQ(send(UWM_ARE_YOU_ME, 0, 0), UWM_ARE_YOU_ME);
  settleEvents();
  EXPECT_TRUE(window.IsShown());
  EXPECT_EQ(send(UWM_ARE_YOU_ME, 1, 0), UWM_ARE_YOU_ME);
  settleEvents(40);
  // A modeless window ends by going away.
  EXPECT_FALSE(window_);
}

TEST_F(MainWindowTest, EveryCaptionAndTooltipInEachLanguage) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  window.setViewMode(kSearchPage);
  window.SetViewMode();
  window.OnAdvancedBtn();
  for (const char* code : {"FR", "ES", "EN"}) {
    auto* language = window.control<WCombo>(Language);
    language->SelectKey(code);
    settleEvents();
    EXPECT_EQ(window.languageCode(), code);
    const LangString texts;
    for (const ControlInfo& c : window.listControls()) {
      if (!c.shown || c.kind != "WButton") continue;
      const bool picture = c.id >= 1048 && c.id <= 1059;
      if (!picture && c.text.empty() && c.bitmapId < 0) ADD_FAILURE() << code << " control " << c.id << " is empty";
    }
    for (int id : {SourcesMenu, SyncPairs, Info, PanelTitle, AdvancedButton, FuzzyLabel, AllWordsLabel}) {
      EXPECT_FALSE(item(id)->text.empty()) << code << " " << id;
    }
    for (int id : {SearchButton, NewSearch, SourcesMenu, SyncPairs, Info, CloseButton, MaximizeButton, TrayButton,
                   AdvancedButton, ContextMode, SavedSearchTab, FixedSelectionTab, FuzzyToggle}) {
      EXPECT_FALSE(item(id)->toolTip.empty()) << code << " tooltip of " << id;
    }
    // The header row: 10 pixels between the buttons, right to left.
    EXPECT_EQ(item(Info)->rect.GetRight() + 1 + 10, item(TrayButton)->rect.x) << code;
    EXPECT_EQ(item(SyncPairs)->rect.GetRight() + 1 + 10, item(Info)->rect.x) << code;
    EXPECT_EQ(item(SourcesMenu)->rect.GetRight() + 1 + 10, item(SyncPairs)->rect.x) << code;
    auto* period = window.control<WCombo>(Period);
    ASSERT_EQ(period->GetCount(), 21);
    EXPECT_EQ(*period->GetItemText(1), texts.Get(85)) << code;
  }
}

// Another language redraws the period list and shows the period held; it
// is no choice of a period.
TEST_F(MainWindowTest, ALanguageChangeChoosesNoPeriod) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  copyCriteriaText(window.criteria().PeriodKey, SearchCriteria::kPeriodKeySize, "03");
  window.setCriteriaToControls();
  auto* period = window.control<WCombo>(Period);
  std::string chosen = "03";
  int choices = 0;
  period->Bind(&chosen, [&choices](WCombo&) { ++choices; }, false);
  window.control<WCombo>(Language)->SelectKey("FR");
  settleEvents();
  EXPECT_EQ(window.languageCode(), "FR");
  EXPECT_EQ(choices, 0);
  EXPECT_EQ(period->GetSelectedKey(), "03");
  EXPECT_EQ(period->GetSelectedText(), LangString().Get(periodStringId(3)));
  window.control<WCombo>(Language)->SelectKey("EN");
  // The combo's callback lives here: the window goes first.
  closeWindow();
}

// A language chosen by command shows in the language combo as well.
TEST_F(MainWindowTest, ALanguageCommandShowsInTheCombo) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  auto* language = window.control<WCombo>(Language);
  for (const char* code : {"ES", "FR", "EN"}) {
    if (std::string(code) == "ES") window.OnLanguageES();
    if (std::string(code) == "FR") window.OnLanguageFR();
    if (std::string(code) == "EN") window.OnLanguageEN();
    settleEvents();
    EXPECT_EQ(window.languageCode(), code);
    EXPECT_EQ(language->GetSelectedKey(), code);
  }
  closeWindow();
}

// The result count and the version the status lines showed say the same at
// once in the language chosen, by the list or by command; a line that said
// nothing stays empty.
TEST_F(MainWindowTest, TheCountAndTheVersionFollowTheLanguageAtOnce) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  const int max = theApp.settings.getMaxNumResultFiles();
  send(UWM_UPDATE_RESULT_COUNT, 0, 7);
  window.OnUpdateStatusLine(1, versionStatusText(theApp.getVersionText(), LangString()), {});
  window.OnUpdateStatusLine(3, "", {});
  auto* language = window.control<WCombo>(Language);
  for (const char* code : {"FR", "ES", "EN"}) {
    if (std::string(code) == "ES") {
      window.OnLanguageES();
    } else {
      language->SelectKey(code);
    }
    const LangString texts;
    const std::string count = resultCountText(7, max, texts);
    const std::string version = versionStatusText(theApp.getVersionText(), texts);
    EXPECT_TRUE(pumpUntilTrue([&] { return window.statusLineText(0) == count && window.statusLineText(1) == version; }))
        << code << ": \"" << window.statusLineText(0) << "\", \"" << window.statusLineText(1) << "\"";
    EXPECT_EQ(item(StatusLine0)->text, count) << code;
    EXPECT_EQ(item(StatusLine0 + 1)->text, version) << code;
    EXPECT_EQ(window.statusLineText(3), " ") << code;
  }
  closeWindow();
}

// A language chosen elsewhere (the options dialog changes it and has the
// texts reloaded) shows in the combo too.
TEST_F(MainWindowTest, ALanguageChosenElsewhereShowsInTheCombo) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  auto* language = window.control<WCombo>(Language);
  for (const char* code : {"FR", "ES", "EN"}) {
    setUILanguage(code);
    platform::postMessage(platform::HWND_BROADCAST, UWM_RELOAD_TEXTS, 0, 0);
    EXPECT_TRUE(pumpUntilTrue([&] { return language->GetSelectedKey() == code; }))
        << code << " shown as " << language->GetSelectedKey().value_or("none");
    EXPECT_EQ(window.languageCode(), code);
  }
  closeWindow();
}

// The results grid is the dialog's report grid: a reset reaches it.
TEST_F(MainWindowTest, TheResultsGridIsTheDialogsGrid) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  ASSERT_TRUE(window.grid());
  EXPECT_EQ(window.grid()->GetId(), Grid);
  window.grid()->SetDefaultCellBackgroundColour(*wxBLACK);
  window.resetResultsGrid();
  EXPECT_EQ(window.grid()->GetDefaultCellBackgroundColour(), wxColour(0xC3, 0xE6, 0xD7));
}

namespace {

// Every caption, label, status text and period name of the window shows
// whole in each language, on each page, with the longest status texts the
// window writes: the update server's failure on the picture pages, the
// result limit on the search page. With `cutInTip`, a line the skin's fixed
// size cuts may show whole in its tip instead (before the label's own tip).
void expectEveryTextShows(CBrisvaneDlg& window, bool cutInTip, const std::string& desktop) {
  for (const char* code : {"EN", "ES", "FR"}) {
    window.control<WCombo>(Language)->SelectKey(code);
    settleEvents();
    const LangString texts;
    for (int mode : {kBuildIndexPage, kWelcomePage, kSearchPage}) {
      window.setViewMode(mode);
      window.SetViewMode();
      if (mode == kSearchPage) window.OnAdvancedBtn();
      // The update check reports at start-up, before any search.
      const bool searchPage = mode == kSearchPage;
      window.OnUpdateStatusLine(0, searchPage ? resultCountText(500, 500, texts) : "", {});
      window.OnUpdateStatusLine(1, searchPage ? "" : texts.Get(124), {});
      settleEvents();
      int measured = 0;
      for (const ControlInfo& c : window.listControls()) {
        if (!c.shown || c.textNeeded == wxSize()) continue;
        ++measured;
        const bool inTip = c.toolTip == c.text || c.toolTip.starts_with(c.text + "\n\n");
        EXPECT_TRUE(c.textFits() || (cutInTip && inTip))
            << desktop << " " << code << " page " << mode << ": control " << c.id << " \"" << c.text
            << "\" needs " << c.textNeeded.x << "x" << c.textNeeded.y << ", has " << c.textRoom.x << "x"
            << c.textRoom.y;
      }
      EXPECT_GT(measured, 0) << code << " page " << mode;
      if (mode == kSearchPage) window.OnAdvancedBtn();
    }
  }
}

}  // namespace

TEST_F(MainWindowTest, EveryTextFitsItsControlAtTheStartUpSize) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsUpdatedAutomatically(false);
  CBrisvaneDlg& window = open();
  ASSERT_EQ(window.GetSize(), window.startupRect().GetSize());
  expectEveryTextShows(window, false, "standard desktop");
}

namespace {

// Runs `check` in each language, at the start-up size and then at the least
// width, with a note of where it runs; back to English at the end.
template <class Check>
void atBothWidthsInEachLanguage(CBrisvaneDlg& window, Check check) {
  for (bool least : {false, true}) {
    if (least) {
      window.SetSize(window.GetMinSize());
      settleEvents();
    }
    for (const char* code : {"EN", "ES", "FR"}) {
      window.control<WCombo>(Language)->SelectKey(code);
      settleEvents();
      check(std::string(code) + (least ? " at the least width" : " at the start-up size"));
    }
  }
  window.control<WCombo>(Language)->SelectKey("EN");
}

// The captions of controls `ids` fit them, or show whole in their tips.
void expectWholeOrInTip(CBrisvaneDlg& window, std::initializer_list<int> ids, const std::string& where) {
  for (const ControlInfo& c : window.listControls()) {
    if (std::find(ids.begin(), ids.end(), c.id) == ids.end()) continue;
    const bool inTip = c.toolTip == c.text || c.toolTip.starts_with(c.text + "\n\n");
    EXPECT_TRUE(c.textFits() || inTip) << where << ": \"" << c.text << "\" needs " << c.textNeeded.x << "x"
                                       << c.textNeeded.y << ", has " << c.textRoom.x << "x" << c.textRoom.y;
  }
}

}  // namespace

// On a desktop with a 15-point font, and on one whose text is scaled by
// half again, the skin keeps its size: its labels take the larger font as
// far as their height allows, and a line still too wide for its label
// shows whole in the label's tip; every other text fits.
TEST_F(MainWindowTest, OnLargeTextDesktopsEveryTextShowsWhole) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsUpdatedAutomatically(false);
  for (const auto& [font, dpi] : {std::pair{"Sans 15", 96}, std::pair{"Sans 10", 144}, std::pair{"Sans 15", 144}}) {
    const DesktopTextSetting desktop(font, dpi);
    CBrisvaneDlg& window = open();
    expectEveryTextShows(window, true, std::string(font) + " at " + std::to_string(dpi) + " dpi");
    closeWindow();
  }
}

// With both a 15-point font and text scaled by half again, the header row's
// buttons keep apart and inside the window, at the start-up size and at
// the least width, in each language; a caption the row cannot hold whole
// shows whole in its tip.
TEST_F(MainWindowTest, OnLargeTextDesktopsTheHeaderButtonsKeepApart) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsUpdatedAutomatically(false);
  const DesktopTextSetting desktop("Sans 15", 144);
  CBrisvaneDlg& window = open();
  const int row[] = {SourcesMenu, SyncPairs, Info, TrayButton, MaximizeButton, CloseButton};
  atBothWidthsInEachLanguage(window, [&](const std::string& where) {
    const wxRect client(window.GetClientSize());
    for (std::size_t i = 0; i < std::size(row); ++i) {
      const wxRect r = window.FindWindow(row[i])->GetRect();
      EXPECT_TRUE(client.Contains(r)) << where << ": control " << row[i];
      for (std::size_t k = i + 1; k < std::size(row); ++k) {
        EXPECT_FALSE(r.Intersects(window.FindWindow(row[k])->GetRect()))
            << where << ": controls " << row[i] << " and " << row[k] << " overlap";
      }
    }
    expectWholeOrInTip(window, {SourcesMenu, SyncPairs, Info}, where);
  });
}

// With both a 15-point font and text scaled by half again, at the start-up
// size and at the least width, in each language: the advanced criteria's
// opener keeps inside the criteria panel's frame, its caption whole or in
// its tip, and the version shows whole on its status line.
TEST_F(MainWindowTest, OnLargeTextDesktopsTheAdvancedOpenerAndTheVersionShowWhole) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsUpdatedAutomatically(false);
  const DesktopTextSetting desktop("Sans 15", 144);
  CBrisvaneDlg& window = open();
  window.setViewMode(kSearchPage);
  window.SetViewMode();
  constexpr int kPanelInset = 12;
  atBothWidthsInEachLanguage(window, [&](const std::string& where) {
    const std::string version = versionStatusText(theApp.getVersionText(), LangString());
    window.OnUpdateStatusLine(1, version, {});
    ASSERT_TRUE(pumpUntilTrue([&] { return window.statusLineText(1) == version; })) << where;
    settleEvents();
    const wxRect opener = window.FindWindow(AdvancedButton)->GetRect();
    EXPECT_LE(opener.GetRight() + 1, kMainPanel.left + kMainPanel.width - kPanelInset)
        << where << ": the opener ends at " << opener.GetRight();
    expectWholeOrInTip(window, {AdvancedButton}, where);
    auto* line = window.FindWindow(StatusLine0 + 1);
    wxClientDC dc(line);
    dc.SetFont(line->GetFont());
    const wxSize needed = dc.GetMultiLineTextExtent(line->GetLabel());
    EXPECT_LE(needed.x, line->GetSize().x) << where << ": \"" << line->GetLabel() << "\"";
    EXPECT_LE(needed.y, line->GetSize().y) << where << ": \"" << line->GetLabel() << "\"";
    EXPECT_TRUE(window.GetClientRect().Contains(line->GetRect())) << where;
    // Laying the window out again at the same size leaves the line's font
    // alone: setting it would lay the window out once more, and so on
    // without end (a core kept busy, clicks answered late).
    const wxFont font = line->GetFont();
    window.SendSizeEvent();
    settleEvents();
    EXPECT_EQ(line->GetFont().GetRefData(), font.GetRefData()) << where << ": the line's font was set again";
  });
}

// At both minimum sizes, in each language, every shown control lies inside
// the window and none lies over another.
TEST_F(MainWindowTest, AtTheMinimumSizesControlsNeitherOverlapNorLeaveTheWindow) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsUpdatedAutomatically(false);
  CBrisvaneDlg& window = open();
  window.setViewMode(kSearchPage);
  window.SetViewMode();
  for (bool advanced : {false, true}) {
    if (advanced) window.OnAdvancedBtn();
    window.SetSize(window.GetMinSize());
    settleEvents();
    ASSERT_EQ(window.GetSize(), advanced ? wxSize(600, 560) : wxSize(600, 315));
    for (const char* code : {"EN", "ES", "FR"}) {
      window.control<WCombo>(Language)->SelectKey(code);
      settleEvents();
      const wxRect client(window.GetClientSize());
      std::vector<const wxWindow*> shown;
      for (const wxWindow* child : window.GetChildren()) {
        if (!child->IsTopLevel() && child->IsShown()) shown.push_back(child);
      }
      ASSERT_FALSE(shown.empty());
      for (std::size_t i = 0; i < shown.size(); ++i) {
        const wxRect r = shown[i]->GetRect();
        EXPECT_TRUE(client.Contains(r)) << code << (advanced ? " open" : " closed") << ": control "
                                        << shown[i]->GetId() << " at " << r.x << "," << r.y << " " << r.width << "x"
                                        << r.height << " outside " << client.width << "x" << client.height;
        for (std::size_t k = i + 1; k < shown.size(); ++k) {
          const wxRect other = shown[k]->GetRect();
          EXPECT_FALSE(r.Intersects(other))
              << code << (advanced ? " open" : " closed") << ": controls " << shown[i]->GetId() << " (" << r.x << ","
              << r.y << " " << r.width << "x" << r.height << ") and " << shown[k]->GetId() << " (" << other.x << ","
              << other.y << " " << other.width << "x" << other.height << ") overlap";
        }
      }
    }
  }
  window.control<WCombo>(Language)->SelectKey("EN");
}

TEST_F(MainWindowTest, MinimumSizesMaximiseAndRestore) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  window.setViewMode(kSearchPage);
  window.SetViewMode();
  window.SetSize(100, 100);
  settleEvents();
  EXPECT_EQ(window.GetSize(), wxSize(600, 315));
  window.OnAdvancedBtn();
  EXPECT_EQ(window.GetMinSize(), wxSize(600, 560));
  EXPECT_GE(window.GetSize().y, 560);
  window.OnAdvancedBtn();
  settleEvents();
  const wxRect before = window.GetRect();
  window.OnMaximizeBtn();
  settleEvents();
  const wxRect work = wxDisplay(0u).GetClientArea();
  EXPECT_EQ(window.GetRect(), work);
  EXPECT_EQ(item(MaximizeButton)->bitmapId, 144);
  window.SetSize(300, 300);
  EXPECT_EQ(window.GetSize(), work.GetSize());
  window.OnMaximizeBtn();
  settleEvents();
  EXPECT_TRUE(pumpUntilTrue([&] { return window.GetRect() == before; })) << window.GetRect().width;
  EXPECT_EQ(item(MaximizeButton)->bitmapId, 133);
}

TEST_F(MainWindowTest, StoppingShowsOneMarkPerStoppedWorker) {
  ASSERT_TRUE(startInstalled());
  // No update check, whose report would take status line 1 while the stop
  // pumps.
  theApp.settings.setIsUpdatedAutomatically(false);
  CBrisvaneDlg& window = open();
  window.stopAllThreads();
  // " ." once all were asked, then one mark per worker waited for, in the
  // end order: eight, the context thread's "*".
  EXPECT_EQ(window.statusLineText(1), LangString().Get(33) + " ........" "*");
  EXPECT_FALSE(theApp.theMainIndex);
}

TEST_F(MainWindowTest, ClosingWhileASearchRunsStopsItFirst) {
  ASSERT_TRUE(startInstalled());
  putLocalIndex();
  CBrisvaneDlg& window = open();
  copyCriteriaText(window.criteria().AllWords, SearchCriteria::kCriteriaTextSize, "tea");
  window.searchThread().start(getSourceListPath(), &window.results(), &window.criteria(), &window.highlightWords());
  window.searchThread().control().resume(false);
  // The window goes while the search may still run; its threads stop
  // before the results they fill are freed.
  window_.get()->Destroy();
  settleEvents();
  EXPECT_FALSE(window_);
}

TEST_F(MainWindowTest, DraggingTheBodyKeepsSeventeenPixelsOnScreen) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  window.Move(200, 200);
  settleEvents();
  wxUIActionSimulator input;
  const wxRect before = window.GetScreenRect();
  // A point of the body: left of the grid, below the criteria panel.
  const wxPoint body(before.x + 100, before.GetBottom() - 8);
  input.MouseMove(body);
  settleEvents();
  input.MouseDown();
  settleEvents();
  for (const wxPoint& to : {wxPoint(body.x - 50, body.y - 50), wxPoint(-2000, -2000)}) {
    input.MouseMove(to);
    settleEvents();
  }
  input.MouseUp();
  settleEvents();
  const wxRect after = window.GetScreenRect();
  EXPECT_GE(after.GetRight() + 1, 17);
  EXPECT_GE(after.GetBottom() + 1, 17);
  EXPECT_LT(after.x, before.x);
}

TEST_F(MainWindowTest, EscapeDoesNotCloseTheWindow) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = open();
  window.setViewMode(kSearchPage);
  window.SetViewMode();
  window.control<WEdit>(AllWords)->SetFocus();
  ASSERT_TRUE(pumpUntilTrue([&] { return wxWindow::FindFocus() == window.control<WEdit>(AllWords); }));
  wxUIActionSimulator input;
  input.Char(WXK_ESCAPE);
  settleEvents();
  EXPECT_TRUE(window_);
  EXPECT_TRUE(window.IsShown());
}

// A rebuild that deletes the local index has the window made again: the
// window that comes back builds the index, and shows what it built.
TEST_F(MainWindowTest, AfterIndexNowTheWindowComesBackAndBuildsTheIndex) {
  ASSERT_TRUE(startInstalled());
  putLocalIndex();
  const std::string index = getIndexFilePath(getLocalIndexBase());
  setAsideLocalIndex(true);
  ASSERT_FALSE(std::filesystem::exists(index));
  ASSERT_TRUE(restartRequested);
  restartRequested = false;
  indexFileExists(true);
  open();
  EXPECT_TRUE(pumpUntil([&] { return std::filesystem::exists(index) && theApp.theMainIndex; }, 60000));
  EXPECT_FALSE(rebuildRequested.exchange(false));
}
