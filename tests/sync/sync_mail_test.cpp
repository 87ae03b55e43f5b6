/*
 * Tests that a sync run mails its log: through SMTP to a real local server (skipped when aiosmtpd
 * is missing) and through a fake xdg-email script that is the only program on PATH. SilentPort
 * gives loopback ports that either accept connections and never answer or refuse them.
 * WindowMessages takes over the message pump during a run, so a test can count the messages let
 * through while a mail waits and can press Cancel after a chosen number of them. A mail that fails
 * must leave one ERR line above the summary and add to SUM:Errors. The last tests cover a refused
 * second start, a log that cannot be created and a run with no selected pair.
 */
#include "sync/sync_mail.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/message_pump.h"
#include "tests/real_smtp_server.h"
#include "tests/sync/sync_run_fixture.h"

namespace {

using namespace std::chrono_literals;

// A port on the loopback interface where a server takes the connection and
// never says a word (listening), or where nobody listens (closed).
class SilentPort {
 public:
  explicit SilentPort(bool listening) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address is zeroed, so sin_port is 0 and the kernel picks a free port; getsockname reads
    // that port back. If any call fails, port_ stays empty, and the tests assert that it is not
    // empty.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || (listening && ::listen(fd_, 4) != 0))
      return;
    port_ = std::to_string(ntohs(address.sin_port));
    // Closing a bound socket that is not listening frees a port that nobody listens on, so
    // connecting to it is refused. A listening socket instead completes the handshake and never
    // sends a greeting.
    if (!listening) close();
  }
  ~SilentPort() { close(); }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  const std::string& port() const { return port_; }

 private:
  void close() {
    // Setting -1 afterwards keeps the destructor from closing the descriptor a second time after
    // the closed-port constructor.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  std::string port_;
};

// The window's messages while the run waits for its mail: counted, and the
// progress window's Cancel pressed once `cancelAfter` of them went through
// (0: never).
class WindowMessages : public MessagePump {
 public:
  // The constructor installs this pump and the destructor removes it. Each test builds one inside
  // its loop body, so every run gets a new pump with count 0.
  WindowMessages(synctest::ProgressFactory& progress, int cancelAfter) : progress_(progress), cancelAfter_(cancelAfter) {
    setMainThread();
    installMessagePump(this);
  }
  ~WindowMessages() override { installMessagePump(nullptr); }
  // One message each time the run lets messages through.
  bool hasPendingMessages() override { return pending_ = !pending_; }
  bool pumpMessage() override {
    // count starts at 1 on the first message, so cancelAfter 0 never matches and only counts. With
    // cancelAfter 3, the third message pumped sets cancelNow.
    if (++count == cancelAfter_) progress_.cancelNow = true;
    return true;
  }
  void postQuit(int) override {}
  int count = 0;

 private:
  synctest::ProgressFactory& progress_;
  int cancelAfter_;
  bool pending_ = false;
};

using synctest::readFile;
using synctest::writeFile;

// The text of a quoted-printable body.
std::string decodeQuotedPrintable(const std::string& text) {
  std::string decoded;
  // Copies every character except '='. For example "a=3Db" decodes to "a=b".
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      decoded += text[i];
    } else if (text.compare(i, 3, "=\r\n") == 0) {
      // "=\r\n" is a soft line break and adds nothing. i += 2 plus the loop's ++i skips all three
      // characters.
      i += 2;
    } else {
      // The two characters after '=' are read as hex, and i += 2 skips them.
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
  }
  return decoded;
}

std::string bodyOf(const std::string& message) {
  // The body starts after the first blank line (CRLF CRLF). A message without one yields an empty
  // body.
  const size_t start = message.find("\r\n\r\n");
  return start == std::string::npos ? "" : message.substr(start + 4);
}

// SMTP only, with the mail program off by default, sent to the given server's port on loopback.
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
  // 1100 x's go past SMTP's 998-character line limit and "é" is not ASCII, so the body must arrive
  // quoted-printable with soft breaks. The lone "." line would end the DATA section unless it is
  // dot-stuffed.
  const std::string longLine = "COP:COPY FILE: <" + std::string(1100, 'x') + "> é";
  // The log is written with LF endings. The decoded body is expected with CRLF endings.
  writeFile(folder / "syncLog.txt", "***:**** SYNC LOG ****\r\n.\n" + longLine + "\nSUM:Errors: 0\n", 0);
  mailSyncLog(smtpTo(server), folder / "syncLog.txt");
  ASSERT_TRUE(server.delivered(1));
  const std::string message = server.content(1);
  EXPECT_NE(message.find("\r\nSubject: BRISVANE SYNC - "), std::string::npos) << message;
  EXPECT_NE(message.find("\r\nContent-Transfer-Encoding: quoted-printable\r\n"), std::string::npos);
  EXPECT_EQ(decodeQuotedPrintable(bodyOf(message)),
            "***:**** SYNC LOG ****\r\n.\r\n" + longLine + "\r\nSUM:Errors: 0\r\n");
  // The server must have received exactly one message.
  EXPECT_FALSE(server.delivered(2));
}

TEST(SyncMail, TheBodyOfALogThatCannotBeReadSaysSo) {
  // Even a log that cannot be read produces a body, and that body names the path.
  EXPECT_EQ(syncMailBody("/nonexistent/syncLog.txt"), "(the sync log /nonexistent/syncLog.txt could not be read)\r\n");
}

class SyncRunMail : public synctest::SyncRunFixture {
 protected:
  // A run (of the pairs, maybe none) whose log is mailed as `mail` says.
  void runMailing(const SyncMailSettings& mail) {
    SyncRunner runner(&pairs_, &files_);
    SyncRunRequest request;
    request.logPath = temp_ / "syncLog.txt";
    request.mail = mail;
    // An ASSERT inside a void helper only returns from the helper, so callers wrap runMailing in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(runner.run(request).status, SyncRunResult::Status::Done);
  }
};

TEST_F(SyncRunMail, ARunMailsItsLogByBothWays) {
  if (!smtptest::aiosmtpdAvailable()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
  smtptest::RealSmtpServer server({});
  ASSERT_TRUE(server.running());
  // The desktop's mail program: a fake xdg-email that notes its arguments.
  testsupport::EnvironmentOverride environment;
  const std::string tools = temp_ / "tools";
  std::filesystem::create_directories(tools);
  // The script writes each argument in brackets on its own line to xdg-email.args, so the test can
  // find "--attach" directly followed by the log path.
  std::ofstream(tools + "/xdg-email") << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \""
                                      << temp_ / "xdg-email.args" << "\"\n";
  ::chmod((tools + "/xdg-email").c_str(), 0755);
  // With PATH holding only the tools folder, the fake is the only xdg-email that can be found.
  environment.set("PATH", tools);

  writeFile(a_ + "/f.txt", "f", 100);
  addPair(a_, b_, "S1-S2");
  SyncRunner runner(&pairs_, &files_);
  SyncRunRequest request;
  request.logPath = temp_ / "syncLog.txt";
  request.mail = smtpTo(server);
  // Both ways are turned on in one request, so one run must use both.
  request.mail->mapiOn = true;
  request.mail->mapiRecipients = "a@x;b@y";
  request.showLogAfterSync = true;
  const SyncRunResult result = runner.run(request);
  EXPECT_TRUE(result.showLog);

  const std::string log = readFile(temp_ / "syncLog.txt");
  std::string crlfLog;
  // Turns the log's LF endings into CRLF to match the transmitted body, which is compared here
  // without decoding.
  for (const char c : log) crlfLog += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_TRUE(server.delivered(1));
  EXPECT_EQ(bodyOf(server.content(1)), crlfLog);
  const std::string arguments = readFile(temp_ / "xdg-email.args");
  EXPECT_NE(arguments.find("[--attach]\n[" + temp_ / "syncLog.txt" + "]\n"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("[Brisvane Synchronization]"), std::string::npos) << arguments;
}

// A mail that was not sent is an error of the run: its log counts it and
// says why. The window's messages go through while the mail is on its way.
TEST_F(SyncRunMail, AMailThatWasNotSentIsCountedAndToldInTheLog) {
  const bool realServer = smtptest::aiosmtpdAvailable();
  const SilentPort silent(true), closed(false);
  ASSERT_FALSE(silent.port().empty());
  ASSERT_FALSE(closed.port().empty());
  struct Case {
    const char* name;
    // nullptr means the real server's port is used.
    const SilentPort* port;  // nullptr: the real server's
    const char* why;         // in the log's error line; nullptr: the mail went
  };
  for (const Case& c : {Case{"never greets", &silent, "no greeting from 127.0.0.1: the server did not answer in time"},
                        Case{"closed port", &closed, "Connection refused"},
                        Case{"takes the mail", nullptr, nullptr}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<smtptest::RealSmtpServer> server;
    SyncMailSettings mail;
    mail.smtpOn = true;
    mail.smtpRecipients = "you@there";
    mail.server = "127.0.0.1";
    mail.from = "me@here";
    // A 1 s step limit keeps the never-greets case short.
    mail.smtpStepTimeout = 1s;
    if (c.port) {
      mail.port = c.port->port();
    } else {
      // Without aiosmtpd, the real-server case is skipped and the port cases still run.
      if (!realServer) continue;
      server = std::make_unique<smtptest::RealSmtpServer>(std::vector<std::string>{});
      ASSERT_TRUE(server->running());
      mail.port = server->port();
    }
    synctest::ProgressFactory progress;
    WindowMessages messages(progress, 0);
    ASSERT_NO_FATAL_FAILURE(runMailing(mail));

    // The run must let window messages through while it waits for the mail.
    EXPECT_GT(messages.count, 0) << "the window's messages did not go through";
    const std::vector<std::string> errors = lines("ERR");
    if (c.why) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find("ERR:The sync log was not mailed to you@there through 127.0.0.1: "), std::string::npos)
          << errors[0];
      EXPECT_NE(errors[0].find(c.why), std::string::npos) << errors[0];
      EXPECT_TRUE(synctest::hasLine(lines("SUM"), "SUM:Errors: 1")) << logText();
      // The error stands with the run's lines, above the summary.
      EXPECT_LT(logText().find("ERR:"), logText().find("SUM:"));
    } else {
      EXPECT_TRUE(errors.empty()) << logText();
      EXPECT_TRUE(synctest::hasLine(lines("SUM"), "SUM:Errors: 0")) << logText();
      EXPECT_TRUE(server->delivered(1));
    }
  }
}

// Cancel in the progress window ends a mail whose server never answers at
// once, not after the time-outs of its steps; so it does for the mail
// program.
TEST_F(SyncRunMail, CancelEndsAMailThatHangs) {
  const SilentPort silent(true);
  testsupport::EnvironmentOverride environment;
  const std::string tools = temp_ / "tools";
  std::filesystem::create_directories(tools);
  // exec makes sleep replace the shell, so the mail program sleeps for 600 s.
  std::ofstream(tools + "/xdg-email") << "#!/bin/sh\nexec /bin/sleep 600\n";
  ::chmod((tools + "/xdg-email").c_str(), 0755);
  environment.set("PATH", tools);
  struct Case {
    const char* name;
    bool smtp;
  };
  for (const Case& c : {Case{"SMTP", true}, Case{"mail program", false}}) {
    SCOPED_TRACE(c.name);
    SyncMailSettings mail;
    if (c.smtp) {
      mail.smtpOn = true;
      mail.smtpRecipients = "you@there";
      mail.server = "127.0.0.1";
      mail.port = silent.port();
      mail.from = "me@here";
    } else {
      mail.mapiOn = true;
      mail.mapiRecipients = "you@there";
    }
    synctest::ProgressFactory progress;
    // Cancel is pressed at the third message, while the mail is still waiting.
    WindowMessages messages(progress, 3);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(runMailing(mail));
    // The time-outs are a minute each.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    const std::vector<std::string> errors = lines("ERR");
    ASSERT_EQ(errors.size(), 1u) << logText();
    EXPECT_NE(errors[0].find("cancelled by the user"), std::string::npos) << errors[0];
    EXPECT_TRUE(synctest::hasLine(lines("SUM"), "SUM:Errors: 1")) << logText();
  }
}

// The mail program path tells why it took no mail, as the SMTP path does.
TEST_F(SyncRunMail, TheMailProgramsFailuresAreToldInTheLog) {
  testsupport::EnvironmentOverride environment;
  const std::string tools = temp_ / "tools";
  std::filesystem::create_directories(tools);
  struct Case {
    const char* name;
    const char* script;  // the fake xdg-email; nullptr: none on the PATH
    const char* why;     // nullptr: the mail went
  };
  for (const Case& c : {Case{"no xdg-email", nullptr, "xdg-email, which hands a mail to the desktop's mail program, is "
                                                     "not installed"},
                        Case{"no mail program", "exit 3", "xdg-email found no mail program on this desktop"},
                        Case{"hangs", "exec /bin/sleep 600", "xdg-email did not end within 1 s"},
                        Case{"takes the mail", "exit 0", nullptr}}) {
    SCOPED_TRACE(c.name);
    // The file is removed before each case so that the "no xdg-email" case finds none.
    // std::filesystem::remove on a missing file just returns false.
    std::filesystem::remove(tools + "/xdg-email");
    if (c.script) {
      std::ofstream(tools + "/xdg-email") << "#!/bin/sh\n" << c.script << "\n";
      ::chmod((tools + "/xdg-email").c_str(), 0755);
    }
    environment.set("PATH", tools);
    SyncMailSettings mail;
    mail.mapiOn = true;
    mail.mapiRecipients = "you@there";
    // The 1 s limit ends the "hangs" case and is the "1 s" in its expected message.
    mail.mailProgramTimeLimit = 1s;
    ASSERT_NO_FATAL_FAILURE(runMailing(mail));
    const std::vector<std::string> errors = lines("ERR");
    if (!c.why) {
      EXPECT_TRUE(errors.empty()) << logText();
      continue;
    }
    ASSERT_EQ(errors.size(), 1u) << logText();
    // The whole error line is compared: the fixed prefix followed by the case's reason.
    EXPECT_EQ(errors[0], std::string("ERR:The sync log was not handed to the mail program for you@there: ") + c.why);
    EXPECT_TRUE(synctest::hasLine(lines("SUM"), "SUM:Errors: 1")) << logText();
  }
}

TEST_F(SyncRunMail, ASecondStartDuringARunIsRefused) {
  writeFile(a_ + "/1.txt", "new", 200);
  writeFile(b_ + "/1.txt", "old", 100);
  // The "A" option makes the run open a question box before it copies.
  addPair(a_, b_, "S1-S2", "A");
  SyncRunResult inner;
  // The dialog stays alive while a box is open: a second Sync Now then.
  boxes_.onBox = [&] { inner = runSync(); };
  boxes_.answers.push_back({IDYES, false});
  const SyncRunResult outer = runSync();
  EXPECT_EQ(inner.status, SyncRunResult::Status::Refused);
  EXPECT_EQ(outer.status, SyncRunResult::Status::Done);
  EXPECT_EQ(readFile(b_ + "/1.txt"), "new");
  // Once both runs have returned, no run counts as running.
  EXPECT_FALSE(SyncRunner::isRunning());
}

TEST_F(SyncRunMail, ALogThatCannotBeCreatedIsToldAndNothingRuns) {
  writeFile(a_ + "/1.txt", "new", 200);
  addPair(a_, b_, "S1-S2");
  SyncRunner runner(&pairs_, &files_);
  SyncRunRequest request;
  // The folder does not exist, so the log cannot be created.
  request.logPath = temp_ / "no-such-folder/syncLog.txt";
  request.mail = SyncMailSettings();
  EXPECT_EQ(runner.run(request).status, SyncRunResult::Status::LogNotCreated);
  // The failure is told in exactly one box with the sync title, and no file is copied.
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].titleId, kTextSyncTitle);
  EXPECT_FALSE(std::filesystem::exists(b_ + "/1.txt"));
}

TEST_F(SyncRunMail, WithNoSelectedPairTheLogHoldsZerosAndTheListIsSaved) {
  // The only pair is unselected, so the log holds only zero counts.
  addPair(a_, b_, "S1-S2")->setSelected(false);
  synctest::ProgressFactory progress;
  ASSERT_EQ(runSync().status, SyncRunResult::Status::Done);
  EXPECT_EQ(progress.upper, 0);
  EXPECT_EQ(logText(), "***:**** SYNC LOG () ****\nSUM:Files copied: 0\nSUM:Total files: 0\nSUM:Files deleted: 0\n"
                       "SUM:Errors: 0\n***:**** END SYNC LOG () ****\n");
  // The pair's last-sync time stays empty, yet the pair list is still written to disk.
  EXPECT_TRUE(pairs_.pairAt(0)->getLastSync().empty());
  EXPECT_TRUE(std::filesystem::exists(pairsFile_));
}

}  // namespace
