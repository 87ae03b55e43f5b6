/*
 * Tests SmtpMailer against a real local SMTP server (skipped when it is not installed), against
 * ScriptedServer, a one-connection loopback server whose replies each test chooses, and against
 * bare listening sockets. The real server checks delivery, headers, message ids, TLS with a
 * certificate made for the run, and the login mechanisms; the scripted server checks how the
 * mailer follows odd, split or refused replies by comparing the first word of every line it sent.
 * Timing tests cover a server that never answers and a slow large transfer, and the last test
 * covers a bad host, port or header.
 */
#include "wlib/smtpmailer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "wlib/base64.h"
#include "wlib/hmac_md5.h"
#include "tests/real_smtp_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// Builds options from a time limit for each step of the dialogue and the certificate file to
// trust; an empty string trusts only the system's authorities, as the untrusted-certificate test
// shows.
SmtpMailerOptions mailerOptions(std::chrono::milliseconds stepTimeout, std::string trustedCertificates) {
  SmtpMailerOptions options;
  options.stepTimeout = stepTimeout;
  options.trustedCertificates = std::move(trustedCertificates);
  return options;
}

// A fresh folder under /tmp, removed with all its content on destruction.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/bv-smtp-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

using smtptest::aiosmtpdAvailable;
using smtptest::RealSmtpServer;

// A self-signed certificate for 127.0.0.1, made for the run.
struct TestCertificate {
  std::string certificate, key;
  bool make(const std::string& folder) {
    certificate = folder + "/cert.pem";
    key = folder + "/key.pem";
    EVP_PKEY* privateKey = EVP_EC_gen("P-256");
    X509* x509 = X509_new();
    bool made = privateKey && x509;
    if (made) {
      ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
      // Starting a minute in the past keeps a small clock difference from making the certificate
      // not yet valid.
      X509_gmtime_adj(X509_getm_notBefore(x509), -60);
      X509_gmtime_adj(X509_getm_notAfter(x509), 24 * 3600);
      X509_NAME* name = X509_get_subject_name(x509);
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                 -1, 0);
      // The issuer is the subject itself, which makes the certificate self-signed.
      X509_set_issuer_name(x509, name);
      X509_set_pubkey(x509, privateKey);
      X509V3_CTX context;
      X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
      // The IP entry lets a client that checks the server's name against its address accept
      // 127.0.0.1.
      X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
      made = altName && X509_add_ext(x509, altName, -1) == 1 && X509_sign(x509, privateKey, EVP_sha256()) > 0;
      // X509_add_ext adds a copy, so the extension is freed here whether or not adding it worked.
      X509_EXTENSION_free(altName);
    }
    // The files are opened only once the certificate is made, and each opened file is closed
    // whatever the writes gave.
    FILE* certificateFile = made ? std::fopen(certificate.c_str(), "w") : nullptr;
    FILE* keyFile = made ? std::fopen(key.c_str(), "w") : nullptr;
    made = certificateFile && keyFile && PEM_write_X509(certificateFile, x509) == 1 &&
           PEM_write_PrivateKey(keyFile, privateKey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (certificateFile) std::fclose(certificateFile);
    if (keyFile) std::fclose(keyFile);
    // Both free calls accept null, so they also run when generation failed.
    X509_free(x509);
    EVP_PKEY_free(privateKey);
    return made;
  }
};


// Gathers every diagnostic line into text, which failing checks print; the sink captures this, so
// the object must outlive the mailer's use of it.
struct Diagnostics {
  std::string text;
  SmtpMailer::DiagnosticSink sink() {
    return [this](const std::string& line) { text += line; };
  }
};

// Mails a short log to "you@there" through the server at 127.0.0.1:`port`.
int mailTestLog(const std::string& port, const std::string& user, const std::string& password,
                const std::string& trusted, Diagnostics* diagnostics) {
  // A 5 s step limit; trusted names the certificate file to trust, or is empty.
  SmtpMailer mailer("127.0.0.1", port, user, password, mailerOptions(5s, trusted));
  mailer.setDiagnosticSink(diagnostics->sink());
  return mailer.send_mail("me@here", "me@here", "you@there", "Log", "text");
}

class SmtpMailerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body.
    if (!aiosmtpdAvailable()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
  }
};

TEST_F(SmtpMailerTest, DeliversTheLogWholeSoThatNoLineCanSpeakSmtp) {
  RealSmtpServer server({});
  ASSERT_TRUE(server.running());
  SmtpMailer mailer("127.0.0.1", server.port(), "", "", mailerOptions(5s, ""));
  Diagnostics diagnostics;
  mailer.setDiagnosticSink(diagnostics.sink());
  // The body holds a lone '.' line, a QUIT line, a leading dot, a bare \r and an RCPT line; each
  // must arrive as message text, with every line end turned into \r\n.
  const std::string body = "Sync log\n.\nQUIT\r\n..two dots\rRCPT To:<evil@x>\n.\r\nlast";
  // The arguments are sender, reply-to, recipients, subject and body, as the envelope and header
  // checks below show.
  ASSERT_EQ(mailer.send_mail("me@here", "reply@here", "a@x;;b@y;", "Sync", body), SmtpMailer::kSent)
      << diagnostics.text;

  // envelope(n) gives the server's view of mail n: the sender, each recipient, whether TLS was
  // used and the login (empty here).
  EXPECT_EQ(server.envelope(1), "from me@here\nrcpt a@x\nrcpt b@y\ntls 0\nlogin \n");
  const std::string content = server.content(1);
  const size_t bodyStart = content.find("\r\n\r\n");
  ASSERT_NE(bodyStart, std::string::npos);
  EXPECT_EQ(content.substr(bodyStart + 4),
            "Sync log\r\n.\r\nQUIT\r\n..two dots\r\nRCPT To:<evil@x>\r\n.\r\nlast\r\n");
  // header keeps the \r\n of its last field, so each HasSubstr can ask for a field bounded by \r\n
  // on both sides.
  const std::string header = content.substr(0, bodyStart + 2);
  // The To field keeps the list as given, empty entries included, while the envelope has only a@x
  // and b@y.
  EXPECT_THAT(header, HasSubstr("\r\nTo: a@x;;b@y;\r\n"));
  EXPECT_THAT(header, HasSubstr("\r\nSubject: Sync\r\nX-Mailer: "));
  EXPECT_THAT(header, HasSubstr("\r\nReply-To: reply@here\r\n"));
  // One blank between the fields of the date, as mail programs write it.
  EXPECT_THAT(header, ::testing::MatchesRegex("Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9][0-9] "
                                              "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                              "[0-9]{4} [0-9][0-9]:[0-9][0-9]:[0-9][0-9] \\+0000\r\n.*"));
  // No second mail reached the server.
  EXPECT_FALSE(server.delivered(2));
}

// Every mail carries an id of its own, on the sender's domain (else on this
// client's name), as mail programs give one.
TEST_F(SmtpMailerTest, EveryMailHasAMessageIdOfItsOwn) {
  RealSmtpServer server({});
  ASSERT_TRUE(server.running());
  // Gives the Message-ID of mail n: start points at the \r\n before the name, so start + 14 skips
  // it and "Message-ID: ", and end is the next line end; "" when there is none.
  const auto idOf = [&](int mail) {
    const std::string content = server.content(mail);
    const std::size_t start = content.find("\r\nMessage-ID: ");
    if (start == std::string::npos) return std::string();
    const std::size_t end = content.find("\r\n", start + 2);
    return content.substr(start + 14, end - start - 14);
  };
  // The same sender twice must still get two different ids, and the last sender has no domain at
  // all.
  const char* senders[] = {"me@example.org", "me@example.org", "me@mail.example.org", "me"};
  for (const char* sender : senders) {
    SmtpMailer mailer("127.0.0.1", server.port(), "", "", {5s, "", {}});
    Diagnostics diagnostics;
    mailer.setDiagnosticSink(diagnostics.sink());
    ASSERT_EQ(mailer.send_mail(sender, sender, "you@there", "Sync", "log"), SmtpMailer::kSent) << diagnostics.text;
  }
  // Each id is 14 digits, a dot and 24 hex digits, then the domain after the sender's '@'.
  EXPECT_THAT(idOf(1), MatchesRegex("<[0-9]{14}\\.[0-9a-f]{24}@example\\.org>"));
  EXPECT_THAT(idOf(2), MatchesRegex("<[0-9]{14}\\.[0-9a-f]{24}@example\\.org>"));
  EXPECT_NE(idOf(1), idOf(2));
  EXPECT_THAT(idOf(3), MatchesRegex("<[0-9]{14}\\.[0-9a-f]{24}@mail\\.example\\.org>"));
  // No domain in the sender: the client's name, or its address in brackets.
  EXPECT_THAT(idOf(4), MatchesRegex("<[0-9]{14}\\.[0-9a-f]{24}@([-A-Za-z0-9._]+|\\[[0-9.:A-Fa-fIPv]+\\])>"));
}

TEST_F(SmtpMailerTest, EncryptsAndAuthenticatesWithoutShowingThePassword) {
  TempFolder folder;
  TestCertificate certificate;
  ASSERT_TRUE(certificate.make(folder.path()));
  const std::string password = "s3cret-Pass";
  const struct {
    const char* mechanisms;
    const char* login;
  } cases[] = {{"PLAIN,LOGIN", "PLAIN:mailuser"},
               {"LOGIN", "LOGIN:mailuser"},
               {"CRAM-MD5,PLAIN,LOGIN", "CRAM-MD5:mailuser"}};
  for (const auto& c : cases) {
    // A new server for each case, with TLS from the run's certificate and a login required; the
    // mailer trusts that certificate file.
    RealSmtpServer server({"--tls", certificate.certificate, certificate.key, "--user", "mailuser", "--password",
                           password, "--require-auth", "--mechanisms", c.mechanisms});
    ASSERT_TRUE(server.running());
    Diagnostics diagnostics;
    ASSERT_EQ(mailTestLog(server.port(), "mailuser", password, certificate.certificate, &diagnostics),
              SmtpMailer::kSent)
        << c.mechanisms << "\n" << diagnostics.text;
    // "tls 1" shows the dialogue was encrypted before the login.
    EXPECT_THAT(server.envelope(1), HasSubstr("tls 1\nlogin " + std::string(c.login) + "\n")) << c.mechanisms;
  }
}

TEST_F(SmtpMailerTest, NoSecretReachesTheDiagnosticsWhenAuthenticationFails) {
  TempFolder folder;
  TestCertificate certificate;
  ASSERT_TRUE(certificate.make(folder.path()));
  const std::string password = "wrong-Pass";
  for (const char* mechanisms : {"PLAIN", "LOGIN", "CRAM-MD5"}) {
    RealSmtpServer server({"--tls", certificate.certificate, certificate.key, "--user", "mailuser", "--password",
                           "right", "--require-auth", "--mechanisms", mechanisms});
    ASSERT_TRUE(server.running());
    Diagnostics diagnostics;
    // The failed AUTH is only noted; the server then refuses MAIL FROM.
    EXPECT_EQ(mailTestLog(server.port(), "mailuser", password, certificate.certificate, &diagnostics),
              SmtpMailer::kCommandFailed);
    EXPECT_THAT(diagnostics.text, HasSubstr("'MAIL From:' command failed"));
    EXPECT_FALSE(server.delivered(1));
    // Searches for the raw password, its base64 and the base64 of the PLAIN form NUL, user, NUL,
    // password; the length 10 keeps both NULs in the string.
    Base64Codec base64;
    for (const std::string& secret :
         {password, base64.Encode(password), base64.Encode(std::string("\0mailuser\0", 10) + password)})
      EXPECT_THAT(diagnostics.text, Not(HasSubstr(secret))) << mechanisms;
  }
}

TEST_F(SmtpMailerTest, SendsThePasswordInClearOnlyAsCramMd5) {
  // Without TLS, PLAIN and LOGIN are never used, CRAM-MD5 is.
  RealSmtpServer clearPlain({"--user", "u", "--password", "p", "--auth-in-clear", "--require-auth",
                             "--mechanisms", "PLAIN,LOGIN"});
  ASSERT_TRUE(clearPlain.running());
  Diagnostics diagnostics;
  // Offered only PLAIN and LOGIN without TLS, the mailer logs in with neither, the server then
  // refuses MAIL, and the diagnostics say why.
  EXPECT_EQ(mailTestLog(clearPlain.port(), "u", "p", "", &diagnostics), SmtpMailer::kCommandFailed);
  EXPECT_THAT(diagnostics.text, HasSubstr("not used on an unencrypted connection"));

  // With no mechanisms given, the server offers its default set, from which the mailer logs in
  // with CRAM-MD5, as the envelope shows.
  RealSmtpServer clearCram({"--user", "u", "--password", "p", "--auth-in-clear", "--require-auth"});
  ASSERT_TRUE(clearCram.running());
  EXPECT_EQ(mailTestLog(clearCram.port(), "u", "p", "", &diagnostics), SmtpMailer::kSent) << diagnostics.text;
  EXPECT_EQ(clearCram.envelope(1), "from me@here\nrcpt you@there\ntls 0\nlogin CRAM-MD5:u\n");
}

TEST_F(SmtpMailerTest, RefusesAServerWhoseCertificateIsNotTrusted) {
  TempFolder folder;
  TestCertificate certificate;
  ASSERT_TRUE(certificate.make(folder.path()));
  RealSmtpServer server({"--tls", certificate.certificate, certificate.key});
  ASSERT_TRUE(server.running());
  // Trusting only the system's authorities, the self-signed server fails,
  // and the mailer does not go on in clear.
  Diagnostics diagnostics;
  // The diagnostics must name the certificate as the cause of the failed connection.
  EXPECT_EQ(mailTestLog(server.port(), "", "", "", &diagnostics), SmtpMailer::kConnectionFailed);
  EXPECT_THAT(diagnostics.text, HasSubstr("certificate"));
  EXPECT_FALSE(server.delivered(1));
}

// A socket listening on a free loopback port (with the given receive buffer
// when not 0); -1 when none could be made.
int loopbackListener(uint16_t* port, int receiveBuffer = 0) {
  // SOCK_CLOEXEC keeps the socket out of the child processes the test may start.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The buffer is set before listen so accepted connections take it; a small buffer makes a slow
  // reader push back on the sender soon.
  if (receiveBuffer) setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The zeroed port lets the system pick a free one, which getsockname reads back into port.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0) {
    close(listener);
    return -1;
  }
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return listener;
}

// A scripted server on loopback for replies a real server does not give.
// Each reply is a list of chunks written one by one with a pause between
// them; an absent entry answers with the default, "" means no answer at all.
class ScriptedServer {
 public:
  // The thread starts last, once the listener and port_ are ready, and serves a single connection.
  explicit ScriptedServer(std::map<std::string, std::vector<std::string>> script) : script_(std::move(script)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedServer() {
    // stop_ ends readLine's loop and shutdown is there to wake a waiting accept, so the join
    // returns even when no client came or the client never closed.
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  std::string port() const { return std::to_string(port_); }
  // Every line the client sent (message lines included): waits for the
  // dialogue to end, which the client's close of the connection ends.
  std::vector<std::string> received() {
    // Once the join returns, received_ is no longer written by the server thread and can be read.
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  // A reply comes from the test's script first, then from kDefaults; a key found in neither gets
  // "500 what".
  std::vector<std::string> replyTo(const std::string& key) const {
    static const std::map<std::string, std::vector<std::string>> kDefaults = {
        {"GREETING", {"220 fake\r\n"}},   {"EHLO", {"250 fake\r\n"}},    {"MAIL", {"250 ok\r\n"}},
        {"RCPT", {"250 ok\r\n"}},         {"DATA", {"354 go\r\n"}},      {"MESSAGE", {"250 queued\r\n"}},
        {"QUIT", {"221 bye\r\n"}},        {"AUTH", {"334 PDEyMzQ+\r\n"}}, {"CREDENTIALS", {"235 ok\r\n"}}};
    const auto found = script_.find(key);
    if (found != script_.end()) return found->second;
    const auto fallback = kDefaults.find(key);
    return fallback != kDefaults.end() ? fallback->second : std::vector<std::string>{"500 what\r\n"};
  }
  void answer(int client, const std::string& key) {
    for (const std::string& chunk : replyTo(key)) {
      // An empty chunk sends nothing, so "" leaves the client waiting for an answer that never
      // comes.
      if (chunk.empty()) continue;
      send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      // The pause after each chunk makes a reply split into chunks reach the client in separate
      // reads.
      std::this_thread::sleep_for(30ms);
    }
  }
  // Reads one byte at a time, polling every 50 ms so stop_ is seen; false on close, error or stop,
  // and \r is dropped, so lines come without line ends.
  bool readLine(int client, std::string* line) {
    line->clear();
    char c;
    pollfd ready{client, POLLIN, 0};
    while (!stop_) {
      if (poll(&ready, 1, 50) != 1) continue;
      if (recv(client, &c, 1, 0) != 1) return false;
      if (c == '\n') return true;
      if (c != '\r') *line += c;
    }
    return false;
  }
  // After the greeting every line is recorded; message lines get no reply until ".", the line
  // after AUTH gets the CREDENTIALS reply, and any other line is answered by its verb.
  void serve() {
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    answer(client, "GREETING");
    bool inMessage = false, inAuth = false;
    std::string line;
    while (readLine(client, &line)) {
      received_.push_back(line);
      if (inMessage) {
        if (line == ".") {
          inMessage = false;
          answer(client, "MESSAGE");
        }
        continue;
      }
      if (inAuth) {
        inAuth = false;
        answer(client, "CREDENTIALS");
        continue;
      }
      // The verb is the text before the first blank or colon, so "MAIL From:<me@here>" gives
      // "MAIL".
      const std::string verb = line.substr(0, line.find_first_of(" :"));
      // Message mode starts only when the DATA reply begins with 354, so a scripted refusal of
      // DATA keeps the server reading commands.
      inMessage = verb == "DATA" && replyTo("DATA").front().rfind("354", 0) == 0;
      inAuth = verb == "AUTH";
      answer(client, verb);
    }
    close(client);
  }

  // The test's replies by key: a verb, or GREETING, MESSAGE (after the final dot) or CREDENTIALS
  // (after AUTH).
  std::map<std::string, std::vector<std::string>> script_;
  int listener_ = -1;
  uint16_t port_ = 0;
  // Set by the destructor on the test thread and read by the server thread, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Written only by the server thread; read through received() after the join.
  std::vector<std::string> received_;
};

// Keeps the first word of each line, for example "MAIL" of "MAIL From:<me@here>", "Date:" of the
// Date field, and "" for the blank line between header and body.
std::vector<std::string> commandsOf(const std::vector<std::string>& lines) {
  std::vector<std::string> commands;
  for (const std::string& line : lines) commands.push_back(line.substr(0, line.find(' ')));
  return commands;
}

TEST(SmtpMailerScriptTest, FollowsTheRepliesOfTheServer) {
  using Script = std::map<std::string, std::vector<std::string>>;
  // The lines of a whole dialogue after EHLO and AUTH.
  const std::vector<std::string> mailing = {"MAIL",     "RCPT",      "DATA", "Date:", "Message-ID:", "From:", "To:",
                                            "Subject:", "X-Mailer:", "Reply-To:", "", "body", "."};
  // Joins head, tail and an optional end into one expected list.
  const auto then = [](std::vector<std::string> head, const std::vector<std::string>& tail,
                       std::vector<std::string> end = {}) {
    head.insert(head.end(), tail.begin(), tail.end());
    head.insert(head.end(), end.begin(), end.end());
    return head;
  };
  // The CRAM-MD5 answer to the default challenge "<1234>" for user "u", password "pw".
  const Md5Hash digest = HmacMd5("<1234>", "pw");
  const std::string cramAnswer = Base64Codec().Encode("u " + hexDigits(digest.data(), digest.size()));
  // Each case gives a script, the user (empty means no AUTH is sent), the result and the first
  // word of each line the server must get. An EHLO reply split mid-word must be read whole;
  // AUTH=CRAM-MD5 counts as an offer, while XCRAM-MD5 or CRAM-MD5X does not; a refused login still
  // goes on to MAIL; a reply line that follows the STARTTLS go-ahead ends the connection before
  // any handshake; a 550 whose text holds 250 fails; and a refused QUIT after the message was
  // taken still counts as sent.
  const struct {
    const char* name;
    Script script;
    const char* user;
    int result;
    std::vector<std::string> commands;  // first word of every line sent
  } cases[] = {
      {"EHLO reply split over two writes",
       {{"EHLO", {"250-fake\r\n250-AUTH PL", "AIN CRAM-MD5\r\n250 HELP\r\n"}}}, "", SmtpMailer::kSent,
       then({"EHLO"}, mailing, {"QUIT"})},
      {"old AUTH= form", {{"EHLO", {"250-fake\r\n250 AUTH=CRAM-MD5\r\n"}}}, "u", SmtpMailer::kSent,
       then({"EHLO", "AUTH", cramAnswer}, mailing, {"QUIT"})},
      {"mechanism only inside a longer word", {{"EHLO", {"250-fake\r\n250 AUTH XCRAM-MD5 CRAM-MD5X\r\n"}}}, "u",
       SmtpMailer::kSent, then({"EHLO"}, mailing, {"QUIT"})},
      {"refused AUTH goes on to MAIL FROM",
       {{"EHLO", {"250-fake\r\n250 AUTH CRAM-MD5\r\n"}}, {"CREDENTIALS", {"535 no\r\n"}}}, "u",
       SmtpMailer::kSent, then({"EHLO", "AUTH", cramAnswer}, mailing, {"QUIT"})},
      {"text injected before the TLS handshake",
       {{"EHLO", {"250-fake\r\n250 STARTTLS\r\n"}}, {"STARTTLS", {"220 go ahead\r\n250 injected\r\n"}}}, "",
       SmtpMailer::kConnectionFailed, {"EHLO", "STARTTLS"}},
      {"refusal whose text holds 250", {{"MAIL", {"550 no, not 250\r\n"}}}, "", SmtpMailer::kCommandFailed,
       {"EHLO", "MAIL"}},
      {"message refused after the dot", {{"MESSAGE", {"554 rejected\r\n"}}}, "", SmtpMailer::kCommandFailed,
       then({"EHLO"}, mailing)},
      {"no answer to the message", {{"MESSAGE", {""}}}, "", SmtpMailer::kCommandFailed, then({"EHLO"}, mailing)},
      {"QUIT refused after the message was taken", {{"QUIT", {"500 eh\r\n"}}}, "", SmtpMailer::kSent,
       then({"EHLO"}, mailing, {"QUIT"})},
  };
  for (const auto& c : cases) {
    std::vector<std::string> received;
    {
      ScriptedServer server(c.script);
      // A 1 s step limit lets the case with no answer to the message fail well within the 5 s
      // check.
      SmtpMailer mailer("127.0.0.1", server.port(), c.user, "pw", mailerOptions(1s, ""));
      Diagnostics diagnostics;
      mailer.setDiagnosticSink(diagnostics.sink());
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(mailer.send_mail("me@here", "", "you@there", "s", "body"), c.result)
          << c.name << "\n" << diagnostics.text;
      EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.name;
      received = commandsOf(server.received());
    }
    EXPECT_EQ(received, c.commands) << c.name;
  }
}

// EHLO names the client, not the sender: a server that checks its form
// refuses an address there.
TEST(SmtpMailerScriptTest, EhloNamesTheClientNotTheSender) {
  std::vector<std::string> received;
  {
    ScriptedServer server({});
    SmtpMailer mailer("127.0.0.1", server.port(), "", "", mailerOptions(1s, ""));
    EXPECT_EQ(mailer.send_mail("me@here", "", "you@there", "s", "body"), SmtpMailer::kSent);
    received = server.received();
  }
  ASSERT_FALSE(received.empty());
  // The EHLO argument must be a host name or an IPv4 or IPv6 address literal in brackets.
  EXPECT_THAT(received[0], MatchesRegex("EHLO ([A-Za-z0-9][-A-Za-z0-9.]*|\\[[0-9.]+\\]|\\[IPv6:[0-9a-fA-F:.]+\\])"));
  EXPECT_THAT(received[0], Not(HasSubstr("@")));
}

// A server that takes a large message slowly, a block at a time: the whole
// transfer lasts far longer than one step's time limit, and each block comes
// well within it.
TEST(SmtpMailerScriptTest, ALargeMessageOverASlowLinkIsSentWhileItMoves) {
  uint16_t port = 0;
  // A 64 KiB receive buffer keeps the server from taking the whole 4 MiB at once, so the mailer's
  // writes wait while the server sleeps.
  const int listener = loopbackListener(&port, 64 * 1024);
  ASSERT_GE(listener, 0);
  // Bytes of message data the server took, read after the join.
  std::atomic<size_t> messageBytes{0};
  std::thread server([&] {
    const int client = accept(listener, nullptr, nullptr);
    if (client < 0) return;
    const auto say = [&](const char* text) { send(client, text, std::strlen(text), MSG_NOSIGNAL); };
    say("220 slow\r\n");
    std::string pending;
    bool inMessage = false;
    char block[64 * 1024];
    for (;;) {
      // Commands are read one byte at a time, so none of the next command's bytes are taken early;
      // message data comes in blocks of up to 64 KiB.
      const ssize_t got = recv(client, block, inMessage ? sizeof block : 1, 0);
      if (got <= 0) break;
      pending.append(block, static_cast<size_t>(got));
      if (inMessage) {
        messageBytes += static_cast<size_t>(got);
        // pending holds only the last 8 bytes plus the new block, enough to find "\r\n.\r\n" even
        // when a read splits it.
        if (pending.size() >= 5 && pending.ends_with("\r\n.\r\n")) {
          inMessage = false;
          pending.clear();
          say("250 queued\r\n");
        } else {
          pending.erase(0, pending.size() > 8 ? pending.size() - 8 : 0);
          // 50 ms per block of at most 64 KiB: a body above 4 MiB needs at least 65 blocks, over 3
          // s of sleep in all, while each block waits far less than the 1 s step limit.
          std::this_thread::sleep_for(50ms);
        }
        continue;
      }
      if (!pending.ends_with("\n")) continue;
      // The first four bytes name the command, such as "EHLO", "MAIL", "DATA" or "QUIT".
      const std::string verb = pending.substr(0, 4);
      pending.clear();
      if (verb == "DATA") {
        inMessage = true;
        say("354 go\r\n");
      } else if (verb == "QUIT") {
        say("221 bye\r\n");
        break;
      } else {
        say("250 ok\r\n");
      }
    }
    close(client);
  });
  std::string body;
  const std::string line(99, 'x');
  while (body.size() < (4u << 20)) body += line + "\n";
  SmtpMailer mailer("127.0.0.1", std::to_string(port), "", "", mailerOptions(1s, ""));
  Diagnostics diagnostics;
  mailer.setDiagnosticSink(diagnostics.sink());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(mailer.send_mail("me@here", "", "you@there", "s", body), SmtpMailer::kSent) << diagnostics.text;
  // Over 2 s in all, though each step has 1 s: the limit holds per step while data keeps moving.
  EXPECT_GT(std::chrono::steady_clock::now() - start, 2s);
  server.join();
  close(listener);
  // More bytes than the body arrived, because each \n went out as \r\n and the header and the
  // closing dot came too.
  EXPECT_GT(messageBytes.load(), body.size());
}

TEST(SmtpMailerScriptTest, GivesUpOnAServerThatNeverAnswers) {
  // A listening socket that accepts the connection into its backlog and says
  // nothing: the greeting never comes.
  uint16_t port = 0;
  const int listener = loopbackListener(&port);
  ASSERT_GE(listener, 0);
  // With a 500 ms step limit, the missing greeting must end the attempt well within the 3 s check.
  SmtpMailer mailer("127.0.0.1", std::to_string(port), "", "", mailerOptions(500ms, ""));
  Diagnostics diagnostics;
  mailer.setDiagnosticSink(diagnostics.sink());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(mailer.send_mail("me@here", "", "you@there", "s", "body"), SmtpMailer::kConnectionFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_THAT(diagnostics.text, HasSubstr("did not answer in time"));
  close(listener);
}

TEST(SmtpMailerScriptTest, SendsNothingForABadServerPortOrHeader) {
  const struct {
    const char* server;
    const char* port;
    const char* to;
    const char* subject;
    int result;
  } cases[] = {
      // Not a host name at all: the resolver refuses it without asking DNS.
      {"no such host", "25", "you@there", "s", SmtpMailer::kConnectionFailed},
      {"127.0.0.1", "smtp", "you@there", "s", SmtpMailer::kConnectionFailed},
      {"127.0.0.1", "70000", "you@there", "s", SmtpMailer::kConnectionFailed},
      {"127.0.0.1", "25", "you@there\r\nRCPT To:<other@x>", "s", SmtpMailer::kCommandFailed},
      {"127.0.0.1", "25", "you@there", "s\nBcc: other@x", SmtpMailer::kCommandFailed},
  };
  // A line break in the recipients or the subject could add an RCPT command or a Bcc field; these
  // cases must give kCommandFailed.
  for (const auto& c : cases) {
    SmtpMailer mailer(c.server, c.port, "", "", mailerOptions(1s, ""));
    Diagnostics diagnostics;
    mailer.setDiagnosticSink(diagnostics.sink());
    EXPECT_EQ(mailer.send_mail("me@here", "", c.to, c.subject, "body"), c.result) << c.server << " " << c.port;
  }
}

}  // namespace
