// SmtpConnection: one TCP connection to a mail server for the SMTP mailer,
// optionally switched to TLS by STARTTLS. It reads whole replies (every line
// of a multi-line reply, however the server splits them into packets) and
// bounds every step (connecting, each chunk of a send, each reply, the TLS
// handshake) by a time-out, so a silent server can never block the caller for ever.
//
// TLS runs over memory buffers that this class moves to and from the socket
// itself, so it sends with MSG_NOSIGNAL (a closed peer gives an error, not
// SIGPIPE) and waits with poll() under the same time-outs as plain text.
#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

struct SmtpReply {
  int code = 0;                    // the three digits of the last line
  std::vector<std::string> lines;  // without CR LF
  std::string text() const;        // the lines joined by CR LF
};

class SmtpConnection {
 public:
  using Clock = std::chrono::steady_clock;

  // A stop requested through `stop` ends the step at hand at once (with
  // the error "cancelled").
  explicit SmtpConnection(std::chrono::milliseconds stepTimeout, std::stop_token stop = {});
  ~SmtpConnection();
  SmtpConnection(const SmtpConnection&) = delete;
  SmtpConnection& operator=(const SmtpConnection&) = delete;

  // Resolves the host (IPv4 and IPv6) and connects to the first address
  // that answers. `error` says why not.
  bool connect(const std::string& host, uint16_t port, std::string* error);

  // Runs the TLS handshake on the open connection and checks the server's
  // certificate against the system's trusted authorities (or `caFile` when
  // not empty) and against `host`. Refused when the server already sent
  // data the handshake would have to skip (text injected before TLS).
  bool startTls(const std::string& host, const std::string& caFile, std::string* error);
  bool encrypted() const { return ssl_ != nullptr; }

  // Sends the whole text; it fails when a step makes no progress within the
  // step time-out, however long the whole text takes.
  bool sendAll(std::string_view data, std::string* error);
  // The name this client gives in EHLO: the host name, else the address
  // literal of this end of the connection.
  std::string clientName() const;
  bool readReply(SmtpReply* reply, std::string* error);

  // Closes the socket; false when close() reports an error.
  bool close();

 private:
  Clock::time_point stepDeadline() const { return Clock::now() + stepTimeout_; }
  bool waitFor(short events, Clock::time_point deadline, std::string* error);
  bool sendRaw(std::string_view data, Clock::time_point deadline, std::string* error);
  // Bytes received, 0 at the peer's end of stream, -1 on error or time-out.
  long receiveRaw(char* buffer, size_t size, Clock::time_point deadline, std::string* error);
  long receive(char* buffer, size_t size, Clock::time_point deadline, std::string* error);
  bool readLine(std::string* line, Clock::time_point deadline, std::string* error);
  // Runs one TLS operation to its end, moving data between the TLS buffers
  // and the socket as it asks. The operation's result, or -1.
  template <typename Operation>
  int driveTls(Operation operation, Clock::time_point deadline, std::string* error);
  bool flushTlsOutput(Clock::time_point deadline, std::string* error);
  void freeTls();

  std::chrono::milliseconds stepTimeout_;
  std::stop_token stop_;
  int socket_ = -1;
  std::string received_;  // bytes received and not yet taken as lines
  struct ssl_ctx_st* context_ = nullptr;
  struct ssl_st* ssl_ = nullptr;
  struct bio_st* tlsIn_ = nullptr;   // owned by ssl_
  struct bio_st* tlsOut_ = nullptr;  // owned by ssl_
  bool peerEnded_ = false;
};
