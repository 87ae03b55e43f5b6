/*
 * Sends the sync log by mail program and by SMTP from a worker thread. Meanwhile the calling
 * thread pumps window messages and turns the progress window's Cancel into a stop request passed
 * to each mailer. Each mail that fails yields an "ERR:" line. These lines are spliced into the log
 * above its summary and added to its error count, and the whole file is rewritten. When the log
 * can't be rewritten, the lines go to standard error instead.
 */
#include "sync/sync_mail.h"

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "core/brisvane_app.h"
#include "core/message_pump.h"
#include "core/progress_window.h"
#include "core/wait_cursor.h"
#include "platform/files.h"
#include "sync/sync_log.h"
#include "wlib/langstring.h"
#include "wlib/simplemapimailer.h"
#include "wlib/smtpmailer.h"

namespace {

constexpr std::string_view kSummaryTag = "SUM:";
constexpr std::string_view kErrorsLine = "SUM:Errors: ";
constexpr std::string_view kEndLine = "***:**** END";

// Hands the log to the desktop's mail program; why it did not, or empty.
std::string handToMailProgram(const SyncMailSettings& settings, const std::string& logPath, std::stop_token stop) {
  // The stop token lets Cancel end a send that waits on the mail program, and the time limit ends
  // one that never returns.
  SimpleMapiMailer mailer;
  mailer.setTimeLimit(settings.mailProgramTimeLimit);
  mailer.setStopToken(std::move(stop));
  // A refused recipient, like a missing mail program, makes Send fail and
  // say why: nothing goes to fewer people than asked.
  mailer.AddRecipients(settings.mapiRecipients);
  mailer.SetSenderName("Brisvane");
  mailer.SetSubject(syncMailSubject());
  mailer.AddAttachment(logPath);
  mailer.SetText("Brisvane Synchronization");
  return mailer.Send(0) ? std::string() : mailer.failureReason();
}

// Mails the log through the SMTP server; why it did not, or empty.
std::string mailBySmtp(const SyncMailSettings& settings, const std::string& logPath, std::stop_token stop) {
  SmtpMailerOptions options;
  options.stepTimeout = settings.smtpStepTimeout;
  options.stop = std::move(stop);
  SmtpMailer mailer(settings.server, settings.port, settings.user, settings.password, options);
  const int sent = mailer.send_mail(settings.from, settings.from, settings.smtpRecipients, syncMailSubject(),
                                    syncMailBody(logPath), std::string());
  // When the mailer gives no reason, a fixed one is logged so that the ERR line never ends empty.
  if (sent == SmtpMailer::kSent) return {};
  return mailer.failureReason().empty() ? std::string("the server did not take it") : mailer.failureReason();
}

// The mails of the settings, one after the other: an "ERR:" line for each
// one that was not sent.
std::vector<std::string> sendMails(const SyncMailSettings& settings, const std::string& logPath,
                                   const std::stop_token& stop) {
  std::vector<std::string> failures;
  // Once a stop was requested, the mailer's own reason is replaced by the cancellation. Every
  // reason goes through logName so that no control byte reaches the log.
  const auto why = [&](const std::string& reason) {
    return logName(stop.stop_requested() ? std::string("cancelled by the user") : reason);
  };
  // The two mails are independent: a failed hand-off to the mail program does not stop the SMTP
  // mail.
  if (settings.mapiOn && !settings.mapiRecipients.empty()) {
    const std::string failure = handToMailProgram(settings, logPath, stop);
    if (!failure.empty())
      failures.push_back("ERR:The sync log was not handed to the mail program for " +
                         logName(settings.mapiRecipients) + ": " + why(failure) + "\n");
  }
  if (settings.smtpOn && !settings.smtpRecipients.empty()) {
    const std::string failure = mailBySmtp(settings, logPath, stop);
    if (!failure.empty())
      failures.push_back("ERR:The sync log was not mailed to " + logName(settings.smtpRecipients) + " through " +
                         logName(settings.server) + ": " + why(failure) + "\n");
  }
  return failures;
}

// Where a line beginning with `tag` begins in `text`; npos when none does.
size_t lineBeginningWith(const std::string& text, std::string_view tag) {
  // Only the start of each line is compared, so a tag in the middle of a line never matches. The
  // scan ends with the line after the last line feed.
  for (size_t at = 0; at < text.size();) {
    if (std::string_view(text).substr(at, tag.size()) == tag) return at;
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return std::string::npos;
}

}  // namespace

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
  // Credentials are read only when an SMTP mail will go out to a server that requires a login;
  // otherwise user and password stay empty.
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
    // A CR LF log reads as lines ending in CR; dropping the CR keeps each line ended by exactly
    // one CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    body += line;
    body += "\r\n";
  }
  return body;
}

std::vector<std::string> mailSyncLog(const SyncMailSettings& settings, const std::string& logPath) {
  const bool mapi = settings.mapiOn && !settings.mapiRecipients.empty();
  const bool smtp = settings.smtpOn && !settings.smtpRecipients.empty();
  // With nothing to send, no cursor, window or thread is started.
  if (!mapi && !smtp) return {};
  WaitCursor busy;
  std::unique_ptr<ProgressWindow> progress = createProgressWindow();
  if (progress) progress->setRange(LangString().Get(kTextMailingLog), 0, 1, 1);

  // A server that never answers holds its step for the whole time-out: the
  // mail goes out on a thread of its own, and this thread keeps the window
  // alive and its Cancel heard.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::vector<std::string> failures;
  // The thread captures locals by reference. The loop below does not exit until done is set, and
  // join follows, so the locals outlive the thread.
  std::jthread mailer([&](std::stop_token stop) {
    std::vector<std::string> found = sendMails(settings, logPath, stop);
    std::lock_guard lock(mutex);
    failures = std::move(found);
    done = true;
    ended.notify_all();
  });
  for (;;) {
    pumpMessages(false);
    // Cancel only asks for a stop; the loop still waits until the worker reports done.
    if (isProgressCancelled(progress.get())) mailer.request_stop();
    std::unique_lock lock(mutex);
    // Each wait lasts at most 20 ms, so messages are pumped and Cancel is checked about fifty
    // times a second.
    if (ended.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; })) break;
  }
  mailer.join();
  progress.reset();

  if (!failures.empty() && !addErrorsToSyncLog(logPath, failures)) {
    for (const std::string& line : failures) std::fprintf(stderr, "Brisvane: %s", line.c_str());
  }
  return failures;
}

bool addErrorsToSyncLog(const std::string& logPath, const std::vector<std::string>& lines) {
  std::string text;
  if (!platform::readWholeFile(logPath, &text)) return false;
  // A last line without a line feed is ended first, so the added lines start lines of their own.
  if (!text.empty() && text.back() != '\n') text += '\n';
  std::string added;
  for (const std::string& line : lines) added += line;

  // The new lines stand with the run's own, above its summary.
  size_t at = lineBeginningWith(text, kSummaryTag);
  if (at == std::string::npos) at = lineBeginningWith(text, kEndLine);
  if (at == std::string::npos) at = text.size();
  text.insert(at, added);

  // For example, "SUM:Errors: 3" with two lines added becomes "SUM:Errors: 5". If no number parses
  // there, the count starts from 0.
  const size_t errors = lineBeginningWith(text, kErrorsLine);
  if (errors != std::string::npos) {
    const size_t number = errors + kErrorsLine.size();
    const size_t end = text.find('\n', number);
    const size_t length = (end == std::string::npos ? text.size() : end) - number;
    long count = 0;
    std::from_chars(text.data() + number, text.data() + number + length, count);
    text.replace(number, length, std::to_string(count + static_cast<long>(lines.size())));
  }
  // The log is written anew in full with mode 0600.
  return platform::writeFileAtomically(logPath, text, nullptr, 0600);
}
