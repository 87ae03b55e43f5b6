#include "platform/instance_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Request: magic, version, flags (reserved), name length, message, wParam,
// lParam, then the instance name. Answer: magic and the 64-bit answer.
// All numbers little-endian.
constexpr char kRequestMagic[4] = {'B', 'V', 'I', 'M'};
constexpr char kAnswerMagic[4] = {'B', 'V', 'I', 'A'};
constexpr std::uint8_t kVersion = 1;
constexpr size_t kRequestHeaderSize = 4 + 1 + 1 + 2 + 4 + 8 + 8;
constexpr size_t kAnswerSize = 4 + 8;
constexpr size_t kLongestName = 4096;
// How long the listener waits for a connected peer to send its request.
constexpr std::chrono::milliseconds kPeerTimeout{1000};

void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

void putLittle(std::vector<unsigned char>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

std::uint64_t getLittle(const unsigned char* in, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  return value;
}

int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, msUntil(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

// Moves `size` bytes from or to the peer within the deadline.
bool transfer(int fd, unsigned char* data, size_t size, bool reading, Clock::time_point deadline) {
  while (size > 0) {
    if (!waitFor(fd, reading ? POLLIN : POLLOUT, deadline)) return false;
    const ssize_t n = reading ? ::recv(fd, data, size, 0) : ::send(fd, data, size, MSG_NOSIGNAL);
    if (n == 0 && reading) return false;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool readFully(int fd, unsigned char* data, size_t size, Clock::time_point deadline) {
  return transfer(fd, data, size, true, deadline);
}

bool writeFully(int fd, const unsigned char* data, size_t size, Clock::time_point deadline) {
  return transfer(fd, const_cast<unsigned char*>(data), size, false, deadline);
}

// The process at the other end, when it runs under our own user id.
std::optional<pid_t> sameUserPeer(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
  if (peer.uid != ::geteuid()) return std::nullopt;
  return peer.pid;
}

// A socket's address. A path longer than an address holds (a folder deep
// in a long home folder) is named through the open folder that holds it,
// "/proc/self/fd/<n>/<name>", which leads to the same place in a few bytes.
class SocketAddress {
 public:
  explicit SocketAddress(const std::string& path) {
    std::memset(&address_, 0, sizeof address_);
    address_.sun_family = AF_UNIX;
    std::string name = path;
    if (path.size() >= sizeof address_.sun_path) {
      const size_t slash = path.rfind('/');
      if (slash == std::string::npos || slash == 0) return;
      folder_ = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folder_ < 0) return;
      name = "/proc/self/fd/" + std::to_string(folder_) + path.substr(slash);
      if (name.size() >= sizeof address_.sun_path) return;
    }
    std::memcpy(address_.sun_path, name.c_str(), name.size() + 1);
    usable_ = true;
  }
  ~SocketAddress() {
    if (folder_ >= 0) ::close(folder_);
  }
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;

  bool usable() const { return usable_; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  static constexpr socklen_t size() { return sizeof(sockaddr_un); }

 private:
  sockaddr_un address_;
  int folder_ = -1;
  bool usable_ = false;
};

// A connected, non-blocking stream socket; -1 when nobody listens there.
int connectTo(const std::string& path) {
  const SocketAddress address(path);
  if (!address.usable()) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, address.get(), address.size()) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string instanceSocketPath(const std::string& folder, const std::string& instanceName) {
  char name[40];
  std::snprintf(name, sizeof name, "/bv-%016llx.sock", static_cast<unsigned long long>(stableNameHash(instanceName)));
  return folder + name;
}

InstanceListener::~InstanceListener() { stop(); }

bool InstanceListener::start(const std::string& folder, const std::string& instanceName, Handler handler,
                             std::string* error) {
  if (isListening()) {
    setError(error, "already listening");
    return false;
  }
  const std::string path = instanceSocketPath(folder, instanceName);
  // A socket nobody answers on is left over from an instance that died.
  if (const int probe = connectTo(path); probe >= 0) {
    ::close(probe);
    setError(error, "another instance listens on " + path);
    return false;
  }
  ::unlink(path.c_str());

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    setError(error, "socket: " + errnoText(errno));
    return false;
  }
  // The socket is made listening under a name of its own and only then
  // linked to the name others look for: a second instance starting at the
  // same moment either reaches this one or finds no socket, never a bound
  // socket that still refuses and looks left over. The folder is private
  // already; the socket's own mode narrows it too (umask is process-wide
  // and so not changed here).
  const std::string staging = path + "." + std::to_string(::getpid());
  const SocketAddress stagingAddress(staging);
  if (!stagingAddress.usable()) {
    setError(error, "socket path unusable: " + staging);
    ::close(fd);
    return false;
  }
  ::unlink(staging.c_str());
  if (::bind(fd, stagingAddress.get(), stagingAddress.size()) != 0 ||
      ::chmod(staging.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
    setError(error, staging + ": " + errnoText(errno));
    ::close(fd);
    ::unlink(staging.c_str());
    return false;
  }
  if (::link(staging.c_str(), path.c_str()) != 0) {
    const int failure = errno;
    ::close(fd);
    ::unlink(staging.c_str());
    setError(error, failure == EEXIST ? "another instance listens on " + path : path + ": " + errnoText(failure));
    return false;
  }
  ::unlink(staging.c_str());
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    setError(error, "eventfd: " + errnoText(errno));
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  instanceName_ = instanceName;
  socketPath_ = path;
  handler_ = std::move(handler);
  listenFd_ = fd;
  wakeFd_ = wake;
  thread_ = std::thread([this] { run(); });
  return true;
}

void InstanceListener::stop() {
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
  thread_.join();
  // The name goes before the socket closes, so that it never names a socket
  // that refuses: one that refuses is taken for left over and replaced.
  ::unlink(socketPath_.c_str());
  ::close(listenFd_);
  ::close(wakeFd_);
  listenFd_ = wakeFd_ = -1;
}

void InstanceListener::run() {
  for (;;) {
    std::array<pollfd, 2> fds{{{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) continue;
    serve(connection);
    ::close(connection);
  }
}

void InstanceListener::serve(int connection) {
  if (!sameUserPeer(connection)) return;
  const auto deadline = Clock::now() + kPeerTimeout;
  unsigned char header[kRequestHeaderSize];
  if (!readFully(connection, header, sizeof header, deadline)) return;
  if (std::memcmp(header, kRequestMagic, 4) != 0 || header[4] != kVersion) return;
  const size_t nameLength = getLittle(header + 6, 2);
  if (nameLength > kLongestName) return;
  std::string name(nameLength, '\0');
  if (!readFully(connection, reinterpret_cast<unsigned char*>(name.data()), nameLength, deadline)) return;
  if (name != instanceName_) return;  // another run mode: no answer

  WindowMessage message;
  message.message = static_cast<std::uint32_t>(getLittle(header + 8, 4));
  message.wParam = getLittle(header + 12, 8);
  message.lParam = static_cast<std::int64_t>(getLittle(header + 20, 8));
  const std::uint64_t answer = handler_ ? handler_(message) : 0;

  std::vector<unsigned char> reply(kAnswerMagic, kAnswerMagic + 4);
  putLittle(reply, answer, 8);
  writeFully(connection, reply.data(), reply.size(), deadline);
}

std::optional<InstanceReply> sendToInstance(const std::string& folder, const std::string& instanceName,
                                            std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                                            std::chrono::milliseconds timeout) {
  if (instanceName.size() > kLongestName) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  const int fd = connectTo(instanceSocketPath(folder, instanceName));
  if (fd < 0) return std::nullopt;
  std::optional<InstanceReply> result;
  if (const auto pid = sameUserPeer(fd)) {
    std::vector<unsigned char> request(kRequestMagic, kRequestMagic + 4);
    request.push_back(kVersion);
    request.push_back(0);
    putLittle(request, instanceName.size(), 2);
    putLittle(request, message, 4);
    putLittle(request, wParam, 8);
    putLittle(request, static_cast<std::uint64_t>(lParam), 8);
    request.insert(request.end(), instanceName.begin(), instanceName.end());
    unsigned char answer[kAnswerSize];
    if (writeFully(fd, request.data(), request.size(), deadline) && readFully(fd, answer, sizeof answer, deadline) &&
        std::memcmp(answer, kAnswerMagic, 4) == 0)
      result = InstanceReply{*pid, getLittle(answer + 4, 8)};
  }
  ::close(fd);
  return result;
}

}  // namespace platform
