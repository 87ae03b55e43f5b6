#include "sync/sync_mail.h"

#include <fstream>

#include "core/brisvane_app.h"
#include "core/wait_cursor.h"
#include "sync/sync_log.h"
#include "wlib/simplemapimailer.h"
#include "wlib/smtpmailer.h"

SyncMailSettings SyncMailSettings::fromSettings() {
  BrisvaneSettings& settings = theApp.settings;
  SyncMailSettings mail;
  mail.mapiOn = settings.getIsAutoMAPIEmailSyncLogs();
  mail.mapiRecipients = settings.getMAPIEmailSyncLogRecipients();
  mail.smtpOn = settings.getIsAutoSMTPEmailSyncLogs();
  mail.smtpRecipients = settings.getSMTPEmailSyncLogRecipients();
  mail.server = settings.getSMTPEmailSyncServer();
  mail.port = settings.getSMTPEmailSyncPort();
  mail.from = settings.getSMTPFrom();
  if (mail.smtpOn && !mail.smtpRecipients.empty() && settings.getSMTPRequiresAuthentication()) {
    mail.user = settings.getSMTPUser();
    mail.password = settings.getSMTPPwd();
  }
  return mail;
}

std::string syncMailSubject() { return "BRISVANE SYNC - " + syncLocalTimeText(); }

std::string syncMailBody(const std::string& logPath) {
  std::ifstream log(logPath, std::ios::binary);
  if (!log) return "(the sync log " + logPath + " could not be read)\r\n";
  std::string body, line;
  while (std::getline(log, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    body += line;
    body += "\r\n";
  }
  return body;
}

void mailSyncLog(const SyncMailSettings& settings, const std::string& logPath) {
  if (settings.mapiOn && !settings.mapiRecipients.empty()) {
    WaitCursor busy;
    SimpleMapiMailer mailer;
    if (mailer.GetError() == SimpleMapiMailer::kNoError && mailer.AddRecipients(settings.mapiRecipients)) {
      mailer.SetSenderName("Brisvane");
      mailer.SetSubject(syncMailSubject());
      mailer.AddAttachment(logPath);
      mailer.SetText("Brisvane Synchronization");
      mailer.Send(0);
    }
  }
  if (settings.smtpOn && !settings.smtpRecipients.empty()) {
    WaitCursor busy;
    SmtpMailer mailer(settings.server, settings.port, settings.user, settings.password);
    mailer.send_mail(settings.from, settings.from, settings.smtpRecipients, syncMailSubject(), syncMailBody(logPath),
                     std::string());
  }
}
