// Running another program as a child: started with posix_spawn from an
// argument vector (never through a shell), its standard output collected
// through a pipe, and killed when it overruns its time limit. Used for the
// document converters and the program's own filter child, and meant for
// every other child the program starts.
#pragma once

#include <chrono>
#include <cstddef>
#include <stop_token>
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
  // Read the child's standard output. Without it the output goes to
  // /dev/null and only the child's own exit is waited for: a program that it
  // starts and that keeps running (a mail program started by a desktop
  // helper) neither holds up the wait nor dies of a closed pipe later.
  bool collectOutput = true;
  // When not -1, the child's standard input is this open file (the caller
  // keeps and closes it) instead of /dev/null: a file handed over this way
  // is named in no argument, so its name shows in no process list.
  int standardInput = -1;
  // A stop requested here ends the wait at once: the child is killed as on
  // a time-out, and the outcome is Stopped.
  std::stop_token stop;
};

struct ChildRunResult {
  enum class Outcome { NotStarted, Exited, Signalled, TimedOut, Stopped };
  Outcome outcome = Outcome::NotStarted;
  int exitCode = -1;       // with Exited
  int signal = 0;          // with Signalled
  bool truncated = false;  // output was cut at maxOutputBytes
  std::string output;      // standard output (standard error is discarded)
  std::string error;       // why it could not be started or waited for

  bool succeeded() const { return outcome == Outcome::Exited && exitCode == 0; }
};

// Runs argv[0] (a path; see findProgramOnPath) with the arguments argv[1..],
// standard input from /dev/null (or options.standardInput), and waits for it to end or for the time
// limit. The caller's environment is passed on unchanged.
ChildRunResult runChildProcess(const std::vector<std::string>& argv, const ChildRunOptions& options = {});

// Starts argv[0] with the arguments argv[1..] without waiting for it, for a
// program that is to run on by itself (the program's update check, an
// installer). The child gets a session of its own, so it outlives this
// program and no kill of this program's process group reaches it; standard
// input is /dev/null, the output streams are this program's. A thread of
// its own reaps the child when it ends and, with a time limit other than 0,
// kills it (with its process group) when it has not ended by then. False,
// with `error`, when the program could not be started.
bool startChildProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeLimit,
                       std::string* error = nullptr);

// A child that runs on and answers this process over a socket, for a
// helper that serves many requests one after the other: its standard input
// and output are both its end of a socket pair, `socket` is this process's
// end (close-on-exec; write to it with MSG_NOSIGNAL). The child leads a
// process group of its own; standard error goes to /dev/null.
struct ConnectedChild {
  int pid = -1;
  int socket = -1;
  bool running() const { return pid > 0; }
};
ConnectedChild startConnectedChild(const std::vector<std::string>& argv, std::string* error = nullptr);

// Closes the socket and waits for the child's end, killing it (with its
// process group) first when `kill`; how it ended (Exited or Signalled).
// The child is then no longer running.
ChildRunResult endConnectedChild(ConnectedChild& child, bool kill);
// Closes the socket and kills the child (with its process group) without
// waiting: a thread of its own reaps it, for a child that may sit in a call
// on a medium that does not answer, which no caller may wait out. The child
// is then no longer running.
void abandonConnectedChild(ConnectedChild& child);

// The full path of an executable program found in the folders of
// `searchPath` (colon-separated, like $PATH; empty means $PATH itself).
// A name that holds a '/' is taken as a path. Empty when none is found.
std::string findProgramOnPath(const std::string& name, const std::string& searchPath = {});

// A path as a child's argument: one that starts with '-' is given as
// "./-..." so that no program takes it for an option.
std::string pathArgument(const std::string& path);

// The path of the running program's own executable.
std::string ownExecutablePath();

// A path that starts the very program that runs, also once its file was
// replaced or removed (an update installed while it runs): for a child that
// is this program and must speak its own version's language.
std::string runningExecutablePath();

}  // namespace platform
