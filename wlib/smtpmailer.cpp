/*
 * Sends one mail over SMTP on the caller's thread. send_mail checks the header fields and the
 * port, opens an SmtpConnection, reads the greeting and sends EHLO; when STARTTLS is offered it
 * upgrades to TLS and sends EHLO again. It then authenticates when a user is set, and walks
 * through MAIL FROM, one RCPT TO per address, DATA, the header and the dot-stuffed body, and QUIT.
 * Every command goes through send_command, which sends one line, reads one whole reply and
 * compares its code; diagnose reports each failure, and noteFailure keeps the first one in
 * failure_. The anonymous helpers build the Date, the Message-ID and the DATA text, and read the
 * EHLO keywords.
 */
#include "wlib/smtpmailer.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "wlib/base64.h"
#include "wlib/hmac_md5.h"
#include "wlib/quoted_printable.h"
#include "wlib/smtp_connection.h"

namespace {

constexpr const char* kMailerName = "Brisvane SMTP mailer";

// Used to refuse any address or subject that holds CR or LF before anything is sent.
bool holdsLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

std::string upperAscii(std::string text) {
  // The cast through unsigned char keeps std::toupper defined for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Splits on ';' and drops empty parts: "a@x;;b@y;" gives "a@x" and "b@y". The loop runs while
// start <= size so that the part after the last ';' is taken; the final pass sets start to size +
// 1 and ends it.
std::vector<std::string> splitAddresses(const std::string& to) {
  std::vector<std::string> addresses;
  size_t start = 0;
  while (start <= to.size()) {
    size_t end = to.find(';', start);
    if (end == std::string::npos) end = to.size();
    if (end > start) addresses.push_back(to.substr(start, end - start));
    start = end + 1;
  }
  return addresses;
}

// An empty text gives 25. "587" gives 587. "25x" fails because from_chars stops before the end.
// "0" and "70000" are refused by the range test, and a sign or a blank fails the parse itself.
bool parsePort(const std::string& text, uint16_t* port) {
  if (text.empty()) {
    *port = 25;
    return true;
  }
  unsigned value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

// "%a, %d %b %Y %H:%M:%S +0000" in UTC with English names whatever the
// locale: a mail header's date is not for the user's language.
std::string mailDate(std::time_t now) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  // gmtime_r fills the fields in UTC whatever the local zone, which matches the fixed "+0000".
  gmtime_r(&now, &utc);
  char text[64];
  // tm_wday (0 to 6) and tm_mon (0 to 11) index the name tables directly, and tm_year counts from
  // 1900.
  std::snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d +0000", kDays[utc.tm_wday], utc.tm_mday,
                kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

// Whether `text` may stand right of the "@" of a message id as it is: a
// dot-atom of letters, digits and the few signs mail domains use.
bool isMessageIdDomain(std::string_view text) {
  // "a.b-c" passes; "", ".a", "a." and "a..b" fail. Any sign outside letters, digits, '-', '.' and
  // '_' also fails.
  if (text.empty() || text.front() == '.' || text.back() == '.' || text.find("..") != std::string_view::npos)
    return false;
  return text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._") ==
         std::string_view::npos;
}

// A Message-ID as mail programs make one: the time, random bits and the
// sender's domain (else this client's name), so that no two mails share it.
std::string messageId(std::time_t now, const std::string& from, const std::string& clientName) {
  // rfind takes the last '@', so a quoted local part holding '@' does not move the split.
  const std::size_t at = from.rfind('@');
  std::string domain = at == std::string::npos ? std::string() : from.substr(at + 1);
  // The client name is used as it stands and is not checked by isMessageIdDomain.
  if (!isMessageIdDomain(domain)) domain = clientName.empty() ? "localhost" : clientName;
  unsigned char random[12] = {};
  // RAND_bytes returns 1 only on success; any other result falls back to the clock.
  if (RAND_bytes(random, sizeof random) != 1) {
    // Without the generator the clock's nanoseconds still tell mails apart.
    timespec clock{};
    clock_gettime(CLOCK_REALTIME, &clock);
    // Only sizeof tv_nsec bytes are overwritten; the rest of the 12 stay zero.
    std::memcpy(random, &clock.tv_nsec, sizeof clock.tv_nsec);
  }
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  // Fourteen digits of year, month, day, hour, minute and second, then a dot before the random
  // part.
  std::snprintf(text, sizeof text, "<%04d%02d%02d%02d%02d%02d.", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  std::string id = text;
  static const char kDigits[] = "0123456789abcdef";
  // Each of the 12 bytes becomes two lowercase hex digits, so 24 digits in all: byte 0xA5 gives
  // "a5".
  for (unsigned char byte : random) {
    id += kDigits[byte >> 4];
    id += kDigits[byte & 15];
  }
  return id + "@" + domain + ">";
}

// The body as DATA text: every line (ended by CR LF, LF or CR) sent with
// CR LF, a leading "." doubled, and the end marker "." after the last line.
std::string dataText(const std::string& body) {
  std::string text;
  // The extra room covers the CRs added to bare LFs and the doubled dots, so most bodies need no
  // reallocation.
  text.reserve(body.size() + body.size() / 32 + 8);
  bool lineStart = true;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\r' || c == '\n') {
      // CR LF counts as one line end; a lone CR or LF counts as one each. So "x\n.y" becomes
      // "x\r\n..y\r\n.\r\n".
      if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
      text += "\r\n";
      lineStart = true;
      continue;
    }
    if (lineStart && c == '.') text += '.';
    text += c;
    lineStart = false;
  }
  // A body that does not end with a line break gets one here, so the end marker stands on a line
  // of its own. An empty body gives only ".\r\n".
  if (!lineStart) text += "\r\n";
  text += ".\r\n";
  return text;
}

// A server's reply or an error as one line: its line ends become " / ".
std::string oneLine(const std::string& text) {
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      // No separator is added for a break at the very end: "250 a\r\n" gives "250 a", and "a\r\nb"
      // gives "a / b".
      if (i + 1 < text.size()) line += " / ";
      continue;
    }
    line += text[i];
  }
  return line;
}

// Strips the trailing CR LF so that the diagnostics show a command without its line end.
std::string withoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// The mechanisms of the EHLO reply: the line "AUTH ..." or else the older
// "AUTH=...", upper-cased and framed by one blank on each side.
std::string offeredMechanisms(const SmtpReply& reply, bool* offersTls) {
  std::string current, legacy;
  *offersTls = false;
  // Starts at 1 because the first EHLO line carries the server's name, not a keyword. substr(4)
  // skips "250-" or "250 ".
  for (size_t i = 1; i < reply.lines.size(); ++i) {
    const std::string keyword = upperAscii(reply.lines[i].size() > 4 ? reply.lines[i].substr(4) : "");
    if (keyword == "STARTTLS") *offersTls = true;
    // Only the first AUTH line of each kind is kept. "250-AUTH PLAIN LOGIN" gives "PLAIN LOGIN".
    if (current.empty() && keyword.rfind("AUTH ", 0) == 0) current = keyword.substr(5);
    if (legacy.empty() && keyword.rfind("AUTH=", 0) == 0) legacy = keyword.substr(5);
  }
  // The framing blanks let offers() match whole names only. With no AUTH line the result is two
  // blanks and offers nothing.
  return " " + (current.empty() ? legacy : current) + " ";
}

// `name` must be upper case, since offeredMechanisms upper-cased the list.
bool offers(const std::string& mechanisms, const char* name) {
  return mechanisms.find(std::string(" ") + name + " ") != std::string::npos;
}

}  // namespace

SmtpMailer::SmtpMailer(std::string server, std::string port, std::string user, std::string password,
                       SmtpMailerOptions options)
    : server_(std::move(server)),
      port_(std::move(port)),
      user_(std::move(user)),
      password_(std::move(password)),
      options_(std::move(options)) {}

// Overwrites the password's bytes before the string frees them.
SmtpMailer::~SmtpMailer() { OPENSSL_cleanse(password_.data(), password_.size()); }

void SmtpMailer::noteFailure(const std::string& reason) {
  // Only the first reason is kept, because later steps usually fail as a result of it.
  if (failure_.empty()) failure_ = oneLine(reason);
}

void SmtpMailer::diagnose(const std::string& text) const {
  if (diagnostics_) {
    diagnostics_(text);
  } else {
    std::fputs(text.c_str(), stderr);
  }
}

bool SmtpMailer::send_command(SmtpConnection& connection, const std::string& line, int expectedCode,
                              SmtpReply* answer, Secret secret) {
  // A credentials line is hidden both from the diagnostics and from the failure reason.
  const std::string shown = secret == Secret::kCredentials ? "(credentials not shown)" : withoutLineEnd(line);
  std::string error;
  if (!connection.sendAll(line, &error)) {
    diagnose("Could not send command string " + shown + " to server: " + error + "\n");
    noteFailure("could not send " + shown + ": " + error);
    return false;
  }
  SmtpReply reply;
  if (!connection.readReply(&reply, &error)) {
    diagnose("command: -->" + shown + "<--\nno response: " + error + "\n");
    noteFailure("no answer to " + shown + ": " + error);
    return false;
  }
  // The reply is handed back even when its code is not the expected one.
  if (answer) *answer = reply;
  if (reply.code != expectedCode) {
    diagnose("command: -->" + shown + "<--\nresponse: -->" + reply.text() + "<--\n");
    noteFailure("the server answered " + shown + " with " + reply.text());
    return false;
  }
  return true;
}

// Runs again after STARTTLS, and the second reply replaces both the mechanisms and the STARTTLS
// flag. RFC 3207 has the client discard what it learned before TLS.
bool SmtpMailer::hello(SmtpConnection& connection, std::string* offeredAuth, bool* offersTls) {
  SmtpReply reply;
  // EHLO names this client (a host name or an address literal), never the
  // sender: servers that check its form refuse an '@'.
  if (!send_command(connection, "EHLO " + connection.clientName() + "\r\n", 250, &reply)) return false;
  *offeredAuth = offeredMechanisms(reply, offersTls);
  return true;
}

int SmtpMailer::send_mail(const std::string& from, const std::string& replyTo, const std::string& to,
                          const std::string& subject, const std::string& body, const std::string& /*unused*/) {
  // Cleared first so that failureReason speaks only of this call.
  failure_.clear();
  // A line break in an address or a header would let the text speak SMTP
  // or add headers of its own.
  for (const std::string* field : {&from, &replyTo, &to, &subject}) {
    if (holdsLineBreak(*field)) {
      diagnose("an address or the subject holds a line break; nothing sent\n");
      noteFailure("an address or the subject holds a line break");
      return kCommandFailed;
    }
  }
  // When every part of `to` is empty, no RCPT TO is sent.
  const std::vector<std::string> recipients = splitAddresses(to);
  uint16_t port = 0;
  if (!parsePort(port_, &port)) {
    diagnose("'" + port_ + "' is not a port number\n");
    noteFailure("'" + port_ + "' is not a port number");
    // A bad port is reported as a connection failure before any network step.
    return kConnectionFailed;
  }

  SmtpConnection connection(options_.stepTimeout, options_.stop);
  std::string error;
  if (!connection.connect(server_, port, &error)) {
    diagnose(error + "\nconnect_to_server('" + server_ + "') failed\n");
    noteFailure(error);
    return kConnectionFailed;
  }
  SmtpReply greeting;
  // The server speaks first, so its greeting is read before EHLO.
  if (!connection.readReply(&greeting, &error)) {
    diagnose("no greeting: " + error + "\nconnect_to_server('" + server_ + "') failed\n");
    noteFailure("no greeting from " + server_ + ": " + error);
    return kConnectionFailed;
  }

  std::string offeredAuth;
  bool offersTls = false;
  if (!hello(connection, &offeredAuth, &offersTls)) {
    diagnose("'EHLO:' command failed\n");
    return kCommandFailed;
  }
  // When STARTTLS is offered, a failed handshake ends with kConnectionFailed rather than going on
  // in clear.
  if (offersTls) {
    if (!send_command(connection, "STARTTLS\r\n", 220)) {
      diagnose("'STARTTLS' command failed\n");
      return kCommandFailed;
    }
    if (!connection.startTls(server_, options_.trustedCertificates, &error)) {
      diagnose("TLS with " + server_ + " failed: " + error + "\n");
      noteFailure("TLS with " + server_ + " failed: " + error);
      return kConnectionFailed;
    }
    if (!hello(connection, &offeredAuth, &offersTls)) {
      diagnose("'EHLO:' command failed\n");
      return kCommandFailed;
    }
  } else {
    diagnose("the server offers no STARTTLS: the connection is not encrypted\n");
  }
  diagnose("AUTH: -->" + offeredAuth + "<--\n");

  // A failed authentication is only noted; the server decides at MAIL FROM
  // whether it takes mail without one.
  if (!user_.empty()) authenticate(connection, offeredAuth);

  // Each later step runs only while every earlier one was accepted, so the first refusal stops the
  // dialogue.
  bool accepted = send_command(connection, "MAIL From:<" + from + ">\r\n", 250);
  if (!accepted) diagnose("'MAIL From:' command failed\n");
  for (size_t i = 0; accepted && i < recipients.size(); ++i) {
    accepted = send_command(connection, "RCPT To:<" + recipients[i] + ">\r\n", 250);
    if (!accepted) diagnose("'RCPT To:' command failed\n");
  }
  if (accepted) {
    accepted = send_command(connection, "DATA\r\n", 354);
    if (!accepted) diagnose("'DATA' command failed\n");
  }
  if (accepted) {
    // The arguments go in send_mail_message's order (to, subject, replyTo), which differs from
    // send_mail's.
    accepted = send_mail_message(connection, from, to, subject, replyTo, body);
    if (!accepted) diagnose("send_mail_message() failed\n");
  }
  if (!accepted) return kCommandFailed;

  // The message is accepted: whatever QUIT and close say, the mail is sent.
  if (!send_command(connection, "QUIT\r\n", 221)) diagnose("'QUIT' command failed\n");
  if (!connection.close()) diagnose("Could not close socket.\n");
  // QUIT's failure may have noted a reason through send_command, so it is cleared again because
  // the mail was sent.
  failure_.clear();
  return kSent;
}

void SmtpMailer::authenticate(SmtpConnection& connection, const std::string& offeredAuth) {
  // CRAM-MD5 comes first, and its outcome ends authenticate: when it fails, no other mechanism is
  // tried.
  if (offers(offeredAuth, "CRAM-MD5")) {
    diagnose(authenticateCramMd5(connection) ? "'AUTH CRAM-MD5' command worked\n"
                                             : "'AUTH CRAM-MD5' command failed\n");
    return;
  }
  const bool plain = offers(offeredAuth, "PLAIN");
  const bool login = offers(offeredAuth, "LOGIN");
  // When either is offered but the connection is plain, neither is tried.
  if ((plain || login) && !connection.encrypted()) {
    diagnose("AUTH PLAIN and AUTH LOGIN are not used on an unencrypted connection\n");
    return;
  }
  // PLAIN is preferred over LOGIN when both are offered.
  if (plain) {
    if (authenticatePlain(connection)) diagnose("'AUTH PLAIN' command worked\n");
  } else if (login) {
    if (authenticateLogin(connection)) diagnose("'AUTH LOGIN' command worked\n");
  }
}

bool SmtpMailer::authenticateCramMd5(SmtpConnection& connection) {
  SmtpReply reply;
  if (!send_command(connection, "AUTH CRAM-MD5\r\n", 334, &reply)) return false;
  // The Base64 challenge follows "334 " on the reply's last line.
  const std::string& line = reply.lines.back();
  diagnose("response to AUTH: -->" + line + "<--\n");
  std::string challenge;
  // A line of four characters or fewer decodes the empty text.
  if (!Base64Codec().Decode(line.size() > 4 ? line.substr(4) : "", &challenge)) {
    // Cancels the exchange so that the dialogue stays in step.
    send_command(connection, "*\r\n", 501);
    return false;
  }
  // Anything after the first '>' is dropped before hashing.
  const size_t close = challenge.find('>');
  if (close != std::string::npos) challenge.resize(close + 1);
  // The response is the user name, a blank and the hex digits of the HMAC-MD5 of the challenge
  // keyed by the password, all Base64-encoded.
  const Md5Hash digest = HmacMd5(challenge, password_);
  const std::string response = user_ + " " + hexDigits(digest.data(), digest.size());
  return send_command(connection, Base64Codec().Encode(response) + "\r\n", 235, nullptr, Secret::kCredentials);
}

bool SmtpMailer::authenticatePlain(SmtpConnection& connection) {
  if (!send_command(connection, "AUTH PLAIN\r\n", 334)) {
    diagnose("'AUTH PLAIN' command failed\n");
    return false;
  }
  std::string credentials;
  // The RFC 4616 form: an empty authorization identity, NUL, user, NUL, password.
  credentials += '\0';
  credentials += user_;
  credentials += '\0';
  credentials += password_;
  std::string line = Base64Codec().Encode(credentials) + "\r\n";
  const bool worked = send_command(connection, line, 235, nullptr, Secret::kCredentials);
  // Both buffers hold the password, so both are wiped once the reply is in, whatever it says.
  OPENSSL_cleanse(credentials.data(), credentials.size());
  OPENSSL_cleanse(line.data(), line.size());
  if (!worked) diagnose("'AUTH' command failed\n");
  return worked;
}

bool SmtpMailer::authenticateLogin(SmtpConnection& connection) {
  if (!send_command(connection, "AUTH LOGIN\r\n", 334)) {
    diagnose("'AUTH LOGIN' command failed\n");
    return false;
  }
  // The user name is hidden from the diagnostics like the password.
  if (!send_command(connection, Base64Codec().Encode(user_) + "\r\n", 334, nullptr, Secret::kCredentials)) {
    diagnose("'user' command failed\n");
    return false;
  }
  std::string line = Base64Codec().Encode(password_) + "\r\n";
  const bool worked = send_command(connection, line, 235, nullptr, Secret::kCredentials);
  OPENSSL_cleanse(line.data(), line.size());
  if (!worked) diagnose("'user' command failed\n");
  return worked;
}

bool SmtpMailer::send_mail_message(SmtpConnection& connection, const std::string& from, const std::string& to,
                                   const std::string& subject, const std::string& replyTo,
                                   const std::string& body) {
  // A body with lines too long for SMTP or bytes beyond ASCII (file names
  // in a sync log) travels quoted-printable, so it arrives unchanged.
  const bool encoded = needsQuotedPrintable(body);
  // The same time stamp serves both Date and Message-ID.
  const std::time_t now = std::time(nullptr);
  // The blank line at the end divides the header from the body. The MIME lines appear only for a
  // quoted-printable body.
  const std::string header = "Date: " + mailDate(now) + "\r\nMessage-ID: " + messageId(now, from, connection.clientName()) +
                             "\r\nFrom: " + from + "\r\nTo: " + to +
                             "\r\nSubject: " + subject + "\r\nX-Mailer: " + kMailerName +
                             "\r\nReply-To: " + replyTo +
                             (encoded ? "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8"
                                        "\r\nContent-Transfer-Encoding: quoted-printable"
                                      : "") +
                             "\r\n\r\n";
  std::string error;
  if (!connection.sendAll(header, &error)) {
    diagnose("Could not send message header: " + error + "\n");
    noteFailure("could not send the message: " + error);
    return false;
  }
  // Dot-stuffing runs after the quoted-printable encoding, so the encoded lines are the ones
  // escaped.
  if (!connection.sendAll(dataText(encoded ? encodeQuotedPrintable(body) : body), &error)) {
    diagnose("Could not send the message " + error + "\n");
    noteFailure("could not send the message: " + error);
    return false;
  }
  SmtpReply reply;
  if (!connection.readReply(&reply, &error)) {
    diagnose("no response to the message: " + error + "\n");
    noteFailure("no answer to the message: " + error);
    return false;
  }
  // The reply to the end marker is what decides whether the server took the message.
  if (reply.code != 250) {
    diagnose("the server refused the message: -->" + reply.text() + "<--\n");
    noteFailure("the server refused the message: " + reply.text());
    return false;
  }
  return true;
}
