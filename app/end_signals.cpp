#include "app/end_signals.h"

#include <csignal>

#include <wx/app.h>

#include "core/program_update_run.h"
#include "core/registered_messages.h"

namespace {

// Main thread only: the toolkit runs the handler from its event loop.
bool endRequested = false;
platform::WindowHandle endWindow = 0;

// What "-stop" sends to a running instance.
void askWindowToEnd(platform::WindowHandle window) {
  platform::postMessage(window, UWM_SHUTDOWN, 0, 0);
  platform::postMessage(window, platform::WM_CLOSE, 0, 0);
  platform::postMessage(window, platform::WM_COMMAND, ID_APP_EXIT, 0);
}

void onEndSignal(int) {
  if (endRequested) return;
  endRequested = true;
  if (endWindow != 0) askWindowToEnd(endWindow);
}

}  // namespace

void installEndSignals() {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) wxTheApp->SetSignalHandler(signal, onEndSignal);
}

void setEndSignalWindow(platform::WindowHandle window) {
  endWindow = window;
  if (endRequested && window != 0) askWindowToEnd(window);
}

bool isEndRequested() { return endRequested; }
