// Small fixtures shared by the tests of every layer: a temporary folder that
// is removed afterwards, environment variables restored afterwards, a gate
// that holds a worker where the test wants it, and the folder of the source
// tree.
#pragma once

#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/worker_gate.h"

#include "tests/environment_override.h"

namespace testsupport {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = "/tmp/bvtestXXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// While it lives, no file of this process can grow beyond `bytes` (a full
// disk, or a read-only folder also for root): writes fail with EFBIG.
class NoRoomForFiles {
 public:
  explicit NoRoomForFiles(rlim_t bytes = 0) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoRoomForFiles() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  NoRoomForFiles(const NoRoomForFiles&) = delete;
  NoRoomForFiles& operator=(const NoRoomForFiles&) = delete;

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
};

// Makes, in `folder`, a locale whose numbers use a comma as the decimal
// point and a point between thousands ("xx_XX", found with LOCPATH set to
// `folder`). Nothing when localedef or its charmaps are missing.
inline std::optional<std::string> commaDecimalLocale(const std::string& folder) {
  const std::string source = folder + "/comma-numbers";
  {
    FILE* file = std::fopen(source.c_str(), "w");
    if (!file) return std::nullopt;
    std::fputs("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3\nEND LC_NUMERIC\n", file);
    std::fclose(file);
  }
  // -c: the other categories stay undefined, which localedef only warns of.
  const std::string command =
      "localedef -c -i '" + source + "' -f ANSI_X3.4-1968 '" + folder + "/xx_XX' >/dev/null 2>&1";
  if (std::system(command.c_str()) == -1) return std::nullopt;
  if (!std::filesystem::exists(folder + "/xx_XX/LC_NUMERIC")) return std::nullopt;
  return std::string("xx_XX");
}

// The top folder of the source tree (BRISVANE_TEST_DATA is <top>/tests/<layer>/data).
inline std::string sourceFolder() {
  const std::string data = BRISVANE_TEST_DATA;
  return data.substr(0, data.rfind("/tests/"));
}

// Asks `condition` again every 20 ms until it holds or `timeout` passes;
// for states that another process or a thread brings about.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace testsupport
