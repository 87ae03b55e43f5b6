/*
 * One start time taken before the index opens measures two overlapping pieces of work: the
 * integrity check on a thread of its own, and a query run on this thread after a 100 ms delay.
 * Both are reported as seconds since the open.
 */
#include "bench/start_search.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <thread>

#include "index/live/index_starters.h"
#include "index/live/local_index.h"
#include "index/query/query_evaluation.h"
#include "index/query/query_preparation.h"
#include "index/query/search_request.h"
#include "index/store/index_database.h"

namespace {

using Clock = std::chrono::steady_clock;

// The user types the words a moment after the window shows, once the
// check is under way.
constexpr std::chrono::milliseconds kTypingDelay{100};

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int runStartSearch(const std::string& indexPath, const std::string& words) {
  const Clock::time_point start = Clock::now();
  std::string error;
  const std::shared_ptr<IndexDatabase> index = openLocalIndex(indexPath, &error);
  if (!index) {
    std::fprintf(stderr, "bvbench: %s\n", error.c_str());
    return 1;
  }
  double checkSeconds = 0;
  bool sound = false;
  // The check and the query work on the same index at once. sound and checkSeconds are written by
  // the thread and read only after the join.
  std::thread check([&] {
    sound = checkLocalIndexBeforeRefresh(index);
    checkSeconds = secondsSince(start);
  });
  std::this_thread::sleep_for(kTypingDelay);
  size_t rows = 0;
  {
    bool opened = false;
    // The query lock is held for the whole evaluation and released when the block ends, before the
    // rows time is taken.
    const auto read = index->lockForQuery(&opened);
    SearchRequest request;
    request.allWordsText = words;
    prepareQuery(*index, request);
    int running = INT_MIN / 2;
    // The callback adds one to the size_t passed as data, which is rows, for each row handed over.
    evaluateQuery(*index, request, &rows, nullptr,
                  [](void* data, const char*, QueryWordList*, const char*, const char*, const char*) {
                    ++*static_cast<size_t*>(data);
                  },
                  &running, nullptr);
  }
  const double rowsSeconds = secondsSince(start);
  check.join();
  std::printf("check_s=%.3f rows_s=%.3f rows=%zu%s\n", checkSeconds, rowsSeconds, rows, sound ? "" : " (not sound)");
  return 0;
}
