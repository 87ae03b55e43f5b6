// A run through the program's progress window and message pump costs little
// more than the engine alone: the window draws a few dozen times a second,
// not once per file.
#include <gtest/gtest.h>

#include <algorithm>

#include "bench/sync_bench_trees.h"
#include "core/message_pump.h"
#include "core/progress_window.h"
#include "kit/progress_win.h"
#include "kit/toolkit_pump.h"
#include "tests/test_support.h"

namespace {

TEST(SyncRunSpeed, TenThousandUnchangedFilesThroughTheWindowTakeLittleMoreThanTheEngineAlone) {
  testsupport::TempFolder temp;
  const std::string dir = temp.path();
  syncbench::makeTrees(dir, 10000);
  MessagePump* testPump = installedMessagePump();
  ToolkitPump programPump;
  // The quickest of a few rounds each, taken in turns: a busy machine slows
  // single rounds of either.
  double alone = 1e9, windowed = 1e9;
  for (int round = 0; round < 3; ++round) {
    installProgressWindowFactory(nullptr);
    installMessagePump(nullptr);
    const syncbench::RunFigures engine = syncbench::runPair(dir, false);
    alone = std::min(alone, engine.seconds);
    installProgressWindows();
    installMessagePump(&programPump);
    const syncbench::RunFigures window = syncbench::runPair(dir, false);
    windowed = std::min(windowed, window.seconds);
    installMessagePump(testPump);
    ASSERT_EQ(engine.total, 10000);
    ASSERT_EQ(window.total, 10000);
    ASSERT_EQ(window.copied, 0);
  }
  RecordProperty("engine_ms", static_cast<int>(alone * 1000));
  RecordProperty("window_ms", static_cast<int>(windowed * 1000));
  // Aimed at twice at most; the bound is loose for a busy machine, where a
  // window that drew once per file took sixty times as long.
  EXPECT_LT(windowed, 4 * alone + 0.5) << "engine alone " << alone << " s, through the window " << windowed << " s";
}

}  // namespace
