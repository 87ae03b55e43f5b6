// What the application core asks of the main window. The main window of the
// GUI layer implements this interface; until it exists, tests play it.
//
// Its constructor calls startMainWindowWorkers; it hands every message that
// its delivery brings to the main thread to dispatchToMainWindow; it stops
// its workers with stopMainWindowWorkers before it goes away.
#pragma once

#include <cstdint>
#include <string>

#include "core/icon_thread.h"
#include "core/search_countdown.h"
#include "platform/message_bus.h"

class MainWindowServices {
 public:
  virtual ~MainWindowServices() = default;

  // UWM_ARE_YOU_ME from the instance search of another process: wParam other
  // than 0 asks the window to quit; 0 to show itself (while an index build
  // runs it shows the warning with the string ids 112 and 51 instead).
  virtual void OnAreYouMe(std::uint64_t wParam, std::int64_t lParam) = 0;
  // UWM_SHUTDOWN: stops the workers (CBrisvaneApp::OnShutdown).
  virtual void OnShutdown() = 0;
  // UWM_UPDATE_STATUS_LINE: line 0 to 3 shows the text in that status line
  // (a blank when empty); a larger line shows it as a tray balloon under
  // `balloonTitle`.
  virtual void OnUpdateStatusLine(std::uint64_t line, const std::string& text, const std::string& balloonTitle) = 0;
  // UWM_UPDATE_TRAY_ICON with wParam 0: lParam 0 to 100 a progress frame,
  // -1 the normal icon, -2 the next animation frame.
  virtual void OnTrayIconUpdate(std::uint64_t wParam, std::int64_t lParam) = 0;
  // Stops all background work of the window before it closes.
  virtual void stopAllThreads() = 0;
  // The hold of automatic index updates, as last set by UWM_HOLD_UPDATE_INDEX.
  virtual bool isIndexHoldSet() const = 0;
};

// Calls the handler of a message of the list above and returns the
// message's number, as every handler of a registered message does; 0 for a
// message that is not one of them.
std::uint32_t dispatchToMainWindow(MainWindowServices& window, const platform::WindowMessage& message);

// What the main window's constructor does for the workers of the core: the
// status target becomes HWND_BROADCAST and UWM_UPDATE_STATUS_LINE; the search
// countdown starts (id 9995, countdown -1) and the icon thread starts (next
// frame now, a frame every 5 seconds), each resumed without waiting for it
// to begin its work.
void startMainWindowWorkers(SearchCountdownThread& countdown, IconThread& icon, const ThreadControl* indexThread);

// Stops both threads, waiting for each: the icon thread first (which
// withdraws nothing: its queued messages are deleted with the queue), then
// the countdown. The status target is cleared so no text goes to a window
// that is going away.
void stopMainWindowWorkers(SearchCountdownThread& countdown, IconThread& icon);
