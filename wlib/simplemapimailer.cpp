#include "wlib/simplemapimailer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The child-process runner of this mailer. The program's shared child layer
// does the same for the document filters; this one is kept private here
// until the two are joined.

// The full path of a program found on the PATH, or "".
std::string findOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  const std::string folders = path;
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + program;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return {};
}

struct ChildOutcome {
  bool started = false;
  bool timedOut = false;
  int exitCode = -1;  // -1 when it ended by a signal or was not waited for
  std::string output;
};

// Waits for the child until the deadline; kills it (only it: a mail program
// it started lives on) when the time is up.
void waitForChild(pid_t child, Clock::time_point deadline, ChildOutcome* outcome) {
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return;
    if (Clock::now() >= deadline) {
      outcome->timedOut = true;
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (WIFEXITED(status)) outcome->exitCode = WEXITSTATUS(status);
}

// Runs `program` (a full path) with `arguments`, no shell, standard input
// from /dev/null, and, when asked, its standard output captured.
ChildOutcome runChild(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds limit, bool captureOutput) {
  ChildOutcome outcome;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int output[2] = {-1, -1};
  if (captureOutput && pipe2(output, O_CLOEXEC) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (captureOutput) {
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (captureOutput) close(output[1]);
  const auto deadline = Clock::now() + limit;
  if (spawned == 0) {
    outcome.started = true;
    if (captureOutput) {
      pollfd readable{output[0], POLLIN, 0};
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) <= 0) break;
        char buffer[4096];
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got <= 0) break;
        outcome.output.append(buffer, static_cast<size_t>(got));
      }
    }
    waitForChild(child, deadline, &outcome);
  }
  if (captureOutput) close(output[0]);
  return outcome;
}

// A plain "local@domain" address that xdg-email can only take as a recipient.
bool isPlainAddress(std::string_view text) {
  if (text.empty() || text.front() == '-' || text.find('@') == std::string_view::npos) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7f) return false;
    if (std::string_view("?&#%,;:<>\"'\\()[]").find(c) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

SimpleMapiMailer::SimpleMapiMailer() {
  if (findOnPath("xdg-email").empty()) error_ = kNoMailProgram;
}

bool SimpleMapiMailer::findMailProgram() {
  if (findOnPath("xdg-email").empty()) return false;
  const std::string query = findOnPath("xdg-mime");
  if (query.empty()) return false;
  const ChildOutcome handler = runChild(query, {"query", "default", "x-scheme-handler/mailto"}, 10s, true);
  return handler.exitCode == 0 && handler.output.find_first_not_of(" \t\r\n") != std::string::npos;
}

bool SimpleMapiMailer::HasEmail() {
  static std::once_flag worked;
  static bool available = false;
  std::call_once(worked, [] { available = findMailProgram(); });
  return available;
}

uint32_t SimpleMapiMailer::GetError() {
  const uint32_t error = error_;
  error_ = kNoError;
  return error;
}

bool SimpleMapiMailer::AddRecipients(std::string_view addresses) {
  bool allTaken = true;
  while (!addresses.empty()) {
    const size_t end = addresses.find(';');
    const std::string_view part = addresses.substr(0, end);
    addresses = end == std::string_view::npos ? std::string_view() : addresses.substr(end + 1);
    if (part.empty()) continue;
    if (!isPlainAddress(part)) {
      error_ = kRecipientRefused;
      recipientRefused_ = true;
      allTaken = false;
      continue;
    }
    recipients_.emplace_back(part);
  }
  return allTaken;
}

bool SimpleMapiMailer::AddAttachment(std::string path, std::string /*displayName*/) {
  attachments_.push_back(std::move(path));
  return true;
}

std::vector<std::string> SimpleMapiMailer::commandArguments() const {
  std::vector<std::string> arguments = {"--utf8"};
  if (!subject_.empty()) arguments.insert(arguments.end(), {"--subject", subject_});
  if (!body_.empty()) arguments.insert(arguments.end(), {"--body", body_});
  for (const std::string& attachment : attachments_) arguments.insert(arguments.end(), {"--attach", attachment});
  arguments.insert(arguments.end(), recipients_.begin(), recipients_.end());
  return arguments;
}

bool SimpleMapiMailer::Send(uint32_t /*flags*/) {
  if (recipientRefused_) return false;
  const std::string program = findOnPath("xdg-email");
  if (program.empty()) {
    error_ = kNoMailProgram;
    return false;
  }
  const ChildOutcome outcome = runChild(program, commandArguments(), timeLimit_, false);
  return outcome.started && !outcome.timedOut && outcome.exitCode == 0;
}
