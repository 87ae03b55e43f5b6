/*
 * Checks the login autostart entry: how a program path is written into its Exec line, and that the
 * entry can be written, found, removed and reported as failing. Each entry test points
 * XDG_CONFIG_HOME at a temporary folder, so the file lands under temp/autostart.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/test_support.h"

namespace {

TEST(DesktopExec, QuotesWhatNeedsIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"/opt/brisvane/brisvane", "/opt/brisvane/brisvane"},
      {"/home/u/My Apps/brisvane", "\"/home/u/My Apps/brisvane\""},
      {"/x/$HOME`id`/b", "\"/x/\\\\$HOME\\\\`id\\\\`/b\""},
      {"/x/100%/b", "/x/100%%/b"},
      {"/x/a\nb", ""},
  };
  for (const auto& [path, written] : cases) EXPECT_EQ(platform::desktopExecArgument(path), written) << path;
}

TEST(Autostart, OnThenOffLeavesNoFile) {
  testsupport::TempFolder temp;
  testsupport::EnvironmentOverride env;
  env.set("XDG_CONFIG_HOME", temp.path());
  EXPECT_FALSE(platform::autostartEntryExists());
  ASSERT_TRUE(platform::writeAutostartEntry("/opt/Bris vane/brisvane"));
  std::string text;
  ASSERT_TRUE(platform::readWholeFile(temp / "autostart/brisvane.desktop", &text));
  // The written Exec line quotes the spaced path and adds -minimize.
  EXPECT_NE(text.find("\nExec=\"/opt/Bris vane/brisvane\" -minimize\n"), std::string::npos);
  EXPECT_TRUE(platform::autostartEntryExists());
  EXPECT_TRUE(platform::removeAutostartEntry());
  EXPECT_FALSE(platform::autostartEntryExists());
  // Removing an entry that is already gone still counts as success.
  EXPECT_TRUE(platform::removeAutostartEntry());
}

TEST(Autostart, FailedWriteIsReported) {
  testsupport::TempFolder temp;
  testsupport::EnvironmentOverride env;
  env.set("XDG_CONFIG_HOME", temp.path());
  // A file where the autostart folder should be: nothing can be written there.
  ASSERT_TRUE(platform::writeFileAtomically(temp / "autostart", "not a folder"));
  std::string error;
  EXPECT_FALSE(platform::writeAutostartEntry("/opt/brisvane/brisvane", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(platform::autostartEntryExists());
}

}  // namespace
