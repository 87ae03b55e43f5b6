/*
 * Keeps a main-thread map from each handle to its window's handler and delivers messages through
 * it. WindowRoute::open takes a fresh handle from an ever-rising counter and close erases it, so
 * isLiveWindow and sendWindowMessage see only open routes. Posted messages pass through the
 * platform bus and handToWindowThread, then are checked against deliveryGeneration before
 * sendWindowMessage. Each removal or reinstall therefore strands whatever was queued before it.
 */
#include "kit/window_routing.h"

#include <atomic>
#include <map>
#include <vector>

#include "kit/window_thread_road.h"

namespace {

// The live windows, touched on the main thread only.
std::map<platform::WindowHandle, WindowMessageHandler>& liveWindows() {
  static std::map<platform::WindowHandle, WindowMessageHandler> windows;
  return windows;
}

platform::WindowHandle nextHandle = 0x10000;  // above HWND_BROADCAST, never reused

// Messages queued before removeWindowDelivery belong to an older delivery.
std::atomic<unsigned> deliveryGeneration{0};

void deliverOnMainThread(const platform::WindowMessage& message, unsigned generation) {
  // Example: install makes generation 1, remove makes 2, and a second install makes 3; a message
  // queued under 1 then finds 3 and is dropped.
  if (generation != deliveryGeneration.load()) return;
  sendWindowMessage(message);
}

}  // namespace

// Because the route closes first, a reopened route gets a new handle, and messages to the old one
// find nothing.
void WindowRoute::open(WindowMessageHandler handler) {
  close();
  handle_ = nextHandle++;
  liveWindows().emplace(handle_, std::move(handler));
}

void WindowRoute::close() {
  if (handle_ == 0) return;
  liveWindows().erase(handle_);
  handle_ = 0;
}

bool isLiveWindow(platform::WindowHandle window) { return liveWindows().count(window) != 0; }

std::uint32_t sendWindowMessage(const platform::WindowMessage& message) {
  auto& windows = liveWindows();
  if (message.window != platform::HWND_BROADCAST) {
    auto found = windows.find(message.window);
    if (found == windows.end()) return 0;
    const WindowMessageHandler handler = found->second;  // the window may close itself inside
    return handler(message);
  }
  // A handler may open or close windows: walk a copy of the handles and
  // skip those that went meanwhile.
  std::vector<platform::WindowHandle> handles;
  for (const auto& entry : windows) handles.push_back(entry.first);
  std::uint32_t answer = 0;
  for (platform::WindowHandle handle : handles) {
    auto found = windows.find(handle);
    if (found == windows.end()) continue;
    const WindowMessageHandler handler = found->second;
    // The answer is the last nonzero result, in ascending handle order.
    if (std::uint32_t result = handler(message)) answer = result;
  }
  return answer;
}

std::uint32_t sendWindowMessage(platform::WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                std::int64_t lParam) {
  platform::WindowMessage posted;
  posted.window = window;
  posted.message = message;
  posted.wParam = wParam;
  posted.lParam = lParam;
  return sendWindowMessage(posted);
}

void installWindowDelivery() {
  const unsigned generation = ++deliveryGeneration;
  platform::installMessageDelivery([generation](platform::WindowMessage&& message) {
    // While the road to the window thread is closed, the message is dropped here.
    handToWindowThread([message = std::move(message), generation] { deliverOnMainThread(message, generation); });
  });
}

void removeWindowDelivery() {
  platform::installMessageDelivery({});
  ++deliveryGeneration;
}
