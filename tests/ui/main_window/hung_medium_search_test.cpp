// A search of the real main window while a share among the indexed folders
// stops answering (its FUSE driver stopped): the snippet of a row on the
// share is read and held there; a new search does not wait for that read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "search/result_item.h"
#include "tests/real_volumes.h"
#include "tests/ui/main_window/main_window_fixture.h"
#include "kit/wedit.h"
#include "ui/result_cell.h"
#include "ui/view_modes.h"

using namespace mainids;

namespace {

// Whether a thread of this process waits for an answer of a FUSE driver.
bool aThreadWaitsInFuse() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string wchan;
    std::getline(std::ifstream(task.path() / "wchan"), wchan);
    if (wchan.find("fuse") != std::string::npos || wchan == "request_wait_answer") return true;
  }
  return false;
}

bool waitFor(const std::function<bool()>& done, int seconds = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done() && std::chrono::steady_clock::now() < end) settleEvents(1);
  return done();
}

class HungMediumSearchTest : public MainWindowTest {
 protected:
  // The search of `words` has run and its rows are in the grid.
  bool searched(const std::string& words) {
    return std::string(window_->searchedCriteria().AllWords) == words && window_->isSearchStopped(false) &&
           window_->results().GetCount() > 0 &&
           window_->resultsTable()->rowCount() == static_cast<int>(window_->results().GetCount());
  }
  void search(const std::string& words) { window_->control<WEdit>(AllWords)->SetValue(wxString::FromUTF8(words)); }
};

TEST_F(HungMediumSearchTest, ANewSearchGivesUpASnippetReadHeldByTheMedium) {
  const std::string home = dir_ + "/home/indexed";
  const std::string share = home + "/share";
  std::filesystem::create_directories(share);
  realvolumes::FuseVolume volume(realvolumes::FuseVolume::Kind::Fat, dir_, share);
  if (!volume.whyNot().empty()) GTEST_SKIP() << volume.whyNot();
  realvolumes::DriverResumer resumer;
  ASSERT_TRUE(startInstalled());
  std::ofstream(share + "/report.txt") << "the kettle report\n";
  std::ofstream(home + "/kettle.txt") << "a copper kettle\n";
  std::ofstream(home + "/tea.txt") << "a cup of tea\n";
  indexFolder(home, ".*");
  theApp.settings.setIsIndexBuiltAutoOnChangedFiles(false);
  CBrisvaneDlg& window = open();
  window.setViewMode(kSearchPage);
  window.SetViewMode();
  settleEvents();

  // The share stops answering; a search finds its file, and the snippet of
  // its row is read there.
  resumer.stop(volume.driverPid());
  ASSERT_TRUE(waitFor([&] { return realvolumes::isStopped(volume.driverPid()); }));
  search("kettle");
  ASSERT_TRUE(waitFor(aThreadWaitsInFuse)) << "the share's file was never looked at";

  // The next search runs and shows its rows, the share still hanging.
  search("tea");
  EXPECT_TRUE(waitFor([&] { return searched("tea"); })) << "the search waited for the snippet read";
  EXPECT_TRUE(realvolumes::isStopped(volume.driverPid()));
  resumer.resume();
}

}  // namespace
