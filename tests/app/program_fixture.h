// The real brisvane program started by a test, in a home folder of its own
// (settings, data and the private runtime folder), so that it never meets
// the user's own instance.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "tests/test_support.h"

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    env_.set("HOME", home_);
    env_.set("XDG_DATA_HOME", home_ + "/.local/share");
    env_.set("XDG_CONFIG_HOME", home_ + "/.config");
    env_.set("XDG_RUNTIME_DIR", runtime_);
    env_.set("LC_ALL", std::nullopt);
    env_.set("LANG", "en_GB.UTF-8");
  }
  void withoutDisplay() {
    env_.set("DISPLAY", std::nullopt);
    env_.set("WAYLAND_DISPLAY", std::nullopt);
  }
  // Runs the program to its end; its standard error comes with its output.
  platform::ChildRunResult run(const std::vector<std::string>& arguments,
                               std::chrono::milliseconds timeLimit = std::chrono::seconds(60)) {
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", BRISVANE_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    platform::ChildRunOptions options;
    options.timeLimit = timeLimit;
    return platform::runChildProcess(argv, options);
  }
  std::string dataFolder() const { return home_ + "/.local/share/brisvane"; }

  testsupport::TempFolder temp_;
  const std::string dir_ = temp_.path();
  const std::string home_ = dir_ + "/home";
  const std::string runtime_ = dir_ + "/run";
  testsupport::EnvironmentOverride env_;
};

}  // namespace
