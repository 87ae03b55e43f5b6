/*
 * Drives one SMTP client connection over a non-blocking socket. connect resolves the host and
 * tries each address in turn. sendAll and readReply move data in chunks, each under a deadline for
 * one step. startTls puts TLS on top by passing the socket's bytes through two memory BIOs. Every
 * wait goes through waitFor, which watches the stop token as well as the deadline, so a cancel or
 * a stalled server ends any step. Received bytes collect in received_ until readLine finds a line
 * end. close, also run by connect and by the destructor, frees the TLS objects and the socket and
 * resets the state of the connection.
 */
#include "wlib/smtp_connection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace {

// A reply longer than this is no SMTP reply; the connection is given up.
constexpr size_t kMaxReplyBytes = 64 * 1024;
// The size of each read buffer and of each piece that sendAll hands to the socket or to SSL_write.
constexpr size_t kChunk = 16 * 1024;
constexpr int kSendBufferBytes = 128 * 1024;
// How often, in milliseconds, a wait that can be stopped wakes to check the stop token.
constexpr long kStopCheckMs = 50;

std::string openSslErrorText() {
  std::string text;
  // ERR_get_error pops entries from OpenSSL's per-thread error queue; the loop joins every queued
  // entry and leaves the queue empty.
  while (unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  return text.empty() ? "TLS error" : text;
}

bool isIpAddress(const std::string& host) {
  unsigned char address[16];
  // inet_pton returns 1 only for a valid literal; 16 bytes hold either an IPv4 or an IPv6 address.
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// A reply line is "NNN text" (last line), "NNN-text" (more follow) or "NNN".
bool parseReplyLine(const std::string& line, int* code, bool* last) {
  // Example: "250-SIZE" gives code 250 with last false; "250 OK" and "250" give last true; "25x"
  // and "250x" are refused.
  if (line.size() < 3) return false;
  for (int i = 0; i < 3; ++i)
    if (line[i] < '0' || line[i] > '9') return false;
  if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return false;
  *code = std::stoi(line.substr(0, 3));
  *last = line.size() == 3 || line[3] == ' ';
  return true;
}

}  // namespace

std::string SmtpReply::text() const {
  std::string joined;
  for (const std::string& line : lines) {
    if (!joined.empty()) joined += "\r\n";
    joined += line;
  }
  return joined;
}

SmtpConnection::SmtpConnection(std::chrono::milliseconds stepTimeout, std::stop_token stop)
    : stepTimeout_(stepTimeout), stop_(std::move(stop)) {}

SmtpConnection::~SmtpConnection() { close(); }

bool SmtpConnection::waitFor(short events, Clock::time_point deadline, std::string* error) {
  for (;;) {
    if (stop_.stop_requested()) {
      *error = "cancelled";
      return false;
    }
    // The remaining time is worked out again each round, so an EINTR or a wake to check the stop
    // token never extends the deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      *error = "the server did not answer in time";
      return false;
    }
    // A wait that a stop can end looks at it this often.
    if (stop_.stop_possible() && left > kStopCheckMs) left = kStopCheckMs;
    pollfd descriptor{socket_, events, 0};
    const int ready = poll(&descriptor, 1, static_cast<int>(left));
    // A result of 0 means the slice ended with no event; the loop then checks the stop token and
    // the deadline again.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) {
      *error = "poll: " + platform::errnoText(errno);
      return false;
    }
  }
}

bool SmtpConnection::connect(const std::string& host, uint16_t port, std::string* error) {
  // Any previous socket and TLS state is dropped first, so the same object can connect again.
  close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is passed as a decimal string, so no service-name lookup is done.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* addresses = nullptr;
  const int resolved = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses);
  if (resolved != 0) {
    *error = "Could not resolve hostname " + host + " (" + gai_strerror(resolved) + ")";
    return false;
  }
  *error = "no address";
  for (addrinfo* address = addresses; address; address = address->ai_next) {
    socket_ = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
    if (socket_ < 0) {
      *error = "Could not create a TCP socket: " + platform::errnoText(errno);
      continue;
    }
    // A bounded send buffer: what the system still holds after the last
    // write of a message must reach the server within the time limit of the
    // reply, even over a slow link.
    setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
    // A connect that completes at once leaves the loop with socket_ still set, on the address that
    // worked.
    if (::connect(socket_, address->ai_addr, address->ai_addrlen) == 0) break;
    // EINPROGRESS means the connect goes on in the background. The socket becoming writable before
    // the step deadline ends it, and SO_ERROR then tells success from refusal.
    if (errno == EINPROGRESS && waitFor(POLLOUT, stepDeadline(), error)) {
      int failure = 0;
      socklen_t length = sizeof failure;
      getsockopt(socket_, SOL_SOCKET, SO_ERROR, &failure, &length);
      if (failure == 0) break;
      *error = "Connection refused by host " + host + ": " + platform::errnoText(failure);
    } else if (errno != EINPROGRESS) {
      *error = "Connection refused by host " + host + ": " + platform::errnoText(errno);
    }
    ::close(socket_);
    // -1 marks no socket; it is what makes connect return false once every address has failed.
    socket_ = -1;
  }
  // Runs after a break as well, since the connected socket does not need the address list.
  freeaddrinfo(addresses);
  return socket_ >= 0;
}

bool SmtpConnection::sendRaw(std::string_view data, Clock::time_point deadline, std::string* error) {
  while (!data.empty()) {
    if (!waitFor(POLLOUT, deadline, error)) return false;
    // With MSG_NOSIGNAL a peer that has closed gives an EPIPE error instead of a SIGPIPE that
    // would end the process.
    const ssize_t sent = ::send(socket_, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      *error = "send: " + platform::errnoText(errno);
      return false;
    }
    // send may take only part of the data; the rest goes in later rounds, still under the same
    // deadline.
    data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

long SmtpConnection::receiveRaw(char* buffer, size_t size, Clock::time_point deadline, std::string* error) {
  for (;;) {
    if (!waitFor(POLLIN, deadline, error)) return -1;
    const ssize_t got = ::recv(socket_, buffer, size, 0);
    // 0 is returned too: it means the peer closed its side, and each caller handles that.
    if (got >= 0) return got;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
    *error = "recv: " + platform::errnoText(errno);
    return -1;
  }
}

bool SmtpConnection::flushTlsOutput(Clock::time_point deadline, std::string* error) {
  char buffer[kChunk];
  int pending;
  // tlsOut_ holds what OpenSSL wrote for the peer; it is drained to the socket after every TLS
  // call.
  while ((pending = BIO_read(tlsOut_, buffer, sizeof buffer)) > 0)
    if (!sendRaw(std::string_view(buffer, static_cast<size_t>(pending)), deadline, error)) return false;
  return true;
}

template <typename Operation>
int SmtpConnection::driveTls(Operation operation, Clock::time_point deadline, std::string* error) {
  for (;;) {
    // Clearing the queue first leaves only this call's errors in it for tlsText.
    ERR_clear_error();
    const int result = operation();
    const int failure = result > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_, result);
    const std::string tlsText = failure == SSL_ERROR_NONE ? std::string() : openSslErrorText();
    // Output is flushed before the result is judged, so bytes OpenSSL produced, even on failure,
    // are sent to the server.
    if (!flushTlsOutput(deadline, error)) return -1;
    if (failure == SSL_ERROR_NONE) return result;
    // WANT_READ means OpenSSL needs more bytes from the peer; they are read from the socket into
    // tlsIn_ and the operation is tried again.
    if (failure == SSL_ERROR_WANT_READ && !peerEnded_) {
      char buffer[kChunk];
      const long got = receiveRaw(buffer, sizeof buffer, deadline, error);
      if (got < 0) return -1;
      if (got == 0) {
        peerEnded_ = true;
        // After end of stream the memory BIO reports 0 instead of asking for a retry, so OpenSSL
        // sees the stream's end; peerEnded_ keeps the loop from reading again.
        BIO_set_mem_eof_return(tlsIn_, 0);
      } else {
        BIO_write(tlsIn_, buffer, static_cast<int>(got));
      }
      continue;
    }
    if (failure == SSL_ERROR_ZERO_RETURN || peerEnded_) {
      *error = "the server closed the connection";
    } else {
      // A verify result other than X509_V_OK names the certificate's fault, which tells more than
      // the queued error text.
      const long verified = SSL_get_verify_result(ssl_);
      *error = verified != X509_V_OK ? std::string("certificate not accepted: ") +
                                           X509_verify_cert_error_string(verified)
                                     : tlsText;
    }
    return -1;
  }
}

bool SmtpConnection::startTls(const std::string& host, const std::string& caFile, std::string* error) {
  // Bytes that arrived before the handshake were not protected by TLS, so any such data ends the
  // attempt.
  if (!received_.empty()) {
    *error = "the server sent data before the TLS handshake";
    return false;
  }
  context_ = SSL_CTX_new(TLS_client_method());
  if (!context_) {
    *error = openSslErrorText();
    return false;
  }
  SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
  // TLS 1.2 is the lowest version accepted, and the server's certificate must verify against the
  // trusted certificates or the handshake fails.
  SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
  // An empty caFile means the system's default trust paths are used.
  const int trusted = caFile.empty() ? SSL_CTX_set_default_verify_paths(context_)
                                     : SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr);
  if (trusted != 1) {
    *error = "cannot load the trusted certificates: " + openSslErrorText();
    freeTls();
    return false;
  }
  ssl_ = SSL_new(context_);
  tlsIn_ = BIO_new(BIO_s_mem());
  tlsOut_ = BIO_new(BIO_s_mem());
  // The BIOs are freed and nulled here because they are not yet attached to ssl_; freeTls then
  // frees ssl_ and the context without touching them.
  if (!ssl_ || !tlsIn_ || !tlsOut_) {
    BIO_free(tlsIn_);
    BIO_free(tlsOut_);
    tlsIn_ = tlsOut_ = nullptr;
    *error = openSslErrorText();
    freeTls();
    return false;
  }
  // From here on ssl_ owns both BIOs, so freeTls releases them through SSL_free.
  SSL_set_bio(ssl_, tlsIn_, tlsOut_);
  bool named;
  // A literal IP address is matched against the certificate's IP entries. A name is matched
  // against its host names and is also sent as the server name indication.
  if (isIpAddress(host)) {
    named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str()) == 1;
  } else {
    named = SSL_set1_host(ssl_, host.c_str()) == 1 && SSL_set_tlsext_host_name(ssl_, host.c_str()) == 1;
  }
  if (!named) {
    *error = "cannot check the certificate against " + host;
    freeTls();
    return false;
  }
  SSL_set_connect_state(ssl_);
  // The handshake must return 1; any other result frees all TLS state and leaves ssl_ null.
  if (driveTls([this] { return SSL_do_handshake(ssl_); }, stepDeadline(), error) != 1) {
    freeTls();
    return false;
  }
  return true;
}

bool SmtpConnection::sendAll(std::string_view data, std::string* error) {
  // The time limit is for a step without progress, not for the whole text:
  // each chunk has the step time-out to go, so a large message over a slow
  // link goes through while a stalled server is still given up on.
  while (!data.empty()) {
    // Example: 40 000 bytes go as 16 384, 16 384 and 7 232, each piece with a fresh deadline.
    const size_t size = data.size() < kChunk ? data.size() : kChunk;
    const auto deadline = stepDeadline();
    if (!ssl_) {
      if (!sendRaw(data.substr(0, size), deadline, error)) return false;
      data.remove_prefix(size);
      continue;
    }
    const int written =
        driveTls([&] { return SSL_write(ssl_, data.data(), static_cast<int>(size)); }, deadline, error);
    if (written <= 0) return false;
    // Only the plaintext bytes that SSL_write reports as taken are dropped from data.
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::string SmtpConnection::clientName() const {
  char name[256] = {};
  // Passing one byte less than the buffer keeps a terminating zero in place, since gethostname
  // need not add one to a truncated name.
  if (gethostname(name, sizeof name - 1) == 0) {
    const std::string_view text(name);
    // Only letters, digits, '-' and '.', with no leading '-' or '.', pass as a domain; "my_host",
    // for example, falls back to the local address.
    const bool domain = !text.empty() && text.front() != '-' && text.front() != '.' &&
                        text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") ==
                            std::string_view::npos;
    if (domain) return std::string(text);
  }
  // No usable name: the address of this end of the connection.
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  char text[INET6_ADDRSTRLEN] = {};
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
    if (local.ss_family == AF_INET &&
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&local)->sin_addr, text, sizeof text))
      return std::string("[") + text + "]";
    if (local.ss_family == AF_INET6 &&
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&local)->sin6_addr, text, sizeof text))
      return std::string("[IPv6:") + text + "]";
  }
  return "localhost";
}

long SmtpConnection::receive(char* buffer, size_t size, Clock::time_point deadline, std::string* error) {
  // The same buffer interface serves both cases: plain reads come from the socket, and TLS reads
  // go through SSL_read and driveTls.
  if (!ssl_) return receiveRaw(buffer, size, deadline, error);
  return driveTls([&] { return SSL_read(ssl_, buffer, static_cast<int>(size)); }, deadline, error);
}

bool SmtpConnection::readLine(std::string* line, Clock::time_point deadline, std::string* error) {
  for (;;) {
    const size_t end = received_.find('\n');
    if (end != std::string::npos) {
      *line = received_.substr(0, end);
      // The CR is stripped, so "250 OK\r\n" gives "250 OK"; a bare LF also ends a line.
      if (!line->empty() && line->back() == '\r') line->pop_back();
      received_.erase(0, end + 1);
      return true;
    }
    // Checked before each further read, so a server that sends no line end is cut off once more
    // than 64 KiB are buffered.
    if (received_.size() > kMaxReplyBytes) {
      *error = "the server's reply is too long";
      return false;
    }
    char buffer[kChunk];
    const long got = receive(buffer, sizeof buffer, deadline, error);
    if (got < 0) return false;
    if (got == 0) {
      *error = "the server closed the connection";
      return false;
    }
    received_.append(buffer, static_cast<size_t>(got));
  }
}

bool SmtpConnection::readReply(SmtpReply* reply, std::string* error) {
  // One deadline covers the whole reply, however many lines it has.
  const auto deadline = stepDeadline();
  *reply = SmtpReply();
  size_t bytes = 0;
  for (;;) {
    std::string line;
    if (!readLine(&line, deadline, error)) return false;
    bytes += line.size();
    int code = 0;
    bool last = false;
    if (!parseReplyLine(line, &code, &last)) {
      *error = "not an SMTP reply: " + line;
      return false;
    }
    reply->lines.push_back(std::move(line));
    // Counts the bytes of all lines of the reply, without their line ends.
    if (bytes > kMaxReplyBytes) {
      *error = "the server's reply is too long";
      return false;
    }
    // The code of the last line is the code of the reply.
    if (last) {
      reply->code = code;
      return true;
    }
  }
}

// Called by close and on each failure path of startTls. Every pointer is nulled after it is freed,
// so a partial setup or a second call finds nothing left to free.
void SmtpConnection::freeTls() {
  if (ssl_) {
    SSL_free(ssl_);  // frees both memory buffers
  } else {
    BIO_free(tlsIn_);
    BIO_free(tlsOut_);
  }
  ssl_ = nullptr;
  tlsIn_ = tlsOut_ = nullptr;
  SSL_CTX_free(context_);
  context_ = nullptr;
}

bool SmtpConnection::close() {
  freeTls();
  received_.clear();
  // Reset so that a new connection reads again instead of taking the stream as ended.
  peerEnded_ = false;
  if (socket_ < 0) return true;
  // The result tells whether the system close succeeded; socket_ is cleared either way.
  const bool closed = ::close(socket_) == 0;
  socket_ = -1;
  return closed;
}
