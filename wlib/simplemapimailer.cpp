/*
 * Gathers recipients, subject, body and attachments in members, turns them into an xdg-email
 * argument vector in commandArguments, and runs xdg-email through runHelper in Send. Each
 * recipient is checked as it is added; a refused one sets recipientRefused_, which makes every
 * later Send fail before anything is started. error_ keeps the last error code until GetError
 * reads and clears it. failure_ is reset by each Send and then explains its outcome. HasEmail
 * caches the answer of findMailProgram for the process.
 */
#include "wlib/simplemapimailer.h"

#include <mutex>

#include "platform/child_process.h"

namespace {

using namespace std::chrono_literals;

// Runs a desktop helper with the time limit of the mailer. Only the helper
// itself is killed on time-out: a mail program it started lives on. Without
// `readOutput` the helper's output goes to /dev/null and only its own exit
// counts: the mail program it starts inherits that output and may keep it
// open for as long as its window is open.
platform::ChildRunResult runHelper(const std::string& program, std::vector<std::string> arguments,
                                  std::chrono::milliseconds limit, bool readOutput, std::stop_token stop = {}) {
  // The program path goes first, so `arguments` becomes a full argument vector with the program at
  // index 0.
  arguments.insert(arguments.begin(), program);
  platform::ChildRunOptions options;
  options.timeLimit = limit;
  options.stop = std::move(stop);
  options.maxOutputBytes = 1 << 16;
  options.ownProcessGroup = false;
  options.collectOutput = readOutput;
  return platform::runChildProcess(arguments, options);
}

// A plain "local@domain" address that xdg-email can only take as a recipient.
bool isPlainAddress(std::string_view text) {
  // A leading '-' would make xdg-email read the text as an option, and a text without '@' is no
  // address.
  if (text.empty() || text.front() == '-' || text.find('@') == std::string_view::npos) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Blanks, control bytes and DEL rule out a plain address, as does each listed character that
    // could add a field or separator to the mailto: URI; for example "a@b?cc=c@d" is refused at
    // the '?'.
    if (byte <= ' ' || byte == 0x7f) return false;
    if (std::string_view("?&#%,;:<>\"'\\()[]").find(c) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

SimpleMapiMailer::SimpleMapiMailer() {
  // Only the presence of xdg-email is checked here; whether a mailto: handler is set is left to
  // HasEmail.
  if (platform::findProgramOnPath("xdg-email").empty()) error_ = kNoMailProgram;
}

bool SimpleMapiMailer::findMailProgram() {
  if (platform::findProgramOnPath("xdg-email").empty()) return false;
  const std::string query = platform::findProgramOnPath("xdg-mime");
  if (query.empty()) return false;
  const platform::ChildRunResult handler = runHelper(query, {"query", "default", "x-scheme-handler/mailto"}, 10s, true);
  // Blank output from the query means the desktop names no handler for mailto:.
  return handler.succeeded() && handler.output.find_first_not_of(" \t\r\n") != std::string::npos;
}

bool SimpleMapiMailer::HasEmail() {
  static std::once_flag worked;
  static bool available = false;
  // call_once runs the probe, which starts a child process for up to 10 s, at most once per
  // process, even with concurrent callers; later calls return the stored answer.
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
    // Example: "a@x;;b@y;" yields "a@x", an empty part that is skipped without error, and "b@y";
    // after the trailing ';' the rest is empty and the loop ends.
    addresses = end == std::string_view::npos ? std::string_view() : addresses.substr(end + 1);
    if (part.empty()) continue;
    if (!isPlainAddress(part)) {
      error_ = kRecipientRefused;
      recipientRefused_ = true;
      // Only the first refused part is kept, for the message that Send gives.
      if (refusedRecipient_.empty()) refusedRecipient_ = part;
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
  // An empty subject or body is left out rather than passed as an empty option value.
  if (!subject_.empty()) arguments.insert(arguments.end(), {"--subject", subject_});
  if (!body_.empty()) arguments.insert(arguments.end(), {"--body", body_});
  for (const std::string& attachment : attachments_) arguments.insert(arguments.end(), {"--attach", attachment});
  // Recipients come last, after all options, as plain arguments.
  arguments.insert(arguments.end(), recipients_.begin(), recipients_.end());
  return arguments;
}

bool SimpleMapiMailer::Send(uint32_t /*flags*/) {
  failure_.clear();
  // A refusal from any earlier AddRecipients call makes every Send fail here, before xdg-email is
  // started.
  if (recipientRefused_) {
    failure_ = "\"" + refusedRecipient_ + "\" is not a plain mail address";
    return false;
  }
  const std::string program = platform::findProgramOnPath("xdg-email");
  if (program.empty()) {
    error_ = kNoMailProgram;
    failure_ = "xdg-email, which hands a mail to the desktop's mail program, is not installed";
    return false;
  }
  // Output is not collected, so only xdg-email's own exit is waited for, and not the mail
  // program's.
  const platform::ChildRunResult run = runHelper(program, commandArguments(), timeLimit_, false, stop_);
  using Outcome = platform::ChildRunResult::Outcome;
  // A clean exit with code 0 leaves failure_ empty; every other outcome sets a one-line reason for
  // failureReason.
  switch (run.outcome) {
    case Outcome::Exited:
      // xdg-email's code 3: a tool it needs, the mail program, was not found.
      if (run.exitCode == 3) failure_ = "xdg-email found no mail program on this desktop";
      else if (run.exitCode != 0) failure_ = "xdg-email ended with the code " + std::to_string(run.exitCode);
      break;
    case Outcome::Signalled:
      failure_ = "xdg-email was ended by the signal " + std::to_string(run.signal);
      break;
    case Outcome::TimedOut:
      failure_ = "xdg-email did not end within " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeLimit_).count()) + " s";
      break;
    case Outcome::Stopped:
      failure_ = "cancelled";
      break;
    case Outcome::NotStarted:
      failure_ = "xdg-email could not be started: " + run.error;
      break;
  }
  // The result comes from run.succeeded() and not from failure_.
  return run.succeeded();
}
