// The threads the user waits for (the search, the snippets, the icon
// thread's delayed messages, the search countdown) keep the normal
// scheduling class, so that other programs on the desktop cannot starve a
// search; the background workers take the idle class. The tests otherwise
// run with BRISVANE_WORKER_PRIORITY=normal, which is lifted here.
#include <sched.h>

#include <gtest/gtest.h>

#include <ctime>

#include "core/icon_thread.h"
#include "core/search_countdown.h"
#include "core/update_check_thread.h"
#include "index/live/index_schedule_thread.h"
#include "index/live/index_thread.h"
#include "index/live/media_poller.h"
#include "index/live/refresh_thread.h"
#include "index/query/query_word.h"
#include "search/context_thread.h"
#include "search/result_list.h"
#include "search/search_criteria.h"
#include "search/search_thread.h"
#include "tests/test_support.h"

namespace {

TEST(WorkerPriority, TheThreadsTheUserWaitsForKeepTheNormalClass) {
  testsupport::EnvironmentOverride environment;
  environment.set("BRISVANE_WORKER_PRIORITY", std::nullopt);
  ResultList results;
  QueryWordList highlight;
  SearchCriteria criteria;

  SearchThread search;
  search.start("", &results, &criteria, &highlight);
  ContextThread context;
  context.start(&results, &highlight, false);
  SearchCountdownThread countdown;
  countdown.start();
  IconThread icons;
  icons.start(std::time(nullptr) + 100000, std::chrono::seconds(100000), nullptr);

  const struct {
    const char* name;
    ThreadControl& control;
  } userFacing[] = {{"search", search.control()},
                    {"context", context.control()},
                    {"countdown", countdown.control()},
                    {"icons", icons.control()}};
  for (const auto& worker : userFacing) {
    SCOPED_TRACE(worker.name);
    EXPECT_EQ(worker.control.priority(), WorkerPriority::UserFacing);
    EXPECT_EQ(worker.control.startPolicy(), SCHED_OTHER);
    worker.control.stop(true);
  }
}

TEST(WorkerPriority, TheProgramsBackgroundWorkersAreBackground) {
  EXPECT_EQ(theIndexThread.control.priority(), WorkerPriority::Background);
  EXPECT_EQ(theRefreshThread.control.priority(), WorkerPriority::Background);
  EXPECT_EQ(theIndexScheduleThread.control().priority(), WorkerPriority::Background);
  MediaPoller poller;
  EXPECT_EQ(poller.control().priority(), WorkerPriority::Background);
}

}  // namespace
