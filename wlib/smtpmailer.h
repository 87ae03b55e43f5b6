// SmtpMailer: sends one plain-text mail (the sync log) through the SMTP server
// of the settings, on the caller's thread.
//
// The dialogue: greeting, EHLO, STARTTLS whenever the server offers it (then
// EHLO again), AUTH when a user name is set, MAIL FROM, one RCPT TO per
// address, DATA, the message, QUIT. What keeps it safe:
// - the connection is encrypted whenever the server can; the server's
//   certificate is checked, and a failed handshake ends the dialogue rather
//   than going on in clear;
// - AUTH PLAIN and AUTH LOGIN (which send the password itself) are used only
//   inside TLS; CRAM-MD5 (which sends only a keyed hash) also without;
// - the password, its Base64 text and the CRAM digest never reach the
//   diagnostics;
// - a body with lines over 998 octets or bytes beyond ASCII goes out
//   quoted-printable, so it arrives unchanged;
// - body lines go out with CR LF and a leading dot doubled, so no line of the
//   body can end the message early or be read as a command;
// - every reply is read whole and judged by its code; every step has a
//   time-out; the server's reply to the message decides whether it was sent.
// Diagnostic lines go to the standard error stream unless a sink is set.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

class SmtpConnection;
struct SmtpReply;

struct SmtpMailerOptions {
  // Limit of each step: connecting, the TLS handshake, each send, each reply.
  std::chrono::milliseconds stepTimeout{std::chrono::seconds(60)};
  // Certificates (PEM) trusted for the server; empty: the system's authorities.
  std::string trustedCertificates;
  // A stop requested here ends the dialogue at its step at hand (nothing
  // sent, unless the server took the message already).
  std::stop_token stop;
};

class SmtpMailer {
 public:
  enum Result { kSent = 0, kConnectionFailed = -1, kCommandFailed = -2 };

  // `port` is the decimal text of the setting; empty means 25.
  SmtpMailer(std::string server, std::string port, std::string user, std::string password,
             SmtpMailerOptions options = {});
  ~SmtpMailer();
  SmtpMailer(const SmtpMailer&) = delete;
  SmtpMailer& operator=(const SmtpMailer&) = delete;

  // `to` may hold several addresses separated by ';' (empty parts skipped).
  // kSent when the server accepted the message; kConnectionFailed when the
  // server could not be reached or the connection could not be secured;
  // kCommandFailed when a command or the message was refused or went
  // unanswered. `unused` is kept for the callers' sake.
  int send_mail(const std::string& from, const std::string& replyTo, const std::string& to,
                const std::string& subject, const std::string& body, const std::string& unused = {});

  using DiagnosticSink = std::function<void(const std::string& line)>;
  void setDiagnosticSink(DiagnosticSink sink) { diagnostics_ = std::move(sink); }

  // Why the last send_mail sent nothing, in one line for the user (the
  // step that failed and the server's answer or the error); empty after a
  // mail that was sent. Holds no credentials.
  const std::string& failureReason() const { return failure_; }

 private:
  enum class Secret { kNone, kCredentials };

  void diagnose(const std::string& text) const;
  // Keeps `reason` as the failure's reason unless an earlier step gave one.
  void noteFailure(const std::string& reason);
  bool send_command(SmtpConnection& connection, const std::string& line, int expectedCode,
                    SmtpReply* reply = nullptr, Secret secret = Secret::kNone);
  bool hello(SmtpConnection& connection, std::string* offeredAuth, bool* offersTls);
  void authenticate(SmtpConnection& connection, const std::string& offeredAuth);
  bool authenticateCramMd5(SmtpConnection& connection);
  bool authenticatePlain(SmtpConnection& connection);
  bool authenticateLogin(SmtpConnection& connection);
  bool send_mail_message(SmtpConnection& connection, const std::string& from, const std::string& to,
                         const std::string& subject, const std::string& replyTo, const std::string& body);

  std::string server_;
  std::string port_;
  std::string user_;
  std::string password_;
  SmtpMailerOptions options_;
  DiagnosticSink diagnostics_;
  std::string failure_;
};
