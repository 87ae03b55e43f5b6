// Tests that need a second real process run their own test program again as
// that peer: the peer is one test ("<Suite>.Peer") that does nothing unless
// the environment names its role, and that leaves with an exit code the
// parent test checks. A peer may drop to another user id first.
#pragma once

#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace peer {

inline constexpr int kAnswered = 10;
inline constexpr int kNotAnswered = 20;
inline constexpr uid_t kNobody = 65534;

// Starts this test program as the peer test `filter` with the given
// variables added to the environment.
inline pid_t spawn(const std::string& filter, const std::map<std::string, std::string>& variables) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& [name, value] : variables) env.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = std::filesystem::read_symlink("/proc/self/exe");
  std::string filterArg = "--gtest_filter=" + filter;
  char* argv[] = {program.data(), filterArg.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

// The peer's exit code; -1 (after killing it) when it did not end in time.
inline int wait(pid_t pid, std::chrono::seconds timeout = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 || std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// In the peer: takes on another user id when asked. False when that fails.
inline bool becomeUser(const char* uidText) {
  if (!uidText) return true;
  const uid_t uid = static_cast<uid_t>(std::strtoul(uidText, nullptr, 10));
  return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

// Waits until a file exists (a peer's socket).
inline bool waitForFile(const std::string& path, std::chrono::seconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A folder of one test, removed afterwards; others may pass through it, so
// that a peer of another user id reaches the sockets in it.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/bvpeerXXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
    ::chmod(path_.c_str(), 0711);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace peer
