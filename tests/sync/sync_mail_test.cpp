#include "sync/sync_mail.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/real_smtp_server.h"
#include "tests/sync/sync_run_fixture.h"

namespace {

using synctest::readFile;
using synctest::writeFile;

// The text of a quoted-printable body.
std::string decodeQuotedPrintable(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      decoded += text[i];
    } else if (text.compare(i, 3, "=\r\n") == 0) {
      i += 2;
    } else {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
  }
  return decoded;
}

std::string bodyOf(const std::string& message) {
  const size_t start = message.find("\r\n\r\n");
  return start == std::string::npos ? "" : message.substr(start + 4);
}

SyncMailSettings smtpTo(const smtptest::RealSmtpServer& server) {
  SyncMailSettings mail;
  mail.smtpOn = true;
  mail.smtpRecipients = "you@there";
  mail.server = "127.0.0.1";
  mail.port = server.port();
  mail.from = "me@here";
  return mail;
}

TEST(SyncMail, ALoneDotAndAVeryLongLineReachTheServerWhole) {
  if (!smtptest::aiosmtpdAvailable()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
  smtptest::RealSmtpServer server({});
  ASSERT_TRUE(server.running());
  testsupport::TempFolder folder;
  const std::string longLine = "COP:COPY FILE: <" + std::string(1100, 'x') + "> é";
  writeFile(folder / "syncLog.txt", "***:**** SYNC LOG ****\r\n.\n" + longLine + "\nSUM:Errors: 0\n", 0);
  mailSyncLog(smtpTo(server), folder / "syncLog.txt");
  ASSERT_TRUE(server.delivered(1));
  const std::string message = server.content(1);
  EXPECT_NE(message.find("\r\nSubject: BRISVANE SYNC - "), std::string::npos) << message;
  EXPECT_NE(message.find("\r\nContent-Transfer-Encoding: quoted-printable\r\n"), std::string::npos);
  EXPECT_EQ(decodeQuotedPrintable(bodyOf(message)),
            "***:**** SYNC LOG ****\r\n.\r\n" + longLine + "\r\nSUM:Errors: 0\r\n");
  EXPECT_FALSE(server.delivered(2));
}

TEST(SyncMail, TheBodyOfALogThatCannotBeReadSaysSo) {
  EXPECT_EQ(syncMailBody("/nonexistent/syncLog.txt"), "(the sync log /nonexistent/syncLog.txt could not be read)\r\n");
}

using SyncRunMail = synctest::SyncRunFixture;

TEST_F(SyncRunMail, ARunMailsItsLogByBothWays) {
  if (!smtptest::aiosmtpdAvailable()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
  smtptest::RealSmtpServer server({});
  ASSERT_TRUE(server.running());
  // The desktop's mail program: a fake xdg-email that notes its arguments.
  testsupport::EnvironmentOverride environment;
  const std::string tools = temp_ / "tools";
  std::filesystem::create_directories(tools);
  std::ofstream(tools + "/xdg-email") << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \""
                                      << temp_ / "xdg-email.args" << "\"\n";
  ::chmod((tools + "/xdg-email").c_str(), 0755);
  environment.set("PATH", tools);

  writeFile(a_ + "/f.txt", "f", 100);
  addPair(a_, b_, "S1-S2");
  SyncRunner runner(&pairs_, &files_);
  SyncRunRequest request;
  request.logPath = temp_ / "syncLog.txt";
  request.mail = smtpTo(server);
  request.mail->mapiOn = true;
  request.mail->mapiRecipients = "a@x;b@y";
  request.showLogAfterSync = true;
  const SyncRunResult result = runner.run(request);
  EXPECT_TRUE(result.showLog);

  const std::string log = readFile(temp_ / "syncLog.txt");
  std::string crlfLog;
  for (const char c : log) crlfLog += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_TRUE(server.delivered(1));
  EXPECT_EQ(bodyOf(server.content(1)), crlfLog);
  const std::string arguments = readFile(temp_ / "xdg-email.args");
  EXPECT_NE(arguments.find("[--attach]\n[" + temp_ / "syncLog.txt" + "]\n"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("[Brisvane Synchronization]"), std::string::npos) << arguments;
}

TEST_F(SyncRunMail, ASecondStartDuringARunIsRefused) {
  writeFile(a_ + "/1.txt", "new", 200);
  writeFile(b_ + "/1.txt", "old", 100);
  addPair(a_, b_, "S1-S2", "A");
  SyncRunResult inner;
  // The dialog stays alive while a box is open: a second Sync Now then.
  boxes_.onBox = [&] { inner = runSync(); };
  boxes_.answers.push_back({IDYES, false});
  const SyncRunResult outer = runSync();
  EXPECT_EQ(inner.status, SyncRunResult::Status::Refused);
  EXPECT_EQ(outer.status, SyncRunResult::Status::Done);
  EXPECT_EQ(readFile(b_ + "/1.txt"), "new");
  EXPECT_FALSE(SyncRunner::isRunning());
}

TEST_F(SyncRunMail, ALogThatCannotBeCreatedIsToldAndNothingRuns) {
  writeFile(a_ + "/1.txt", "new", 200);
  addPair(a_, b_, "S1-S2");
  SyncRunner runner(&pairs_, &files_);
  SyncRunRequest request;
  request.logPath = temp_ / "no-such-folder/syncLog.txt";
  request.mail = SyncMailSettings();
  EXPECT_EQ(runner.run(request).status, SyncRunResult::Status::LogNotCreated);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].titleId, kTextSyncTitle);
  EXPECT_FALSE(std::filesystem::exists(b_ + "/1.txt"));
}

TEST_F(SyncRunMail, WithNoSelectedPairTheLogHoldsZerosAndTheListIsSaved) {
  addPair(a_, b_, "S1-S2")->setSelected(false);
  synctest::ProgressFactory progress;
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(progress.upper, 0);
  EXPECT_EQ(logText(), "***:**** SYNC LOG () ****\nSUM:Files copied: 0\nSUM:Total files: 0\nSUM:Files deleted: 0\n"
                       "SUM:Errors: 0\n***:**** END SYNC LOG () ****\n");
  EXPECT_TRUE(pairs_.pairAt(0)->getLastSync().empty());
  EXPECT_TRUE(std::filesystem::exists(pairsFile_));
}

}  // namespace
