// The search road of the real main window: words typed into the criteria
// panel start a search after the countdown, the rows come into the results
// grid with their names, folders, snippets and thumbnails, and the search
// button stops a running search.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <algorithm>
#include <cstdlib>

#include <wx/uiaction.h>

#include "kit/date_picker.h"

#include "core/icon_thread.h"
#include "core/message_pump.h"
#include "core/tick_count.h"
#include "wlib/langstring.h"
#include "index/live/index_starters.h"
#include "index/live/index_thread.h"
#include "index/live/index_update_state.h"
#include "index/live/update_thread.h"
#include "index/live/refresh_thread.h"
#include "core/registered_messages.h"
#include "platform/message_bus.h"
#include "search/result_item.h"
#include "search/search_thread.h"
#include "tests/test_support.h"
#include "tests/ui/main_window/main_window_fixture.h"
#include "kit/file_icon_images.h"
#include "kit/wbutton.h"
#include "kit/wcombo.h"
#include "kit/wedit.h"
#include "kit/wgridreport.h"
#include "ui/main_window_texts.h"
#include "ui/period_list.h"
#include "ui/result_cell.h"
#include "ui/view_modes.h"

using namespace mainids;

namespace {

// Dispatches events until `done` holds or `seconds` passed (by default the
// bound of a test's wait).
bool waitFor(const std::function<bool()>& done, int seconds = kStateBoundMs / 1000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done() && std::chrono::steady_clock::now() < end) settleEvents(1);
  return done();
}

// Holds the context thread as it releases the batch from row 20 on, so the
// test acts in the middle of the feed; `seen` is also told of every
// broadcast (on the posting thread). Let go at the latest when it ends.
class FeedHold {
 public:
  explicit FeedHold(std::function<void(const platform::WindowMessage&)> seen = {}) {
    platform::installBroadcastForwarder([this, seen](platform::WindowMessage&& message) {
      if (seen) seen(message);
      if (message.message == UWM_UPDATE_RESULTS && message.wParam != 0 && resultRowNumber(message.wParam) >= 20)
        gate_.holdHere(std::chrono::milliseconds(3 * kStateBoundMs));
    });
  }
  ~FeedHold() {
    gate_.release();
    platform::installBroadcastForwarder({});
  }
  bool held() { return gate_.reached(); }
  void release() { gate_.release(); }

 private:
  testsupport::WorkerGate gate_;
};

class SearchFeedTest : public MainWindowTest {
 protected:
  std::string docs() const { return dir_ + "/home/docs"; }

  void write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(docs() + "/" + name).parent_path());
    std::ofstream(docs() + "/" + name) << text;
  }

  // A dozen small files, indexed as a full build leaves them.
  void putDocuments(int extraKettles = 0) {
    write("kettle.txt", "a copper kettle for tea\n");
    write("caf\xC3\xA9.txt", "cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e and caf\xC3\xA9 au lait by the kettle\n");
    write("notes.txt", "nothing here at all\n");
    write("sub/deep.txt", "the kettle in a subfolder\n");
    write("big.txt", std::string(6000, 'x') + " kettle\n");
    for (int i = 0; i < 6; ++i) write("filler" + std::to_string(i) + ".txt", "plain words number " + std::to_string(i));
    for (int i = 0; i < extraKettles; ++i) write("many/k" + std::to_string(i) + ".txt", "kettle number " + std::to_string(i));
    wxImage picture(40, 20);
    picture.SetRGB(wxRect(0, 0, 40, 20), 200, 30, 30);
    ASSERT_TRUE(picture.SaveFile(docs() + "/kettle.png", wxBITMAP_TYPE_PNG));
    // One old file, outside every recent period.
    write("old.txt", "an old kettle\n");
    std::filesystem::last_write_time(docs() + "/old.txt",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    indexFolder(docs(), ".*");
  }

  CBrisvaneDlg& openForSearch() {
    // Changed files are not looked for: the index is as built.
    theApp.settings.setIsIndexBuiltAutoOnChangedFiles(false);
    CBrisvaneDlg& window = open();
    window.setViewMode(kSearchPage);
    window.SetViewMode();
    settleEvents();
    return window;
  }

  WGridReport& grid() { return *window_->control<WGridReport>(Grid); }
  ResultsTable& table() { return *window_->resultsTable(); }

  // The search of the criteria now in the panel has run and every row of
  // its results is in the grid.
  bool searchDone() {
    const SearchCriteria& a = window_->searchedCriteria();
    const SearchCriteria& b = window_->criteria();
    for (auto [x, y] : {std::pair{a.AllWords, b.AllWords}, {a.ExactPhrase, b.ExactPhrase}, {a.AnyWord, b.AnyWord},
                        {a.NoneOfThoseWords, b.NoneOfThoseWords}, {a.FileName, b.FileName},
                        {a.SizeFrom, b.SizeFrom}, {a.SizeTo, b.SizeTo}}) {
      if (std::string(x) != y) return false;
    }
    if (a.HasDateFrom != b.HasDateFrom || a.HasDateTo != b.HasDateTo || a.DateFrom != b.DateFrom) return false;
    return window_->isSearchStopped(false) && table().rowCount() == window_->results().GetCount();
  }

  // The names of the rows, without their dates and sizes.
  std::set<std::string> rowNames() {
    std::set<std::string> names;
    for (int row = 0; row < table().rowCount(); ++row) {
      const std::string shown = table().row(row)->item->displayName();
      names.insert(shown.substr(0, shown.find(" <")));
    }
    return names;
  }

  // Index work that pauses only when the test sets the flag it returns
  // (or, should the test never get there, once it has waited longer than
  // any wait of a test).
  std::shared_ptr<std::atomic<bool>> holdIndexWork() {
    auto letGo = std::make_shared<std::atomic<bool>>(false);
    static ThreadControl* field = nullptr;
    ThreadControl& refresh = theRefreshThread.control;
    refresh.stop(true);
    refresh.startRoutine(
        [letGo] {
          ThreadControl& refresh = theRefreshThread.control;
          refresh.beginWorkPhase();
          const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kStateBoundMs);
          while (!*letGo && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          refresh.endWorkPhase();
          while (!refresh.isStopRequested()) refresh.nap(std::chrono::milliseconds(50));
        },
        &field, kRefreshThreadId);
    return letGo;
  }

  // Every message posted to the window before this call has been handled.
  static bool windowCaughtUp() {
    auto handled = std::make_shared<bool>(false);
    wxTheApp->CallAfter([handled] { *handled = true; });
    return waitFor([handled] { return *handled; });
  }

  void typeWords(const std::string& words) {
    auto* edit = window_->control<WEdit>(AllWords);
    edit->SetFocus();
    edit->SetInsertionPointEnd();
    ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == edit; })) << "the words box never had the keys";
    const std::string before = edit->GetValue().utf8_string();
    wxUIActionSimulator keys;
    keys.Text(words.c_str());
    ASSERT_TRUE(waitFor([&] { return edit->GetValue().utf8_string() == before + words; }))
        << "typed \"" << words << "\" after \"" << before << "\", the box holds \"" << edit->GetValue().utf8_string()
        << "\"";
  }
};

TEST_F(SearchFeedTest, TypedWordsFillTheGridWithNamesFoldersSnippetsAndThumbnails) {
  ASSERT_TRUE(startInstalled());
  putDocuments();
  CBrisvaneDlg& window = openForSearch();

  // Two letters start nothing.
  typeWords("ke");
  EXPECT_EQ(window.countdown().getSearchCountdown(), -1);
  typeWords("ttle");
  EXPECT_EQ(std::string(window.criteria().AllWords), "kettle");
  ASSERT_TRUE(waitFor([&] { return searchDone() && table().rowCount() > 0; }));
  EXPECT_EQ(rowNames(), (std::set<std::string>{"kettle.txt", "caf\xC3\xA9.txt", "deep.txt", "big.txt", "old.txt",
                                               "kettle.png"}));
  EXPECT_EQ(grid().GetNumberRows(), table().rowCount());

  // The snippets come, each found word on its code.
  ASSERT_TRUE(waitFor([&] {
    for (int row = 0; row < table().rowCount(); ++row) {
      const ResultRow* r = table().row(row);
      if (!r->item->isFolder() && r->item->displayName().find(".png") == std::string::npos && !r->contextShown)
        return false;
    }
    return true;
  }));
  for (int row = 0; row < table().rowCount(); ++row) {
    const ResultRow& r = *table().row(row);
    const ResultItem& item = *r.item;
    if (item.displayName().starts_with("deep.txt")) {
      EXPECT_EQ(item.folder(), docs() + "/sub");
    }
    if (item.displayName().starts_with("kettle.png")) continue;
    const auto shown = item.context.shown();
    ASSERT_TRUE(shown) << item.displayName();
    const std::size_t at = shown->snippet.find("kettle");
    ASSERT_NE(at, std::string::npos) << shown->snippet;
    for (std::size_t i = at; i < at + 6; ++i) EXPECT_EQ(shown->snippetCodes[i], 1) << shown->snippet;
    if (at > 0) {
      EXPECT_EQ(shown->snippetCodes[at - 1], 0);
    }
    // The row is as high as its lines need.
    EXPECT_EQ(grid().GetRowSize(row), r.neededHeight) << item.displayName();
    EXPECT_GT(r.neededHeight, 30);
  }
  // The picture shows its thumbnail, made off the main thread.
  ASSERT_TRUE(waitFor([&] {
    for (int row = 0; row < table().rowCount(); ++row) {
      const ResultRow* r = table().row(row);
      if (r->item->displayName().starts_with("kettle.png")) return r->thumbnailState > 1;
    }
    return false;
  }));
  EXPECT_TRUE(window.isIndexHoldSet() == false || waitFor([&] { return !window.isIndexHoldSet(); }));
}

TEST_F(SearchFeedTest, TheSearchButtonStopsTheFeedAndReleasesTheIndexHold) {
  ASSERT_TRUE(startInstalled());
  putDocuments(400);
  CBrisvaneDlg& window = openForSearch();
  FeedHold hold;
  typeWords("kettle");
  ASSERT_TRUE(waitFor([&] { return hold.held() && table().rowCount() >= 10; }));
  // Pressed (the button acts as it goes down).
  window.control<WButton>(SearchButton)->pressCallback(1, *window.control<WButton>(SearchButton));
  const int rows = table().rowCount();
  hold.release();
  ASSERT_TRUE(waitFor([&] { return window.isSearchStopped(false); }));
  settleEvents(100);
  EXPECT_EQ(table().rowCount(), rows);
  EXPECT_LT(rows, 406);
  EXPECT_TRUE(waitFor([&] { return !window.isIndexHoldSet(); }));
  // Pressed again: a search starts and brings every row.
  window.control<WButton>(SearchButton)->pressCallback(1, *window.control<WButton>(SearchButton));
  ASSERT_TRUE(waitFor([&] { return table().rowCount() == 406 && window.isSearchStopped(false); }, 60));
}

// A search asked for while one runs (the countdown of a late key, which
// finds the search running and counts down again, or its message already on
// the way) does not bring back the search the user stopped.
TEST_F(SearchFeedTest, TheStopAlsoEndsASearchAskedForWhileTheSearchRan) {
  ASSERT_TRUE(startInstalled());
  putDocuments(400);
  CBrisvaneDlg& window = openForSearch();
  std::mutex mutex;
  std::vector<std::string> line1;
  FeedHold hold([&](const platform::WindowMessage& message) {
    if (message.message != UWM_UPDATE_STATUS_LINE || message.wParam != 1) return;
    std::lock_guard lock(mutex);
    line1.push_back(message.text);
  });
  typeWords("kettle");
  ASSERT_TRUE(waitFor([&] { return hold.held() && table().rowCount() >= 10; }));
  // The late key's countdown reaches the running search: it counts down
  // again, and again each time it finds the search still running.
  platform::postMessage(platform::HWND_BROADCAST, UWM_RUN_SEARCH, 0, 0);
  ASSERT_TRUE(waitFor([&] { return window.countdown().getSearchCountdown() >= 0; }));
  window.control<WButton>(SearchButton)->pressCallback(1, *window.control<WButton>(SearchButton));
  const int rows = table().rowCount();
  EXPECT_LT(window.countdown().getSearchCountdown(), 0) << "the countdown still runs after the Stop";
  {
    std::lock_guard lock(mutex);
    line1.clear();
  }
  // The countdown's message, posted just before the Stop, handled after.
  platform::postMessage(platform::HWND_BROADCAST, UWM_RUN_SEARCH, 0, 0);
  hold.release();
  ASSERT_TRUE(waitFor([&] { return window.isSearchStopped(false); }));
  ASSERT_TRUE(windowCaughtUp());
  EXPECT_LT(window.countdown().getSearchCountdown(), 0);
  EXPECT_EQ(table().rowCount(), rows);
  EXPECT_TRUE(window.isSearchStopped(false));
  std::lock_guard lock(mutex);
  for (const std::string& text : line1) EXPECT_NE(text, LangString().Get(35)) << "a search started after the Stop";
}

// Words cut to two letters while a search waits for the index work: the
// search of the longer words, which was to come once the work paused, does
// not come, and line 1 no longer says one waits.
TEST_F(SearchFeedTest, WordsCutBelowThreeLettersCallOffTheWaitingSearch) {
  ASSERT_TRUE(startInstalled());
  putDocuments();
  CBrisvaneDlg& window = openForSearch();
  ASSERT_TRUE(waitFor([] { return !isIndexWorkRunning(); }));
  auto letGo = holdIndexWork();
  ThreadControl& refresh = theRefreshThread.control;
  ASSERT_TRUE(waitFor([] { return isIndexWorkRunning(); }));
  // A message no window handles, posted to learn when the delayed ones
  // asked for before it have gone out.
  constexpr std::uint32_t kMarker = 0x8001;
  std::mutex mutex;
  std::vector<std::string> line1;
  bool markerPosted = false;
  platform::installBroadcastForwarder([&](platform::WindowMessage&& message) {
    std::lock_guard lock(mutex);
    if (message.message == UWM_UPDATE_STATUS_LINE && message.wParam == 1) line1.push_back(message.text);
    if (message.message == kMarker) markerPosted = true;
  });
  typeWords("kettle");
  const bool waiting = waitFor([&] {
    std::lock_guard lock(mutex);
    return std::count(line1.begin(), line1.end(), "Waiting...") >= 2;
  });
  if (!waiting) *letGo = true;
  ASSERT_TRUE(waiting);
  wxUIActionSimulator keys;
  for (int i = 0; i < 4; ++i) keys.Char(WXK_BACK);
  ASSERT_TRUE(waitFor([&] { return std::string(window.criteria().AllWords) == "ke"; }));
  {
    std::lock_guard lock(mutex);
    line1.clear();
  }
  *letGo = true;
  ASSERT_TRUE(waitFor([] { return !isIndexWorkRunning(); }));
  // A retry asked for before the cut would go out before the marker.
  postDelayedMessage(kMarker, 0, 0, 3);
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(mutex);
    return markerPosted;
  }));
  ASSERT_TRUE(windowCaughtUp());
  platform::installBroadcastForwarder({});
  refresh.stop(true);
  EXPECT_STREQ(window.searchedCriteria().AllWords, "") << "a search ran";
  for (const std::string& text : line1) EXPECT_NE(text, LangString().Get(35)) << "the search of the cut words came";
  EXPECT_NE(window.statusLineText(1), "Waiting...");
}

TEST_F(SearchFeedTest, AdvancedCriteriaSetThroughTheControls) {
  ASSERT_TRUE(startInstalled());
  putDocuments();
  CBrisvaneDlg& window = openForSearch();
  window.OnAdvancedBtn();
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> edits;
    const char* period;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"exact phrase", {{ExactPhrase, "copper kettle"}}, "00", {"kettle.txt"}},
      {"any word", {{AnyWord, "nothing copper"}}, "00", {"notes.txt", "kettle.txt"}},
      {"none of those words", {{AllWords, "kettle"}, {NoneOfThoseWords, "copper subfolder"}}, "00",
       {"caf\xC3\xA9.txt", "big.txt", "old.txt", "kettle.png"}},
      {"name pattern", {{FileName, "*.png"}}, "00", {"kettle.png"}},
      {"size from", {{AllWords, "kettle"}, {SizeFrom, "5"}}, "00", {"big.txt"}},
      {"size to", {{AllWords, "kettle"}, {SizeTo, "1"}}, "00",
       {"kettle.txt", "caf\xC3\xA9.txt", "deep.txt", "old.txt", "kettle.png"}},
      {"period: the last two weeks", {{AllWords, "kettle"}}, "04",
       {"kettle.txt", "caf\xC3\xA9.txt", "deep.txt", "big.txt", "kettle.png"}},
      {"period: two years", {{AllWords, "kettle"}}, "08",
       {"kettle.txt", "caf\xC3\xA9.txt", "deep.txt", "big.txt", "old.txt", "kettle.png"}},
  };
  for (const Case& c : cases) {
    window.OnNewSearch();
    settleEvents();
    auto* period = window.control<WCombo>(Period);
    period->SelectKey(c.period);
    period->CommitSelection();
    for (const auto& [id, text] : c.edits) window.control<WEdit>(id)->SetText(text.c_str());
    window.restartSearchCountdown();
    ASSERT_TRUE(waitFor([&] { return searchDone(); })) << c.name;
    settleEvents(20);
    EXPECT_EQ(rowNames(), c.expected) << c.name;
  }
}

// The user's pointer and keys change the criteria: the results shown are
// always those of the criteria shown. A chosen period and Enter in a size
// box search again; dates that leave no day between them are told.
TEST_F(SearchFeedTest, ChangedCriteriaSearchAgainAndReversedDatesAreTold) {
  ASSERT_TRUE(startInstalled());
  putDocuments();
  CBrisvaneDlg& window = openForSearch();
  window.OnAdvancedBtn();
  typeWords("kettle");
  ASSERT_TRUE(waitFor([&] { return searchDone() && table().rowCount() == 6; }));
  wxUIActionSimulator user;
  const auto clickOn = [&](wxWindow* control) {
    user.MouseMove(control->GetScreenRect().GetPosition() + control->GetSize() / 2);
    settleEvents(5);
    user.MouseClick();
    settleEvents(5);
  };

  // A period chosen in the list (its choice committed as the open list
  // commits it): the old file goes.
  auto* period = window.control<WCombo>(Period);
  period->SetSelection(period->FindKey("04"));
  period->onSelectionChange();
  period->onCloseUp();
  ASSERT_TRUE(waitFor([&] { return std::string(window.criteria().PeriodKey) == "04"; }));
  ASSERT_TRUE(waitFor([&] { return searchDone(); })) << "no search after the period was chosen";
  EXPECT_EQ(rowNames(), (std::set<std::string>{"kettle.txt", "caf\xC3\xA9.txt", "deep.txt", "big.txt", "kettle.png"}));

  // Enter in a size box.
  auto* sizeFrom = window.control<WEdit>(SizeFrom);
  clickOn(sizeFrom);
  ASSERT_TRUE(waitFor([&] { return sizeFrom->HasFocus(); }));
  user.Text("5");
  ASSERT_TRUE(waitFor([&] { return sizeFrom->GetValue() == "5"; }));
  user.Char(WXK_RETURN);
  ASSERT_TRUE(waitFor([&] { return searchDone(); })) << "no search after Enter in the size box";
  EXPECT_EQ(rowNames(), (std::set<std::string>{"big.txt"}));

  // A from-date after the to-date: said on the status line, no rows stay.
  auto* from = window.control<WDatePicker>(DateFrom);
  auto* to = window.control<WDatePicker>(DateTo);
  to->setDate(wxDateTime(1, wxDateTime::Mar, 2026));
  window.OnDateToChange();
  from->setDate(wxDateTime(2, wxDateTime::Mar, 2026));
  window.OnDateFromChange();
  ASSERT_TRUE(waitFor([&] { return window.statusLineText(1) == LangString().Get(1240); }))
      << window.statusLineText(1);
  EXPECT_TRUE(waitFor([&] { return grid().GetNumberRows() == 0; }));
}

// The reversed dates' words on the status line in each language, for a
// person to look at (BRISVANE_SHOTS names the folder).
TEST_F(SearchFeedTest, DISABLED_ReversedDatesScreenshots) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(startInstalled());
  ASSERT_TRUE(installHeaderSkinColours());
  CBrisvaneDlg& window = openForSearch();
  window.OnAdvancedBtn();
  for (const char* code : {"EN", "ES", "FR"}) {
    window.control<WCombo>(Language)->SelectKey(code);
    window.control<WDatePicker>(DateTo)->setDate(wxDateTime(1, wxDateTime::Mar, 2026));
    window.OnDateToChange();
    window.control<WDatePicker>(DateFrom)->setDate(wxDateTime(2, wxDateTime::Mar, 2026));
    window.OnDateFromChange();
    ASSERT_TRUE(waitFor([&] { return window.statusLineText(1) == LangString().Get(1240); }));
    shootScreen(std::string(folder) + "/dates-" + code + ".png");
  }
  installSkinColours({});
}

TEST_F(SearchFeedTest, AHandPickedDateKeepsOnlyItsOwnBound) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = openForSearch();
  window.OnAdvancedBtn();
  auto* period = window.control<WCombo>(Period);
  period->SelectKey("04");
  period->CommitSelection();
  ASSERT_TRUE(window.criteria().HasDateFrom && window.criteria().HasDateTo);
  // Ticking only the from-picker after a period: the to-date goes.
  auto* from = window.control<WDatePicker>(DateFrom);
  from->setDate(wxDateTime(1, wxDateTime::Mar, 2026));
  window.OnDateFromChange();
  EXPECT_TRUE(window.criteria().HasDateFrom);
  EXPECT_FALSE(window.criteria().HasDateTo);
  EXPECT_EQ(std::string(window.criteria().PeriodKey), "00");
  // A to-date by hand ends at the next midnight.
  auto* to = window.control<WDatePicker>(DateTo);
  to->setDate(wxDateTime(5, wxDateTime::May, 2026));
  window.OnDateToChange();
  EXPECT_TRUE(window.criteria().HasDateTo);
  EXPECT_EQ(window.criteria().DateTo, wxDateTime(6, wxDateTime::May, 2026).GetTicks());
  // Shown again (a saved search chosen): the picker shows the last day.
  to->setDate(wxInvalidDateTime);
  window.setCriteriaToControls();
  EXPECT_EQ(to->date(), wxDateTime(5, wxDateTime::May, 2026));
  // "00" chosen by hand clears both.
  period->SelectKey("01");
  period->CommitSelection();
  period->SelectKey("00");
  period->CommitSelection();
  EXPECT_FALSE(window.criteria().HasDateFrom);
  EXPECT_FALSE(window.criteria().HasDateTo);
}

// Rows already in the grid follow a change of language: their dates and
// sizes are written as the new language writes them, at once.
TEST_F(SearchFeedTest, RowsShownBeforeALanguageChangeFollowIt) {
  ASSERT_TRUE(startInstalled());
  putDocuments();
  CBrisvaneDlg& window = openForSearch();
  typeWords("kettle");
  ASSERT_TRUE(waitFor([&] { return searchDone() && table().rowCount() == 6; }));
  const auto rowOf = [&](const std::string& name) {
    for (int row = 0; row < table().rowCount(); ++row)
      if (table().row(row)->item->name() == name) return row;
    return -1;
  };
  const int kettle = rowOf("kettle.txt"), big = rowOf("big.txt");
  ASSERT_GE(kettle, 0);
  ASSERT_GE(big, 0);
  const ResultItem* shown = table().row(kettle)->item;
  const std::string bytes = LangString().Get(461);
  EXPECT_NE(table().cellText(kettle, 0).find(" " + bytes + ">"), std::string::npos) << table().cellText(kettle, 0);
  window.control<WCombo>(Language)->SelectKey("FR");
  settleEvents();
  ASSERT_EQ(window.languageCode(), "FR");
  const std::string octets = LangString().Get(461);
  ASSERT_NE(octets, bytes);
  // The same row, not one of a new search: its text is in French now.
  ASSERT_EQ(table().row(kettle)->item, shown);
  EXPECT_NE(table().cellText(kettle, 0).find(" " + octets + ">"), std::string::npos) << table().cellText(kettle, 0);
  // Big enough to be grouped, as French groups: "6 008 octets".
  EXPECT_NE(table().cellText(big, 0).find("6\u00A0" "008 " + octets + ">"), std::string::npos)
      << table().cellText(big, 0);
  window.control<WCombo>(Language)->SelectKey("EN");
  settleEvents();
  EXPECT_NE(table().cellText(kettle, 0).find(" " + bytes + ">"), std::string::npos);
}

// A period shows its days in the pickers, greyed: they hold no date of
// their own, and the period governs. Dates set by hand end the period, and
// the list no longer says "any date" while they bound the search.
TEST_F(SearchFeedTest, APeriodShowsItsDatesAndHandSetDatesAreNamedInTheList) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = openForSearch();
  window.OnAdvancedBtn();
  auto* period = window.control<WCombo>(Period);
  auto* from = window.control<WDatePicker>(DateFrom);
  auto* to = window.control<WDatePicker>(DateTo);
  const std::string anyDate = LangString().Get(84), byHand = LangString().Get(9460);
  ASSERT_EQ(period->GetSelectedText(), anyDate);

  period->SelectKey("04");
  period->CommitSelection();
  const std::time_t now = std::time(nullptr);
  EXPECT_FALSE(from->date().IsValid());
  EXPECT_FALSE(to->date().IsValid());
  EXPECT_EQ(from->shownDate(), wxDateTime(localDayStart(now, -14)).GetDateOnly());
  EXPECT_EQ(to->shownDate(), wxDateTime::Today());
  EXPECT_EQ(from->GetValue(), from->shownText());
  EXPECT_FALSE(from->GetValue().empty());

  // A from-date by hand: the period ends, the to-picker no longer shows
  // the period's day, and the list names the dates set below.
  from->setDate(wxDateTime(1, wxDateTime::Mar, 2026));
  window.OnDateFromChange();
  EXPECT_EQ(std::string(window.criteria().PeriodKey), "00");
  EXPECT_EQ(period->GetSelectedText(), byHand);
  EXPECT_EQ(period->GetValue().utf8_string(), byHand) << "the box still shows the old name";
  EXPECT_FALSE(to->shownDate().IsValid());
  EXPECT_EQ(period->FindText(anyDate.c_str()), -1);

  // The date emptied again: no bound, "any date".
  from->setDate(wxInvalidDateTime);
  window.OnDateFromChange();
  EXPECT_EQ(period->GetSelectedText(), anyDate);
  EXPECT_EQ(period->GetValue().utf8_string(), anyDate);
  // "Any date" chosen in the list drops the date set by hand, shown too.
  from->setDate(wxDateTime(1, wxDateTime::Mar, 2026));
  window.OnDateFromChange();
  period->SelectKey("00");
  EXPECT_FALSE(window.criteria().HasDateFrom);
  EXPECT_FALSE(from->shownDate().IsValid());
  EXPECT_EQ(period->GetValue().utf8_string(), anyDate);
  from->setDate(wxDateTime(1, wxDateTime::Mar, 2026));
  window.OnDateFromChange();
  window.OnNewSearch();
  EXPECT_EQ(period->GetSelectedText(), anyDate);
  EXPECT_FALSE(from->shownDate().IsValid());
}

TEST_F(SearchFeedTest, WithoutSnippetsTheSignAsksForOneAndTheButtonForAll) {
  ASSERT_TRUE(startInstalled());
  putDocuments();
  CBrisvaneDlg& window = openForSearch();
  window.OnToggleContextMode();
  ASSERT_FALSE(window.isContextMode());
  typeWords("kettle");
  ASSERT_TRUE(waitFor([&] { return searchDone() && table().rowCount() == 6; }));
  settleEvents(20);
  int target = -1;
  for (int row = 0; row < table().rowCount(); ++row) {
    const ResultRow& r = *table().row(row);
    EXPECT_FALSE(r.contextShown) << row;
    if (r.item->displayName().starts_with("kettle.txt")) target = row;
  }
  ASSERT_GE(target, 0);
  EXPECT_TRUE(waitFor([&] { return shown(Contexts); }));
  const ResultRow& r = *table().row(target);
  ASSERT_FALSE(r.missingSign.IsEmpty());
  // The sign lies at the row's right end, the folder's picture under the icon.
  EXPECT_NEAR(r.missingSign.GetRight(), grid().GetColSize(0) - 2, 1);
  EXPECT_GT(r.location.x, r.icon.GetRight());
  EXPECT_EQ(r.location.GetBottom(), r.icon.GetBottom());

  // A click on the sign: that row's snippet, at once, and only that one.
  const wxRect cell = grid().CellToRect(target, 0);
  const wxPoint inGrid = grid().CalcScrolledPosition(cell.GetTopLeft() + r.missingSign.GetPosition() + wxPoint(3, 3));
  wxUIActionSimulator mouse;
  mouse.MouseMove(grid().GetGridWindow()->ClientToScreen(inGrid));
  settleEvents(5);
  mouse.MouseClick();
  ASSERT_TRUE(waitFor([&] { return table().row(target)->contextShown; }));
  EXPECT_TRUE(table().row(target)->missingSign.IsEmpty() || waitFor([&] {
    grid().Refresh();
    return table().row(target)->missingSign.IsEmpty();
  }));
  EXPECT_GT(grid().GetRowSize(target), cell.height);
  int shownRows = 0;
  for (int row = 0; row < table().rowCount(); ++row) shownRows += table().row(row)->contextShown;
  EXPECT_EQ(shownRows, 1);

  // The space bar on another row asks for that row's snippet.
  const int other = target == 0 ? 1 : 0;
  grid().GetGridWindow()->SetFocus();
  grid().SetGridCursor(other, 0);
  ASSERT_TRUE(waitFor([&] { return grid().GetGridWindow()->HasFocus(); })) << "the grid never had the keys";
  wxUIActionSimulator keys;
  keys.Char(' ');
  EXPECT_TRUE(waitFor([&] {
    const ResultRow* r = table().row(other);
    return r->contextShown || r->item->displayName().starts_with("kettle.png");
  }));

  // The button brings all the others.
  window.OnGetContexts();
  EXPECT_TRUE(waitFor([&] {
    for (int row = 0; row < table().rowCount(); ++row) {
      const ResultRow* row_ = table().row(row);
      if (!row_->contextShown && !row_->item->displayName().starts_with("kettle.png")) return false;
    }
    return true;
  }));
}

// A result of any length: the grid measures (draws off screen) only the
// rows in view, so each batch of the feed costs the same at row 100,000 as
// at row 10, the end of the list is measured once it shows, and the walk of
// the rows for their snippets does not run at every refresh.
TEST_F(SearchFeedTest, ALongResultIsMeasuredOnlyWhereItShows) {
  constexpr int kRows = 100000;
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = openForSearch();
  window.OnToggleContextMode();
  ASSERT_TRUE(waitFor([&] { return window.AddToResultsGrid(nullptr); }));
  SearchHitSink sink{&window.results(), false};
  for (int i = 0; i < kRows; ++i) {
    const std::string entry = "/nowhere/long/file" + std::to_string(i) + ".txt\t133000000000000000 100";
    SearchThread::resUpdate(&sink, entry.c_str(), &window.highlightWords(), "", "", "");
  }
  int rows = 0;
  for (ListNode* node = window.results().GetHead(); node; node = node->GetNext())
    static_cast<ResultItem*>(node)->row = rows++;
  ASSERT_EQ(rows, kRows);
  platform::postMessage(platform::HWND_BROADCAST, UWM_UPDATE_RESULTS, 0, 0);
  ASSERT_TRUE(waitFor([&] { return table().rowCount() == kRows && windowCaughtUp(); }, 10 * kStateBoundMs / 1000))
      << table().rowCount() << " rows";
  EXPECT_EQ(grid().GetNumberRows(), kRows);

  // The rows one view of the grid holds, at the least height of a row.
  const int view = grid().GetGridWindow()->GetClientSize().y / grid().GetDefaultRowSize() + 2;
  const auto measured = [&] {
    int count = 0;
    for (int row = 0; row < kRows; ++row) count += table().row(row)->neededWidth > 0;
    return count;
  };
  EXPECT_TRUE(waitFor([&] { return table().row(0)->neededWidth == grid().GetColSize(0); }));
  EXPECT_LE(measured(), view);

  // Ctrl+End: the last row shows, at the height it needs.
  grid().GetGridWindow()->SetFocus();
  ASSERT_TRUE(waitFor([&] { return grid().GetGridWindow()->HasFocus(); })) << "the grid never had the keys";
  wxUIActionSimulator keys;
  keys.Char(WXK_END, wxMOD_CONTROL);
  const ResultRow& last = *table().row(kRows - 1);
  EXPECT_TRUE(waitFor([&] {
    return grid().GetGridCursorRow() == kRows - 1 && last.neededWidth == grid().GetColSize(0) &&
           grid().GetRowSize(kRows - 1) == last.neededHeight && grid().IsVisible(kRows - 1, 0);
  })) << "cursor at row " << grid().GetGridCursorRow() << ", last row " << grid().GetRowSize(kRows - 1)
       << " pixels high, needs " << last.neededHeight;
  EXPECT_LE(measured(), 2 * view);

  // A flood of refreshes, as snippets coming a few at a time make them:
  // the rows are walked at most four times a second.
  const int scans = window.contextScans();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 200; ++i) platform::postMessage(platform::HWND_BROADCAST, UWM_UPDATE_CONTEXT, 0, 0);
  ASSERT_TRUE(windowCaughtUp());
  // The last one, left for later, runs.
  EXPECT_TRUE(waitFor([&] { return window.contextScans() > scans; }));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(window.contextScans() - scans, static_cast<int>(seconds * 4) + 2) << seconds << " s";
}

TEST_F(SearchFeedTest, ASearchThatFindsNothingLeavesStatusLine1Empty) {
  ASSERT_TRUE(startInstalled());
  putDocuments();
  CBrisvaneDlg& window = openForSearch();
  typeWords("samovar");
  ASSERT_TRUE(waitFor([&] { return searchDone() && !window.isIndexHoldSet(); }));
  EXPECT_EQ(table().rowCount(), 0);
  // (An empty line shows a blank.)
  EXPECT_TRUE(waitFor([&] { return window.statusLineText(1).find_first_not_of(' ') == std::string::npos; }))
      << window.statusLineText(1);
}

// Ten results fill the last batch exactly: the walk's end still refreshes
// the grid, which offers the missing snippets and releases the index.
TEST_F(SearchFeedTest, TenResultsWithoutSnippetsShowTheButton) {
  ASSERT_TRUE(startInstalled());
  putDocuments(4);
  CBrisvaneDlg& window = openForSearch();
  window.OnToggleContextMode();
  ASSERT_FALSE(window.isContextMode());
  typeWords("kettle");
  ASSERT_TRUE(waitFor([&] { return searchDone() && table().rowCount() == 10; }));
  EXPECT_TRUE(waitFor([&] { return shown(Contexts); }));
  EXPECT_TRUE(waitFor([&] { return !window.isIndexHoldSet(); }));
}

// While the index work takes its time to pause, the search waits and line 1
// says so steadily, without going back to "stopped" at each new try.
TEST_F(SearchFeedTest, AWaitingSearchSaysSoWithoutFlicker) {
  ASSERT_TRUE(startInstalled());
  putDocuments();
  openForSearch();
  ASSERT_TRUE(waitFor([] { return !isIndexWorkRunning(); }));
  auto letGo = holdIndexWork();
  ThreadControl& refresh = theRefreshThread.control;
  ASSERT_TRUE(waitFor([] { return isIndexWorkRunning(); }));
  std::mutex mutex;
  std::vector<std::string> line1;
  platform::installBroadcastForwarder([&](platform::WindowMessage&& message) {
    if (message.message != UWM_UPDATE_STATUS_LINE || message.wParam != 1) return;
    std::lock_guard lock(mutex);
    line1.push_back(message.text);
  });
  auto texts = [&] {
    std::lock_guard lock(mutex);
    return line1;
  };
  typeWords("kettle");
  const bool retried = waitFor([&] {
    const auto seen = texts();
    return std::count(seen.begin(), seen.end(), "Waiting...") >= 4;
  });
  *letGo = true;
  ASSERT_TRUE(retried);
  ASSERT_TRUE(waitFor([&] { return searchDone() && table().rowCount() == 6; }));
  platform::installBroadcastForwarder({});
  refresh.stop(true);
  // From the first wait to the search's start, line 1 never went back to
  // "stopped" (a retry may still come after the search's end on a busy
  // machine and start the search again: that is a new search, not the wait).
  const auto seen = texts();
  const auto firstWait = std::find(seen.begin(), seen.end(), "Waiting...");
  ASSERT_NE(firstWait, seen.end());
  const auto searching = std::find(firstWait, seen.end(), LangString().Get(35));
  std::string said;
  for (const std::string& text : seen) said += "[" + text + "] ";
  EXPECT_NE(searching, seen.end()) << said;
  EXPECT_EQ(std::find(firstWait, searching, LangString().Get(34)), searching) << said;
}

TEST_F(SearchFeedTest, TheCriteriaControlsTakeRealInput) {
  ASSERT_TRUE(startInstalled());
  CBrisvaneDlg& window = openForSearch();
  window.OnAdvancedBtn();
  settleEvents();
  wxUIActionSimulator keys;
  // The size boxes take digits only.
  auto* size = window.control<WEdit>(SizeFrom);
  size->SetFocus();
  ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == size; }));
  keys.Text("1-5");
  ASSERT_TRUE(waitFor([&] { return size->GetValue() == "15"; })) << size->GetValue();
  EXPECT_EQ(std::string(window.criteria().SizeFrom), "15");
  // The period's tip follows the period chosen.
  auto* period = window.control<WCombo>(Period);
  EXPECT_EQ(period->GetToolTipText(), period->GetValue());
  // Chosen as the list commits a choice of the user.
  period->SelectIndex(1);
  ASSERT_TRUE(waitFor([&] { return std::string(window.criteria().PeriodKey) != "00"; }));
  EXPECT_EQ(period->GetToolTipText(), period->GetValue());
  EXPECT_NE(period->GetToolTipText(), period->GetString(0));
}

// "Index now" of the options: the new index is built beside the one there
// is, and searches typed meanwhile find what that one holds, without
// waiting for the build and without stopping it. The window keeps its
// search page, rows and counts, and once the new index has taken its place
// the searches find what only it holds.
TEST_F(SearchFeedTest, IndexNowKeepsSearchingTheIndexThereIsUntilTheNewOneIsThere) {
  ASSERT_TRUE(startInstalled());
  putDocuments();
  CBrisvaneDlg& window = openForSearch();
  typeWords("kettle");
  ASSERT_TRUE(waitFor([&] { return searchDone() && table().rowCount() == 6; }));
  write("fresh.txt", "a fresh kettle\n");
  // The build holds on the new file's text until the test lets it go.
  IndexBuildHold gate("/fresh.txt");
  const std::shared_ptr<IndexDatabase> before = theApp.theMainIndex.get();

  ASSERT_TRUE(startIndexRebuild());
  ASSERT_TRUE(waitFor([&] { return gate.reached(); })) << "the build did not start";
  settleEvents();
  const LangString texts;
  EXPECT_EQ(window.viewMode(), kSearchPage);
  EXPECT_EQ(table().rowCount(), 6);
  EXPECT_EQ(window.statusLineText(0), fillTextArgument(texts.Get(36), "6"));

  // Typed while the build holds: the search runs on the index there is.
  window.control<WEdit>(AllWords)->SetValue("");
  typeWords("copper");
  ASSERT_TRUE(waitFor([&] { return searchDone() && table().rowCount() == 1; }));
  EXPECT_EQ(rowNames(), std::set<std::string>{"kettle.txt"});
  EXPECT_TRUE(isFullIndexBuildRunning()) << "the search stopped the build";
  EXPECT_EQ(theApp.theMainIndex.get(), before);

  gate.release();
  ASSERT_TRUE(waitFor([&] { return !isFullIndexBuildRunning() && theApp.theMainIndex.get() != before; }));
  ASSERT_TRUE(windowCaughtUp());
  EXPECT_EQ(window.viewMode(), kSearchPage);
  EXPECT_EQ(table().rowCount(), 1);
  EXPECT_EQ(window.statusLineText(0), texts.Get(37));
  window.control<WEdit>(AllWords)->SetValue("");
  typeWords("fresh");
  EXPECT_TRUE(waitFor([&] { return searchDone() && rowNames() == std::set<std::string>{"fresh.txt"}; }));
}

// The changed files reach the index only when the clock has passed the
// idle rules: 20 s after a check, 10 s after input, 100 s after a search.
// Idle indexing on, a settable clock and idle time, and a file changed
// after the window opened, waiting in the watcher's queue.
class IdleIndexingTest : public SearchFeedTest {
 protected:
  void SetUp() override {
    SearchFeedTest::SetUp();
    installTickSource([this] { return now.load(); });
    PumpThrottle throttle;
    throttle.userIdleTime = [this] { return idle.load(); };
    installPumpThrottle(throttle);
  }
  void TearDown() override {
    SearchFeedTest::TearDown();
    installTickSource({});
    installPumpThrottle({});
  }
  CBrisvaneDlg& openWithAChangedFile() {
    EXPECT_TRUE(startInstalled());
    putDocuments();
    theApp.settings.setIsIndexBuiltAutoOnChangedFiles(true);
    theApp.settings.setIsIndexBuiltWhenIdle(true);
    // A search just now: nothing is applied before the test's steps.
    theApp.lastSearchTick = now.load();
    CBrisvaneDlg& window = open();
    window.setViewMode(kSearchPage);
    window.SetViewMode();
    EXPECT_TRUE(waitFor([] { return !isIndexWorkRunning(); }));
    write("fresh.txt", "a fresh kettle\n");
    EXPECT_TRUE(waitFor([] { return theUpdateThread.getPendingChanges().GetCount() > 0; }));
    return window;
  }
  // The update started: its status line, or, on a quick machine, its
  // change applied already (the line then empty again). A check that must
  // not start reads it at once; one that must start waits for it: the
  // index thread, started by that check or by one the watcher or a retry
  // posted meanwhile, runs on its own, and a slow machine may find it
  // between two of its steps.
  bool applied() {
    const std::string line = window_->statusLineText(2);
    return line.starts_with(LangString().Get(1064)) || theUpdateThread.getPendingChanges().GetCount() == 0;
  }
  bool freshIsFound() {
    window_->control<WEdit>(AllWords)->SetText("fresh kettle");
    return waitFor([&] { return searchDone() && table().rowCount() > 0; }) &&
           rowNames() == std::set<std::string>{"fresh.txt"};
  }

  std::atomic<std::uint32_t> now{5'000'000};
  std::atomic<std::uint64_t> idle{60'000};
};

TEST_F(IdleIndexingTest, AChangedFileBecomesFindableOnceTheRulesLetTheUpdateRun) {
  CBrisvaneDlg& window = openWithAChangedFile();

  // A search now: the file is not in the index yet.
  window.control<WEdit>(AllWords)->SetText("fresh");
  ASSERT_TRUE(waitFor([&] { return searchDone(); }));
  EXPECT_EQ(table().rowCount(), 0);
  EXPECT_EQ(theApp.lastSearchTick.load(), now.load());

  struct Step {
    const char* name;
    std::uint32_t advance;
    std::uint64_t idleMs;
    bool runs;
  };
  const Step steps[] = {
      {"a search a moment ago", 10, 60'000, false},
      {"the search 50 s ago", 50'000, 60'000, false},
      {"the search 110 s ago, but a key 2 s ago", 60'000, 2'000, false},
      {"the check 10 s ago", 10'000, 60'000, false},
      {"all quiet", 20'001, 60'000, true},
  };
  for (const Step& step : steps) {
    now += step.advance;
    idle = step.idleMs;
    window.OnUpdateStatusLine(2, "", {});
    send(UWM_UPDATE_INDEX);
    if (step.runs)
      EXPECT_TRUE(waitFor([&] { return applied(); })) << step.name << ": " << window.statusLineText(2);
    else
      EXPECT_FALSE(applied()) << step.name << ": " << window.statusLineText(2);
  }
  ASSERT_TRUE(waitFor([] { return !isIndexWorkRunning() && theUpdateThread.getPendingChanges().GetCount() == 0; }));
  EXPECT_TRUE(freshIsFound());
}

// The force button shows while changes wait, goes at once when pressed,
// and the update runs although a search was just made.
TEST_F(IdleIndexingTest, TheForceButtonAppliesTheChangesAtOnce) {
  CBrisvaneDlg& window = openWithAChangedFile();
  ASSERT_TRUE(waitFor([&] { return shown(ForceIndexUpdate); }));
  // The opening's own index pass may have left its end on the line.
  window.OnUpdateStatusLine(2, "", {});
  send(UWM_UPDATE_INDEX);
  EXPECT_FALSE(applied()) << window.statusLineText(2);
  window.OnUpdateStatusLine(2, "", {});
  send(platform::WM_COMMAND, ForceIndexUpdate);
  EXPECT_FALSE(shown(ForceIndexUpdate));
  EXPECT_TRUE(isForceIndexUpdate());
  // The release the button posts asks again 25 ticks (5 s) later; what the
  // force changes is the check itself, which no longer waits for the idle
  // rules. The clock stays where the search left it.
  settleEvents();
  EXPECT_FALSE(window.isIndexHoldSet());
  send(UWM_UPDATE_INDEX);
  EXPECT_TRUE(waitFor([&] { return applied(); })) << window.statusLineText(2);
  ASSERT_TRUE(waitFor([] { return !isIndexWorkRunning() && theUpdateThread.getPendingChanges().GetCount() == 0; }));
  EXPECT_TRUE(freshIsFound());
}

// A file changed while the program was not running, and a search typed
// while the start's refresh runs (its integrity check held here): the
// search gets its rows and pauses the refresh, which, once the search is
// done, looks at the folders again; the change reaches the index.
TEST_F(SearchFeedTest, AChangeMadeWhileStoppedIsIndexedAfterASearchTypedDuringTheStartRefresh) {
  ASSERT_TRUE(startInstalled());
  putDocuments();
  write("notes.txt", "a fresh kettle\n");
  theApp.settings.setIsIndexBuiltAutoOnChangedFiles(true);
  theApp.settings.setIsIndexBuiltWhenIdle(false);
  std::atomic<bool> inCheck{false}, release{false};
  // On the refresh thread: no events are dispatched there.
  setIntegrityCheckHook([&] {
    inCheck = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kStateBoundMs);
    while (!release && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  struct HookRemoved {
    std::atomic<bool>& release;
    ~HookRemoved() {
      release = true;
      setIntegrityCheckHook({});
    }
  } hookRemoved{release};
  CBrisvaneDlg& window = open();
  window.setViewMode(kSearchPage);
  window.SetViewMode();
  ASSERT_TRUE(waitFor([&] { return inCheck.load(); }));

  window.control<WEdit>(AllWords)->SetText("kettle");
  ASSERT_TRUE(waitFor([&] { return searchDone() && table().rowCount() > 0; }));
  EXPECT_EQ(rowNames().count("notes.txt"), 0u);
  release = true;
  // The refresh has looked at every folder and the update has applied what
  // it found.
  ASSERT_TRUE(waitFor([] {
    return !theRefreshThread.params.cutShortBySearch && !isIndexWorkRunning() &&
           !theRefreshThread.params.changes.hasWork();
  }, 60));
  window.control<WEdit>(AllWords)->SetText("fresh kettle");
  ASSERT_TRUE(waitFor([&] { return searchDone() && table().rowCount() > 0; }));
  EXPECT_EQ(rowNames(), std::set<std::string>{"notes.txt"});
}

TEST_F(SearchFeedTest, DISABLED_ScreenshotsWithResults) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(startInstalled());
  ASSERT_TRUE(installHeaderSkinColours());
  installFileIconImages();
  putDocuments();
  CBrisvaneDlg& window = openForSearch();
  typeWords("kettle");
  ASSERT_TRUE(waitFor([&] {
    if (!searchDone() || table().rowCount() < 6) return false;
    for (int row = 0; row < table().rowCount(); ++row) {
      const ResultRow* r = table().row(row);
      if (r->thumbnailState == 1 || (!r->contextShown && !r->item->displayName().starts_with("kettle.png")))
        return false;
    }
    return true;
  }));
  window.OnAdvancedBtn();
  auto* from = window.control<WDatePicker>(DateFrom);
  for (const char* code : {"EN", "ES", "FR"}) {
    if (std::string(code) == "EN") window.OnLanguageEN();
    if (std::string(code) == "ES") window.OnLanguageES();
    if (std::string(code) == "FR") window.OnLanguageFR();
    // Searched again: the rows' sizes and dates in the language.
    const auto generation = window.results().generation();
    window.restartSearchCountdown();
    ASSERT_TRUE(waitFor([&] {
      return window.results().generation() != generation && searchDone() && table().rowCount() >= 6;
    }));
    shootScreen(std::string(folder) + "/results-" + code + ".png");
    from->ShowPopup();
    ASSERT_TRUE(waitFor([&] { return from->shownMonth().IsValid(); }));
    shootScreen(std::string(folder) + "/calendar-" + code + ".png");
    from->HidePopup();
    settleEvents();
  }
  closeWindow();
  removeFileIconImages();
  installSkinColours({});
}

}  // namespace
