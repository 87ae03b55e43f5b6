/*
 * Finds and messages the running instance through platform::sendToInstance, addressed by a folder
 * and an instance name. The forms without a folder first look up the private temp folder and do
 * nothing when it comes back empty. The are-you-me parameters are process-wide atomics, set by
 * setAreYouMeParams and read by every search. askRunningInstance pairs a named-mutex probe with
 * the request, which tells a missing instance apart from a silent one. InstanceAnswerer is the
 * receiving side: it reposts each received message to the main window.
 */
#include "core/instance_search.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/registered_messages.h"
#include "platform/files.h"
#include "platform/named_mutex.h"

namespace {

// Both are zero until setAreYouMeParams is called.
std::atomic<std::uint64_t> areYouMeWParam{0};
std::atomic<std::int64_t> areYouMeLParam{0};

}  // namespace

void setAreYouMeParams(std::uint64_t wParam, std::int64_t lParam) {
  areYouMeWParam = wParam;
  areYouMeLParam = lParam;
}

std::optional<pid_t> findRunningInstance(const std::string& folder, const std::string& instanceName) {
  const auto reply =
      platform::sendToInstance(folder, instanceName, UWM_ARE_YOU_ME, areYouMeWParam, areYouMeLParam, kAreYouMeTimeout);
  // A reply counts only when it echoes the message's own number; no reply or any other number
  // gives nothing.
  if (!reply || reply->answer != UWM_ARE_YOU_ME) return std::nullopt;
  return reply->pid;
}

bool postToRunningInstance(const std::string& folder, const std::string& instanceName, std::uint32_t message,
                           std::uint64_t wParam, std::int64_t lParam) {
  const auto reply = platform::sendToInstance(folder, instanceName, message, wParam, lParam, kAreYouMeTimeout);
  return reply && reply->answer == message;
}

void forwardBroadcastsToRunningInstance(const std::string& folder, const std::string& instanceName) {
  // Folder and name are captured by value because the forwarder outlives this call. The reply is
  // ignored, so a missing instance only costs the time-out on each broadcast.
  platform::installBroadcastForwarder([folder, instanceName](platform::WindowMessage&& message) {
    platform::sendToInstance(folder, instanceName, message.message, message.wParam, message.lParam, kAreYouMeTimeout);
  });
}

bool InstanceAnswerer::start(const std::string& folder, const std::string& instanceName,
                             platform::WindowHandle mainWindow, std::string* error) {
  return listener_.start(
      folder, instanceName,
      [mainWindow](const platform::WindowMessage& received) -> std::uint64_t {
        // A copy is made so that the target window can be replaced while the sender's fields are
        // kept.
        platform::WindowMessage message = received;
        message.window = mainWindow;
        return platform::postMessage(std::move(message)) ? received.message : 0;
      },
      error);
}

std::optional<pid_t> findRunningInstance(const std::string& instanceName) {
  const std::string folder = platform::privateTempDir();
  if (folder.empty()) return std::nullopt;
  return findRunningInstance(folder, instanceName);
}

InstanceSearch askRunningInstance(const std::string& folder, const std::string& instanceName,
                                  std::chrono::milliseconds patience) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + patience;
  for (;;) {
    platform::NamedMutex probe;
    const platform::NamedMutex::Outcome lock = probe.create(instanceName, folder);
    // Creating the lock means no process held it, so the result is NoInstance at once.
    if (lock == platform::NamedMutex::Outcome::Created) return {};
    // The probe's lock is given up before asking, so this search never keeps the name locked.
    probe.release();
    // One request, whose answer may take all the time that is left: asked
    // again after a time-out, a slow instance would get the message twice.
    const auto left = std::max(kAreYouMeTimeout, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     deadline - Clock::now()));
    const auto reply = platform::sendToInstance(folder, instanceName, UWM_ARE_YOU_ME, areYouMeWParam,
                                                areYouMeLParam, left);
    if (reply && reply->answer == UWM_ARE_YOU_ME) return {InstanceSearch::Outcome::Answered, reply->pid};
    // Any outcome other than Created or AlreadyExists is treated as no instance, without a retry.
    if (lock != platform::NamedMutex::Outcome::AlreadyExists) return {};
    // The deadline is checked only after a request, so at least one request is always sent.
    if (Clock::now() >= deadline) return {InstanceSearch::Outcome::NoAnswer, 0};
    // Nobody listens yet (or the answer said the message was not taken).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

InstanceSearch askRunningInstance(const std::string& instanceName, std::chrono::milliseconds patience) {
  const std::string folder = platform::privateTempDir();
  if (folder.empty()) return {};
  return askRunningInstance(folder, instanceName, patience);
}

std::optional<pid_t> findRunningInstance(const std::string& instanceName, std::chrono::milliseconds patience) {
  const InstanceSearch found = askRunningInstance(instanceName, patience);
  if (found.outcome != InstanceSearch::Outcome::Answered) return std::nullopt;
  return found.pid;
}

bool postToRunningInstance(const std::string& instanceName, std::uint32_t message, std::uint64_t wParam,
                           std::int64_t lParam) {
  const std::string folder = platform::privateTempDir();
  return !folder.empty() && postToRunningInstance(folder, instanceName, message, wParam, lParam);
}

void forwardBroadcastsToRunningInstance(const std::string& instanceName) {
  const std::string folder = platform::privateTempDir();
  if (!folder.empty()) forwardBroadcastsToRunningInstance(folder, instanceName);
}

bool InstanceAnswerer::start(const std::string& instanceName, platform::WindowHandle mainWindow, std::string* error) {
  // The one-argument privateTempDir fills `error` when it finds no folder.
  const std::string folder = platform::privateTempDir(error);
  return !folder.empty() && start(folder, instanceName, mainWindow, error);
}
