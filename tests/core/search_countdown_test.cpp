/*
 * Tests the search countdown, which rests at -1: each step lowers a non-negative value by one, and
 * the step that leaves zero posts UWM_RUN_SEARCH once. The second test runs the countdown on its
 * own thread and checks that one setting leads to one post and a return to -1.
 */
#include "core/search_countdown.h"

#include <gtest/gtest.h>

#include "core/registered_messages.h"
#include "message_recorder.h"

namespace {

using namespace std::chrono_literals;

TEST(SearchCountdownTest, StepPostsOnceWhenTheCountdownPassesZero) {
  registerProgramMessages();
  struct Case {
    int start;
    int steps;
    size_t posts;
    int after;
  };
  // Each case is start, steps, expected posts and final value; for instance 5 with six steps
  // counts down to 0 without posting, posts on the sixth step and ends at -1, while -1 never moves
  // and never posts.
  const Case cases[] = {
      {0, 1, 1, -1}, {0, 3, 1, -1}, {-1, 3, 0, -1}, {5, 5, 0, 0}, {5, 6, 1, -1},
  };
  for (const Case& c : cases) {
    MessageRecorder recorder;
    std::atomic<std::int32_t> countdown{c.start};
    for (int i = 0; i < c.steps; ++i) searchCountdownStep(countdown);
    EXPECT_EQ(recorder.countOf(UWM_RUN_SEARCH), c.posts) << c.start << " after " << c.steps;
    EXPECT_EQ(countdown, c.after) << c.start << " after " << c.steps;
  }
}

TEST(SearchCountdownTest, ThreadPostsAboutHalfASecondAfterTheLastSetting) {
  registerProgramMessages();
  MessageRecorder recorder;
  SearchCountdownThread countdown;
  ASSERT_NE(countdown.start(), std::thread::id());
  EXPECT_EQ(countdown.control().getId(), kSearchCountdownThreadId);
  countdown.control().resume(true);
  EXPECT_EQ(countdown.getSearchCountdown(), -1);
  countdown.setSearchCountdown(5);
  ASSERT_TRUE(recorder.waitFor(UWM_RUN_SEARCH, 1, 10s));
  // The further 300 ms shows that no second post follows once the countdown is back at -1.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(recorder.countOf(UWM_RUN_SEARCH), 1u);
  EXPECT_EQ(countdown.getSearchCountdown(), -1);
  countdown.control().stop(true);
}

}  // namespace
