/*
 * Connects the core's registered messages and worker threads to the main window. Messages are
 * routed to the window's handlers, and the status target and the two workers are set up and torn
 * down around the window's life.
 */
#include "core/main_window_services.h"

#include <chrono>
#include <ctime>

#include "core/registered_messages.h"
#include "core/status_line.h"

std::uint32_t dispatchToMainWindow(MainWindowServices& window, const platform::WindowMessage& message) {
  const std::uint32_t number = message.message;
  // A message number of 0 is never dispatched.
  if (number == 0) return 0;
  if (number == UWM_ARE_YOU_ME) window.OnAreYouMe(message.wParam, message.lParam);
  else if (number == UWM_SHUTDOWN) window.OnShutdown();
  else if (number == UWM_UPDATE_STATUS_LINE) window.OnUpdateStatusLine(message.wParam, message.text, message.title);
  else if (number == UWM_UPDATE_TRAY_ICON) window.OnTrayIconUpdate(message.wParam, message.lParam);
  else return 0;
  return number;
}

void startMainWindowWorkers(SearchCountdownThread& countdown, IconThread& icon, const ThreadControl* indexThread) {
  // Status text is broadcast while the window lives; stopMainWindowWorkers clears the target
  // before it stops the threads.
  setStatusTarget(platform::HWND_BROADCAST, UWM_UPDATE_STATUS_LINE);
  // Resumed without waiting: nothing the window does next needs either to
  // have begun its work, and a busy machine may serve them late.
  if (countdown.start() != std::thread::id()) countdown.control().resume(false);
  if (icon.start(std::time(nullptr), std::chrono::seconds(5), indexThread) != std::thread::id())
    icon.control().resume(false);
}

void stopMainWindowWorkers(SearchCountdownThread& countdown, IconThread& icon) {
  setStatusTarget(0, 0);
  icon.control().stop(true);
  countdown.control().stop(true);
}
