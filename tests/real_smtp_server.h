// A real SMTP server on the loopback interface for the mail tests: the
// aiosmtpd script of tests/wlib/data as a child process, which notes every
// message it accepts in a folder of its own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.h"

extern char** environ;

namespace smtptest {

using namespace std::chrono_literals;

// The system Python, which has the Debian package aiosmtpd.
constexpr const char* kPython = "/usr/bin/python3";

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a program to its end (bounded) and tells whether it exited with 0.
inline bool runProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::this_thread::sleep_for(10ms);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return false;
}

// The aiosmtpd server as a child process. It ends when
// its standard input closes, so it never outlives the test.
class RealSmtpServer {
 public:
  explicit RealSmtpServer(const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {kPython, testsupport::sourceFolder() + "/tests/wlib/data/smtp_test_server.py",
                                          "--out", mailbox_.path(), "--lifetime", "60"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    const int spawned = posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    toServer_ = input[1];
    if (spawned != 0) {
      pid_ = -1;
      close(output[0]);
      return;
    }
    std::string line;
    pollfd ready{output[0], POLLIN, 0};
    char c;
    while (poll(&ready, 1, 20000) == 1 && read(output[0], &c, 1) == 1 && c != '\n') line += c;
    close(output[0]);
    if (!line.empty()) port_ = static_cast<uint16_t>(std::stoi(line));
  }
  ~RealSmtpServer() {
    if (toServer_ >= 0) close(toServer_);
    if (pid_ > 0) {
      int status;
      for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
      if (kill(pid_, SIGKILL) == 0) waitpid(pid_, &status, 0);
    }
  }
  std::string port() const { return std::to_string(port_); }
  bool running() const { return port_ != 0; }
  // What the server noted of message `n` ("N.txt") and its content.
  std::string envelope(int n) const { return readFile(mailbox_.path() + "/" + std::to_string(n) + ".txt"); }
  std::string content(int n) const { return readFile(mailbox_.path() + "/" + std::to_string(n) + ".eml"); }
  bool delivered(int n) const { return std::filesystem::exists(mailbox_.path() + "/" + std::to_string(n) + ".eml"); }

 private:
  testsupport::TempFolder mailbox_;
  pid_t pid_ = -1;
  int toServer_ = -1;
  uint16_t port_ = 0;
};

inline bool aiosmtpdAvailable() { return runProgram({kPython, "-c", "import aiosmtpd"}); }

}  // namespace smtptest
