#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>

#include "platform/files.h"

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }
  int get() const { return fd_; }
  void release() { fd_ = -1; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// posix_spawn's attribute and file-action objects, released on every path.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

void recordStatus(int status, ChildRunResult& result) {
  if (WIFEXITED(status)) {
    result.outcome = ChildRunResult::Outcome::Exited;
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.outcome = ChildRunResult::Outcome::Signalled;
    result.signal = WTERMSIG(status);
  }
}

pid_t waitForPid(pid_t pid, int* status, int flags) {
  for (;;) {
    pid_t r = ::waitpid(pid, status, flags);
    if (r >= 0 || errno != EINTR) return r;
  }
}

void killChild(pid_t pid, bool wholeGroup) {
  if (wholeGroup) ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
}

int millisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// How long one wait may last: a wait that a stop can end looks at it this
// often.
constexpr int kStopCheckMs = 50;

// The signals a child starts with at their default action, whatever this
// process ignores.
sigset_t signalsResetInChild() {
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
    sigaddset(&defaults, sig);
  return defaults;
}

// posix_spawn's argument vector over the texts of `argv`.
std::vector<char*> argumentPointers(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Starts argv[0] with the actions of `setup`, no signal blocked and the
// usual ones at their default action, and `flags` besides: its pid, or -1
// with `error`.
pid_t spawnClean(const std::vector<std::string>& argv, SpawnSetup& setup, short flags, std::string* error) {
  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigset_t defaults = signalsResetInChild();
  posix_spawnattr_setflags(&setup.attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | flags));
  posix_spawnattr_setsigmask(&setup.attributes, &noSignals);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  if (flags & POSIX_SPAWN_SETPGROUP) posix_spawnattr_setpgroup(&setup.attributes, 0);
  std::vector<char*> args = argumentPointers(argv);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0].c_str(), &setup.actions, &setup.attributes, args.data(), environ);
  if (rc == 0) return pid;
  if (error) *error = argv[0] + ": " + errnoText(rc);
  return -1;
}

}  // namespace

std::string findProgramOnPath(const std::string& name, const std::string& searchPath) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : std::string();
  std::string folders = searchPath;
  if (folders.empty()) {
    const char* env = std::getenv("PATH");
    folders = env ? env : "/usr/local/bin:/usr/bin:/bin";
  }
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // An empty entry of the search path is the current folder.
    const std::string folder = end > start ? folders.substr(start, end - start) : std::string(".");
    std::string candidate = folder + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

std::string pathArgument(const std::string& path) {
  return !path.empty() && path[0] == '-' ? "./" + path : path;
}

std::string ownExecutablePath() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

std::string runningExecutablePath() {
  // Opened by exec, the link leads to the file the process was started
  // from, even when its name is gone.
  static const char* const kRunning = "/proc/self/exe";
  if (::access(kRunning, X_OK) == 0) return kRunning;
  return ownExecutablePath();
}

bool startChildProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeLimit,
                       std::string* error) {
  if (argv.empty() || argv[0].empty()) {
    if (error) *error = "no program to run";
    return false;
  }
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  const pid_t pid = spawnClean(argv, setup, POSIX_SPAWN_SETSID, error);
  if (pid < 0) return false;
  std::thread([pid, timeLimit] {
    int status = 0;
    if (timeLimit.count() <= 0) {
      waitForPid(pid, &status, 0);
      return;
    }
    const Clock::time_point deadline = Clock::now() + timeLimit;
    while (Clock::now() < deadline) {
      const pid_t r = waitForPid(pid, &status, WNOHANG);
      if (r == pid || r < 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    killChild(pid, true);  // the child leads its own session and process group
    waitForPid(pid, &status, 0);
  }).detach();
  return true;
}

ConnectedChild startConnectedChild(const std::vector<std::string>& argv, std::string* error) {
  ConnectedChild child;
  if (argv.empty() || argv[0].empty()) {
    if (error) *error = "no program to run";
    return child;
  }
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    if (error) *error = "socketpair: " + errnoText(errno);
    return child;
  }
  FileDescriptor ours(ends[0]);
  FileDescriptor theirs(ends[1]);
  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, theirs.get(), 0);
  posix_spawn_file_actions_adddup2(&setup.actions, theirs.get(), 1);
  posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  const pid_t pid = spawnClean(argv, setup, POSIX_SPAWN_SETPGROUP, error);
  if (pid < 0) return child;
  child.pid = pid;
  child.socket = ours.get();
  ours.release();
  return child;
}

ChildRunResult endConnectedChild(ConnectedChild& child, bool kill) {
  ChildRunResult result;
  if (child.socket >= 0) ::close(child.socket);
  child.socket = -1;
  if (child.pid <= 0) return result;
  if (kill) killChild(child.pid, true);
  int status = 0;
  if (waitForPid(child.pid, &status, 0) == child.pid) recordStatus(status, result);
  child.pid = -1;
  return result;
}

void abandonConnectedChild(ConnectedChild& child) {
  if (child.socket >= 0) ::close(child.socket);
  child.socket = -1;
  if (child.pid <= 0) return;
  killChild(child.pid, true);
  std::thread([pid = child.pid] {
    int status = 0;
    waitForPid(pid, &status, 0);
  }).detach();
  child.pid = -1;
}

ChildRunResult runChildProcess(const std::vector<std::string>& argv, const ChildRunOptions& options) {
  ChildRunResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = "no program to run";
    return result;
  }

  FileDescriptor readEnd;
  FileDescriptor writeEnd;
  if (options.collectOutput) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
      result.error = "pipe: " + errnoText(errno);
      return result;
    }
    readEnd.reset(pipeEnds[0]);
    writeEnd.reset(pipeEnds[1]);
  }

  SpawnSetup setup;
  // The child's standard output is the pipe (or nowhere); its input and
  // error output go nowhere, so a converter can neither wait for input nor
  // fill a terminal. A file handed over as input is the only exception.
  if (options.standardInput >= 0) posix_spawn_file_actions_adddup2(&setup.actions, options.standardInput, 0);
  else posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.collectOutput) posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), 1);
  else posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);

  // Start from a clean signal state whatever this process blocks or ignores.
  const pid_t pid = spawnClean(argv, setup, options.ownProcessGroup ? POSIX_SPAWN_SETPGROUP : 0, &result.error);
  if (pid < 0) return result;
  writeEnd.reset();  // only the child writes now; its end of the pipe closes when it does

  const Clock::time_point deadline = Clock::now() + options.timeLimit;
  const auto waitMs = [&] {
    const int left = millisecondsUntil(deadline);
    return options.stop.stop_possible() && left > kStopCheckMs ? kStopCheckMs : left;
  };
  bool timedOut = false;
  bool stopped = false;
  char chunk[65536];
  while (readEnd.get() >= 0) {
    if (options.stop.stop_requested()) {
      stopped = true;
      break;
    }
    struct pollfd p = {readEnd.get(), POLLIN, 0};
    int ready = ::poll(&p, 1, waitMs());
    if (ready < 0) {
      if (errno == EINTR) continue;
      result.error = "poll: " + errnoText(errno);
      timedOut = true;  // can't watch the child any longer: end it
      break;
    }
    if (ready == 0) {
      if (Clock::now() < deadline) continue;
      timedOut = true;
      break;
    }
    ssize_t n = ::read(readEnd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    if (n == 0) break;  // every writer has closed the pipe
    size_t room = options.maxOutputBytes - result.output.size();
    size_t take = static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
    result.output.append(chunk, take);
    if (take < static_cast<size_t>(n)) result.truncated = true;
  }
  readEnd.reset();

  int status = 0;
  if (!timedOut && !stopped) {
    // The output has ended (or is not read); give the child the rest of its
    // time to exit.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      pid_t r = waitForPid(pid, &status, WNOHANG);
      if (r == pid) {
        recordStatus(status, result);
        return result;
      }
      if (r < 0) {
        result.error = "waitpid: " + errnoText(errno);
        return result;
      }
      if (options.stop.stop_requested()) {
        stopped = true;
        break;
      }
      if (Clock::now() >= deadline) break;
      std::this_thread::sleep_for(pause);
      if (pause < std::chrono::milliseconds(20)) pause *= 2;
    }
  }
  killChild(pid, options.ownProcessGroup);
  waitForPid(pid, &status, 0);
  result.outcome = stopped ? ChildRunResult::Outcome::Stopped : ChildRunResult::Outcome::TimedOut;
  return result;
}

}  // namespace platform
