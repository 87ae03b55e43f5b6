// The real brisvane program started by a test, in a home folder of its own
// (settings, data and the private runtime folder), so that it never meets
// the user's own instance.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/one_shot_options.h"
#include "platform/child_process.h"
#include "tests/test_support.h"

namespace {

extern "C" char** environ;

// The program running on by itself while the test goes on; killed at the
// test's end when it is still there.
class RunningProgram {
 public:
  // Runs in `folder` (the CD viewer keeps its settings in the current one);
  // its standard error goes to `errorFile` when one is named.
  RunningProgram(const std::vector<std::string>& arguments, const std::string& folder,
                 const std::string& errorFile = {}) {
    std::vector<std::string> words{BRISVANE_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (!errorFile.empty())
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~RunningProgram() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The wait status once it has ended, waiting at most `timeout`.
  std::optional<int> waitForEnd(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_ && pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
      else if (std::chrono::steady_clock::now() > deadline) break;
      else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
  }

 private:
  pid_t pid_ = 0;
  std::optional<int> status_;
};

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
    // The program sees only the volumes a test lists in this file (none
    // while it is missing), never the machine's own sticks, discs and
    // shares.
    env_.set("BRISVANE_VOLUMES", dir_ + "/volumes");
  }
  void withoutDisplay() {
    env_.set("DISPLAY", std::nullopt);
    env_.set("WAYLAND_DISPLAY", std::nullopt);
  }
  // Runs the program to its end in the test's folder; its standard error
  // comes with its output. The bound lies beyond what a run may take by
  // design: "-stop" waits for a starting instance, then for its end, each
  // for up to its grace period.
  platform::ChildRunResult run(const std::vector<std::string>& arguments,
                               std::chrono::milliseconds timeLimit = 3 * kStopGracePeriod) {
    std::vector<std::string> argv{"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$0\" \"$@\" 2>&1",
                                  BRISVANE_PROGRAM, dir_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    platform::ChildRunOptions options;
    options.timeLimit = timeLimit;
    return platform::runChildProcess(argv, options);
  }
  std::string dataFolder() const { return home_ + "/.local/share/brisvane"; }
  // No update check over the network and no scheduled index build while
  // the tests run.
  void writeQuietSettings() {
    std::filesystem::create_directories(dataFolder());
    std::ofstream(dataFolder() + "/UserPars.xml")
        << "<?xml version=\"1.0\"?>\n<Settings>\n<Section name=\"Config\">\n"
           "<Entry name=\"IsUpdatedAutomatically\" value=\"false\" default=\"true\"/>\n</Section>\n"
           "<Section name=\"IndexConfig\">\n<Entry name=\"IsIndexBuiltAuto\" value=\"false\" default=\"true\"/>\n"
           "</Section>\n</Settings>\n";
  }

  testsupport::TempFolder temp_;
  const std::string dir_ = temp_.path();
  const std::string home_ = dir_ + "/home";
  const std::string runtime_ = dir_ + "/run";
  testsupport::EnvironmentOverride env_;
};

}  // namespace
