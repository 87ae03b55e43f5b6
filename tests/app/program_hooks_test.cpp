// What the start-up lends the engine: where the errors of the index engine go.
#include "app/program_hooks.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "core/warning_box.h"
#include "index/store/index_error.h"

namespace {

// The index engine reports while it holds the index or a work phase (an
// update, a build), which the main thread may be waiting for: its box is
// handed to the main thread, and nobody waits for the answer.
TEST(ProgramHooks, AnIndexErrorOfAWorkerIsShownWithoutWaitingForTheMainThread) {
  std::mutex mutex;
  std::vector<WarningRequest> boxes;
  installWarningBox([&](const WarningRequest& request, bool*) {
    std::lock_guard lock(mutex);
    boxes.push_back(request);
    return IDOK;
  });
  installEngineHooks();
  std::thread worker([] { reportIndexError(42, "cannot copy the table bvArr of /x/local.bvt"); });
  worker.join();
  removeEngineHooks();
  installWarningBox(nullptr);

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(boxes[0].waitForAnswer);
  EXPECT_EQ(boxes[0].kind, 3);
  EXPECT_EQ(boxes[0].title.value_or(""), "Err-wfdb(42)");
  EXPECT_EQ(boxes[0].firstLine.value_or(""), "cannot copy the table bvArr of /x/local.bvt");
}

}  // namespace
