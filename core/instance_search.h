// Finding the running instance of the program and talking to it. Each
// instance answers on the socket of its instance name (which carries the run
// mode) in the private temp folder; only processes of the same user and the
// same instance name are answered.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/instance_link.h"

inline constexpr std::chrono::milliseconds kAreYouMeTimeout{200};

// What the instance search asks the found instance: (1, 0) to quit, (0, 0)
// to show itself.
void setAreYouMeParams(std::uint64_t wParam, std::int64_t lParam);

// Each function with a folder has a form without, which uses the private
// temp folder of this user, where every run mode of the program listens.

// Sends UWM_ARE_YOU_ME with the are-you-me parameters to the instance of that
// name; the process id of the instance when it answered with the message's
// own number.
std::optional<pid_t> findRunningInstance(const std::string& folder, const std::string& instanceName);
std::optional<pid_t> findRunningInstance(const std::string& instanceName);
// The same, with patience: an instance that holds the lock of its name but
// doesn't listen yet is still starting (or between two runs of its window):
// it is asked again until it answers, ends, or `patience` is over. Once it
// has taken the request, its answer is waited for until the end of
// `patience`: an instance slow to read it on a busy machine still gets it,
// and gets it once. Nothing at once when no instance holds the lock.
std::optional<pid_t> findRunningInstance(const std::string& instanceName, std::chrono::milliseconds patience);

struct InstanceSearch {
  enum class Outcome {
    Answered,    // the instance took the message (pid)
    NoInstance,  // no process holds the lock of the name (any more)
    NoAnswer,    // one holds it but did not answer within the patience
  };
  Outcome outcome = Outcome::NoInstance;
  pid_t pid = 0;
};
// The patient search, telling why nothing was found.
InstanceSearch askRunningInstance(const std::string& folder, const std::string& instanceName,
                                  std::chrono::milliseconds patience);
InstanceSearch askRunningInstance(const std::string& instanceName, std::chrono::milliseconds patience);

// Posts a message to the running instance (UWM_SHUTDOWN, a progress message);
// true when it took it.
bool postToRunningInstance(const std::string& folder, const std::string& instanceName, std::uint32_t message,
                           std::uint64_t wParam, std::int64_t lParam);
bool postToRunningInstance(const std::string& instanceName, std::uint32_t message, std::uint64_t wParam,
                           std::int64_t lParam);

// Makes every message that this process posts to HWND_BROADCAST reach the
// running instance of that name as well (for a process without windows,
// such as the updater's checking instance).
void forwardBroadcastsToRunningInstance(const std::string& folder, const std::string& instanceName);
void forwardBroadcastsToRunningInstance(const std::string& instanceName);

// The answering side: posts what another process sends to this instance's
// main window and answers with the message's number once it was delivered.
class InstanceAnswerer {
 public:
  bool start(const std::string& folder, const std::string& instanceName, platform::WindowHandle mainWindow,
             std::string* error = nullptr);
  bool start(const std::string& instanceName, platform::WindowHandle mainWindow, std::string* error = nullptr);
  void stop() { listener_.stop(); }

 private:
  platform::InstanceListener listener_;
};
