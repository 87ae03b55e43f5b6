// A search of the real main window while a share among the indexed folders
// stops answering (its FUSE driver stopped): the snippet of a row on the
// share is read and held there; a new search does not wait for that read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/work_queue.h"
#include "index/live/changed_file.h"
#include "index/live/index_starters.h"
#include "index/live/index_thread.h"
#include "index/live/index_update_state.h"
#include "index/live/refresh_thread.h"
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

  void TearDown() override {
    share_.reset();
    MainWindowTest::TearDown();
  }
  std::string home() const { return dir_ + "/home/indexed"; }
  std::string share() const { return home() + "/share"; }
  // Mounts the share inside the indexed folder (a FAT volume through its
  // FUSE driver); empty when mounted, else why not.
  std::string mountShare() {
    std::filesystem::create_directories(share());
    share_.emplace(realvolumes::FuseVolume::Kind::Fat, dir_, share());
    return share_->whyNot();
  }
  pid_t shareDriver() const { return share_->driverPid(); }
  // Indexes the folder as the test filled it, and opens the window on its
  // search page.
  void openIndexed() {
    indexFolder(home(), ".*");
    theApp.settings.setIsIndexBuiltAutoOnChangedFiles(false);
    CBrisvaneDlg& window = open();
    window.setViewMode(kSearchPage);
    window.SetViewMode();
    settleEvents();
  }

 private:
  std::optional<realvolumes::FuseVolume> share_;
};

TEST_F(HungMediumSearchTest, ANewSearchGivesUpASnippetReadHeldByTheMedium) {
  if (const std::string why = mountShare(); !why.empty()) GTEST_SKIP() << why;
  realvolumes::DriverResumer resumer;
  ASSERT_TRUE(startInstalled());
  std::ofstream(share() + "/report.txt") << "the kettle report\n";
  std::ofstream(home() + "/kettle.txt") << "a copper kettle\n";
  std::ofstream(home() + "/tea.txt") << "a cup of tea\n";
  openIndexed();

  // The share stops answering; a search finds its file, and the snippet of
  // its row is read there.
  resumer.stop(shareDriver());
  ASSERT_TRUE(waitFor([&] { return realvolumes::isStopped(shareDriver()); }));
  search("kettle");
  ASSERT_TRUE(waitFor(aThreadWaitsInFuse)) << "the share's file was never looked at";

  // The next search runs and shows its rows, the share still hanging.
  search("tea");
  EXPECT_TRUE(waitFor([&] { return searched("tea"); })) << "the search waited for the snippet read";
  EXPECT_TRUE(realvolumes::isStopped(shareDriver()));
  resumer.resume();
}

// The share stops answering while the update reads the text of one of its
// changed files: a search runs and shows its rows meanwhile, and the change
// waits in its queue until the share answers, to be applied then.
TEST_F(HungMediumSearchTest, ASearchRunsWhileTheUpdateIsHeldInTheTextOfAFileOnTheShare) {
  if (const std::string why = mountShare(); !why.empty()) GTEST_SKIP() << why;
  realvolumes::DriverResumer resumer;
  ASSERT_TRUE(startInstalled());
  const std::string report = share() + "/report.txt";
  std::ofstream(report) << "the kettle report\n";
  std::ofstream(home() + "/tea.txt") << "a cup of tea\n";
  openIndexed();

  std::ofstream(report) << "the quokka report\n";
  IndexBuildHold hold("report.txt");
  WorkQueue& changes = theRefreshThread.params.changes;
  changes.insertSorted(new ChangedFile(report, kFileActionModified));
  std::vector<WorkQueue*> queues{&changes};
  setForceIndexUpdate(true);
  ASSERT_TRUE(startIndexThread(&queues));
  ASSERT_TRUE(waitFor([&] { return hold.reached(); }));
  // The share stops answering as the update goes on to read the text.
  resumer.stop(shareDriver());
  ASSERT_TRUE(waitFor([&] { return realvolumes::isStopped(shareDriver()); }));
  hold.release();
  ASSERT_TRUE(waitFor(aThreadWaitsInFuse)) << "the update never read the share";

  search("tea");
  EXPECT_TRUE(waitFor([&] { return searched("tea"); })) << "the search waited for the update";
  EXPECT_TRUE(realvolumes::isStopped(shareDriver()));
  EXPECT_TRUE(theIndexThread.control.isBusy());

  // Once the share answers, the change is applied by a later update.
  resumer.resume();
  const auto queued = [&] {
    const WorkQueue::Hold holding(changes, std::chrono::milliseconds(10), [] { return false; });
    return changes.GetCount();
  };
  EXPECT_TRUE(waitFor([&] {
    if (theIndexThread.control.isBusy()) return false;
    if (queued() == 0) return true;
    startIndexThread(&queues);
    return false;
  })) << "the change never left its queue";
  setForceIndexUpdate(false);
  search("quokka");
  EXPECT_TRUE(waitFor([&] { return searched("quokka"); }));
}

}  // namespace
