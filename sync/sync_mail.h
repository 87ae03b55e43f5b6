// Mailing of the sync log after a run: to the desktop's mail program with
// the log attached (the "MAPI" settings, through SimpleMapiMailer and
// xdg-email), and by SMTP with the log as the body (SmtpMailer). The mail
// goes out on a thread of its own while the window's messages go through,
// and a progress window offers Cancel. A mail that was not sent is written
// into the log (an "ERR:" line saying why, counted among its errors); the
// run's own result does not depend on it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct SyncMailSettings {
  bool mapiOn = false;
  std::string mapiRecipients;
  bool smtpOn = false;
  std::string smtpRecipients;
  std::string server;
  std::string port;
  std::string user;      // empty unless the server requires a login
  std::string password;  // likewise
  std::string from;
  // How long each step of the SMTP dialogue, and the mail program, may
  // take.
  std::chrono::milliseconds smtpStepTimeout{std::chrono::seconds(60)};
  std::chrono::milliseconds mailProgramTimeLimit{std::chrono::seconds(60)};

  // From the program's settings.
  static SyncMailSettings fromSettings();
};

// The subject: "BRISVANE SYNC - " + the local date and time.
std::string syncMailSubject();

// The SMTP body: the log's lines, each ended by CR LF (a line's own CR
// dropped), whole however long. A log that can't be read gives a line that
// says so.
std::string syncMailBody(const std::string& logPath);

// The text of the progress window while the log is mailed.
inline constexpr int kTextMailingLog = 9562;

// Mails the log as the settings say and waits for the mail, letting the
// window's messages through. Each mail that was not sent (refused, not
// answered, cancelled) adds its "ERR:" line to the log; the lines added.
std::vector<std::string> mailSyncLog(const SyncMailSettings& settings, const std::string& logPath);

// Writes `lines` ("ERR:" lines) into the log above its summary and counts
// them in its "SUM:Errors:" line; the log is written whole anew. False when
// it could not be read or written.
bool addErrorsToSyncLog(const std::string& logPath, const std::vector<std::string>& lines);
