/*
 * Checks how CommandLine reads its arguments. A one-shot option or the minimize request counts
 * only when it is the first argument, and it matches when that argument starts with the option's
 * full name in any case. The text after an option is the second argument. Both the vector
 * constructor and the argc/argv one are used.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

struct OptionCase {
  std::vector<std::string> arguments;
  OneShotOption option;
  std::string textAfter;
};

// "-versionXYZ" still gives Version, but "-vers" gives None. With "x.txt" first, nothing is an
// option, yet the text after it is still "-version".
TEST(CommandLineTest, OneShotOptionsMatchByPrefixIgnoringCase) {
  const OptionCase cases[] = {
      {{"-version", "x.txt"}, OneShotOption::Version, "x.txt"},
      {{"-Version", "x.txt"}, OneShotOption::Version, "x.txt"},
      {{"-versionXYZ", "x.txt"}, OneShotOption::Version, "x.txt"},
      {{"-VERSION"}, OneShotOption::Version, ""},
      {{"-stats", "my stats.txt"}, OneShotOption::Stats, "my stats.txt"},
      {{"-stop"}, OneShotOption::Stop, ""},
      {{"-Cleanup"}, OneShotOption::Cleanup, ""},
      {{"-install"}, OneShotOption::Install, ""},
      {{"-progupdate", "49152"}, OneShotOption::ProgUpdate, "49152"},
      {{"-ifilter", "a.txt", "-"}, OneShotOption::IFilter, "a.txt"},
      {{"-vers"}, OneShotOption::None, ""},
      {{"-minimize"}, OneShotOption::None, ""},
      {{"x.txt", "-version"}, OneShotOption::None, "-version"},
      {{}, OneShotOption::None, ""},
  };
  for (const OptionCase& c : cases) {
    const CommandLine line(c.arguments);
    // The first argument labels a failing case; an empty list prints nothing.
    EXPECT_EQ(line.oneShotOption(), c.option) << (c.arguments.empty() ? "" : c.arguments[0]);
    EXPECT_EQ(line.textAfterOption(), c.textAfter);
  }
}

TEST(CommandLineTest, MinimizeIsTheFirstArgumentOnly) {
  EXPECT_TRUE(CommandLine({"-Minimize"}).isMinimizeRequested());
  EXPECT_TRUE(CommandLine({"-minimized"}).isMinimizeRequested());
  EXPECT_FALSE(CommandLine({"-mini"}).isMinimizeRequested());
  EXPECT_FALSE(CommandLine({"x", "-minimize"}).isMinimizeRequested());
}

TEST(CommandLineTest, FilterArgumentsAreTheWordsAfterTheOption) {
  // The result leaves out the program's name and "-ifilter", keeping only the two words after the
  // option.
  const char* argv[] = {"brisvane", "-ifilter", "/tmp/a b.txt", "-"};
  EXPECT_EQ(CommandLine(4, argv).filterArguments(), (std::vector<std::string>{"/tmp/a b.txt", "-"}));
}

}  // namespace
