// Running another program as a child: started with posix_spawn from an
// argument vector (never through a shell), its standard output collected
// through a pipe, and killed when it overruns its time limit. Used for the
// document converters and the program's own filter child, and meant for
// every other child the program starts.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct ChildRunOptions {
  // The child (with everything it started in its process group) is killed
  // when it has not ended within this time.
  std::chrono::milliseconds timeLimit{60000};
  // Output beyond this many bytes is read and thrown away, so the child
  // never blocks on a full pipe; `truncated` tells that it happened.
  size_t maxOutputBytes = 64u << 20;
  // Start the child as the leader of a process group of its own, so that a
  // kill reaches its own children too. A process that is itself such a child
  // passes false, so that its children stay in the group its parent kills.
  bool ownProcessGroup = true;
};

struct ChildRunResult {
  enum class Outcome { NotStarted, Exited, Signalled, TimedOut };
  Outcome outcome = Outcome::NotStarted;
  int exitCode = -1;       // with Exited
  int signal = 0;          // with Signalled
  bool truncated = false;  // output was cut at maxOutputBytes
  std::string output;      // standard output (standard error is discarded)
  std::string error;       // why it could not be started or waited for

  bool succeeded() const { return outcome == Outcome::Exited && exitCode == 0; }
};

// Runs argv[0] (a path; see findProgramOnPath) with the arguments argv[1..],
// standard input from /dev/null, and waits for it to end or for the time
// limit. The caller's environment is passed on unchanged.
ChildRunResult runChildProcess(const std::vector<std::string>& argv, const ChildRunOptions& options = {});

// The full path of an executable program found in the folders of
// `searchPath` (colon-separated, like $PATH; empty means $PATH itself).
// A name that holds a '/' is taken as a path. Empty when none is found.
std::string findProgramOnPath(const std::string& name, const std::string& searchPath = {});

// A path as a child's argument: one that starts with '-' is given as
// "./-..." so that no program takes it for an option.
std::string pathArgument(const std::string& path);

// The path of the running program's own executable.
std::string ownExecutablePath();

}  // namespace platform
