// Messages between running instances of the program: each instance listens
// on a Unix-domain socket in the private temp folder, named after its
// instance name (which carries the run mode). A peer is answered only when it
// runs under the same user id and asks for the same instance name, so an
// instance of another user or of another run mode gets no answer.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/message_bus.h"

namespace platform {

// "<folder>/bv-<hash of the name>.sock": the instance name itself can be too
// long for a socket address.
std::string instanceSocketPath(const std::string& folder, const std::string& instanceName);

// Listens for the messages that other processes send to this instance. The
// handler runs on the listener's own thread and returns the answer that goes
// back to the sender. The owner stops the listener explicitly before it goes
// away; it is never a global.
class InstanceListener {
 public:
  using Handler = std::function<std::uint64_t(const WindowMessage&)>;

  InstanceListener() = default;
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;
  ~InstanceListener();

  // Binds the socket (mode 0600) and starts listening. Fails when another
  // process already listens under this name; a socket left behind by an
  // instance that died is replaced.
  bool start(const std::string& folder, const std::string& instanceName, Handler handler,
             std::string* error = nullptr);
  // Stops listening, waits for the listener's thread and removes the socket.
  void stop();
  bool isListening() const { return thread_.joinable(); }
  const std::string& socketPath() const { return socketPath_; }

 private:
  void run();
  void serve(int connection);

  std::string instanceName_;
  std::string socketPath_;
  Handler handler_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::thread thread_;
};

// What the instance that took a message answered, and which process it is.
struct InstanceReply {
  pid_t pid = 0;
  std::uint64_t answer = 0;
};

// Sends a message to the instance of that name and waits at most `timeout`
// for its answer. Nothing when no instance of this user and name answers.
std::optional<InstanceReply> sendToInstance(const std::string& folder, const std::string& instanceName,
                                            std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                                            std::chrono::milliseconds timeout);

}  // namespace platform
