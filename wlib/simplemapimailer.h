// SimpleMapiMailer: hands one mail (recipients, subject, body, attachments)
// to the desktop's mail program. On this platform that is `xdg-email`, which
// opens the mail program's compose window with everything filled in; the
// user sends it from there. `Send` is true only when xdg-email took the mail:
// a missing mail program, a failure or a time-out is never reported as sent.
//
// xdg-email runs as a child process with an argument vector (no shell) and a
// time limit. Recipients must be plain addresses: xdg-email builds a mailto:
// URI from them unescaped, so a text that is not one (an option, a URI, a
// "?" or "&" adding fields or attachments) is refused.
#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class SimpleMapiMailer {
 public:
  enum Error : uint32_t {
    kNoError = 0,
    kNoMailProgram = 1,     // xdg-email is not on the PATH
    kRecipientRefused = 3,  // a recipient is not a plain mail address
  };

  SimpleMapiMailer();

  // True when xdg-email is on the PATH and the desktop names a program for
  // mailto: links. Worked out once per process.
  static bool HasEmail();
  // The same, worked out afresh.
  static bool findMailProgram();

  // The error code, which is reset to 0.
  uint32_t GetError();

  // Adds each non-empty part of a ';'-separated list. False (error 3) when a
  // part is not a plain address; that part is not added, and `Send` then
  // fails rather than mail fewer people than asked.
  bool AddRecipients(std::string_view addresses);
  void SetSubject(std::string subject) { subject_ = std::move(subject); }
  // Kept for the callers; the mail program sends as its own account.
  void SetSenderName(std::string name) { senderName_ = std::move(name); }
  void SetText(std::string body) { body_ = std::move(body); }
  // The mail program shows the file's own name; `displayName` is kept only
  // for the callers' sake.
  bool AddAttachment(std::string path, std::string displayName = {});

  // Starts xdg-email and waits for it (at most the time limit). `flags` are
  // the callers' sending flags; the mail program always shows its window.
  bool Send(uint32_t flags = 0);

  // The arguments xdg-email gets (after the program name).
  std::vector<std::string> commandArguments() const;
  void setTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }
  // A stop requested here ends the wait for xdg-email at once (it is
  // killed; a mail program it started lives on).
  void setStopToken(std::stop_token stop) { stop_ = std::move(stop); }
  // Why the last Send failed, in one line for the user; empty after a mail
  // xdg-email took.
  const std::string& failureReason() const { return failure_; }

 private:
  uint32_t error_ = kNoError;
  bool recipientRefused_ = false;
  std::vector<std::string> recipients_;
  std::vector<std::string> attachments_;
  std::string subject_;
  std::string senderName_;
  std::string body_;
  std::chrono::milliseconds timeLimit_{std::chrono::seconds(60)};
  std::stop_token stop_;
  std::string refusedRecipient_;
  std::string failure_;
};
