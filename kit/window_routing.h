// Delivery of the program's window messages to its windows. A window that
// takes messages holds a WindowRoute: while the route lives, the window has a
// platform::WindowHandle that any thread may post to (platform::postMessage).
// The delivery installed here queues every posted message to the main
// thread and hands it there to the window it names, or to every live window
// for HWND_BROADCAST; a message for a window that has gone meanwhile is
// dropped. Handles are never reused, so a late message can't reach a newer
// window that happens to sit at the same address.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/message_bus.h"

// Handles one message on the main thread; answers what a window procedure
// would (the message's number for the program's registered messages).
using WindowMessageHandler = std::function<std::uint32_t(const platform::WindowMessage&)>;

class WindowRoute {
 public:
  WindowRoute() = default;
  explicit WindowRoute(WindowMessageHandler handler) { open(std::move(handler)); }
  ~WindowRoute() { close(); }
  WindowRoute(const WindowRoute&) = delete;
  WindowRoute& operator=(const WindowRoute&) = delete;

  // Gives the window a new handle; messages to it reach `handler` until
  // close (or the route's end). Main thread only.
  void open(WindowMessageHandler handler);
  void close();
  // 0 while closed.
  platform::WindowHandle handle() const { return handle_; }

 private:
  platform::WindowHandle handle_ = 0;
};

// Installs the bus delivery (main thread, once the wxApp exists). Messages
// posted before it is removed reach their windows on the main thread.
void installWindowDelivery();
// Removes it; messages still queued are dropped.
void removeWindowDelivery();

// Main thread only: hands the message to its window at once (to every live
// window for HWND_BROADCAST) and returns the answer, 0 when no window took
// it.
std::uint32_t sendWindowMessage(const platform::WindowMessage& message);
std::uint32_t sendWindowMessage(platform::WindowHandle window, std::uint32_t message, std::uint64_t wParam = 0,
                                std::int64_t lParam = 0);

// True while a window holds `window`.
bool isLiveWindow(platform::WindowHandle window);
