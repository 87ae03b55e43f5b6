/*
 * Tests the status line store: setStatusLine keeps a text under a line number and posts a copy to
 * the window and message set by setStatusTarget, cut to at most 511 bytes without splitting a
 * UTF-8 character. The fixture sets a broadcast target before each test and clears it after, so a
 * test that clears the target sees texts kept and nothing posted.
 */
#include "core/status_line.h"

#include <gtest/gtest.h>

#include "core/registered_messages.h"
#include "message_recorder.h"

namespace {

class StatusLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerProgramMessages();
    setStatusTarget(platform::HWND_BROADCAST, UWM_UPDATE_STATUS_LINE);
  }
  void TearDown() override { setStatusTarget(0, 0); }
  MessageRecorder recorder;
};

TEST_F(StatusLineTest, WritesTheLineAndPostsACopy) {
  const std::string longText(600, 'x');
  // "é" is two bytes: a cut at 511 bytes must not split it.
  const std::string accented = std::string(510, 'a') + "\xC3\xA9" + "b";
  struct Case {
    const char* text;
    std::uint64_t line;
    unsigned kept;
    std::string expected;
  };
  // Each case is text, line, index read back with getStatusLine, and expected text; a null text is
  // kept and posted as empty, and the accented case stops at 510 bytes because the two-byte
  // character would end at byte 512.
  const Case cases[] = {
      {"ready", 0, 0, "ready"},
      {"seven", 7, 3, "seven"},
      {nullptr, 1, 1, ""},
      {longText.c_str(), 2, 2, std::string(511, 'x')},
      {accented.c_str(), 2, 2, std::string(510, 'a')},
  };
  for (const Case& c : cases) {
    const size_t before = recorder.countOf(UWM_UPDATE_STATUS_LINE);
    setStatusLine(c.text, c.line);
    EXPECT_EQ(getStatusLine(c.kept), c.expected);
    const auto posted = recorder.of(UWM_UPDATE_STATUS_LINE);
    ASSERT_EQ(posted.size(), before + 1);
    EXPECT_EQ(posted.back().window, platform::HWND_BROADCAST);
    EXPECT_EQ(posted.back().wParam, c.line);
    EXPECT_EQ(posted.back().text, c.expected);
  }
}

TEST_F(StatusLineTest, WithoutATargetTextsAreOnlyKept) {
  setStatusTarget(0, 0);
  setStatusLine("indexing", 1);
  EXPECT_EQ(getStatusLine(1), "indexing");
  EXPECT_EQ(recorder.countOf(UWM_UPDATE_STATUS_LINE), 0u);
}

TEST_F(StatusLineTest, BalloonCarriesItsTitle) {
  setStatusBalloon("Brisvane", "Index ready");
  const auto posted = recorder.of(UWM_UPDATE_STATUS_LINE);
  ASSERT_EQ(posted.size(), 1u);
  // A balloon is posted with a wParam above 3, carries its title next to its text, and is kept
  // under index 3.
  EXPECT_GT(posted[0].wParam, 3u);
  EXPECT_EQ(posted[0].title, "Brisvane");
  EXPECT_EQ(posted[0].text, "Index ready");
  EXPECT_EQ(getStatusLine(3), "Index ready");
}

}  // namespace
