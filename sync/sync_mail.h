// Mailing of the sync log after a run: to the desktop's mail program with
// the log attached (the "MAPI" settings, through SimpleMapiMailer and
// xdg-email), and by SMTP with the log as the body (SmtpMailer). Failures
// are silent, as the run's result does not depend on them.
#pragma once

#include <string>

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

  // From the program's settings.
  static SyncMailSettings fromSettings();
};

// The subject: "BRISVANE SYNC - " + the local date and time.
std::string syncMailSubject();

// The SMTP body: the log's lines, each ended by CR LF (a line's own CR
// dropped), whole however long. A log that can't be read gives a line that
// says so.
std::string syncMailBody(const std::string& logPath);

// Mails the log as the settings say.
void mailSyncLog(const SyncMailSettings& settings, const std::string& logPath);
