#include "app/end_signals.h"

#include <signal.h>

#include <csignal>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include "core/program_update_run.h"
#include "core/registered_messages.h"
#include "kit/window_ownership.h"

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

// What the system runs on an end signal, before the toolkit's handler: the
// first signal goes on to that handler, every later one ends the process at
// once by the signal's own default action (as "-cleanup" ends it), so a
// shutdown that hangs never needs SIGKILL.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction toolkitActions[NSIG];
volatile sig_atomic_t endSignalSeen = 0;

void onRawEndSignal(int signal, siginfo_t* info, void* context) {
  if (endSignalSeen) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  endSignalSeen = 1;
  const struct sigaction& next = toolkitActions[signal];
  if (next.sa_flags & SA_SIGINFO) {
    if (next.sa_sigaction) next.sa_sigaction(signal, info, context);
  } else if (next.sa_handler != SIG_DFL && next.sa_handler != SIG_IGN) {
    next.sa_handler(signal);
  }
}

// Before the main window runs, what holds the start is a box that tells of
// it (a damaged file set aside, ...): each is closed as it comes, until
// the window made after them is there to be asked to end.
class StartBoxCloser : public wxTimer {
 public:
  void Notify() override {
    if (endWindow != 0) {
      Stop();
      return;
    }
    if (wxDialog* box = runningModalDialog()) box->EndModal(wxID_CANCEL);
  }
};
StartBoxCloser* startBoxCloser = nullptr;

void onEndSignal(int) {
  if (endRequested) return;
  endRequested = true;
  if (endWindow != 0) {
    askWindowToEnd(endWindow);
    return;
  }
  if (!startBoxCloser) startBoxCloser = new StartBoxCloser;  // as long as the program
  startBoxCloser->Notify();
  startBoxCloser->Start(50);
}

}  // namespace

void installEndSignals() {
  for (int signal : kEndSignals) wxTheApp->SetSignalHandler(signal, onEndSignal);
  endAtOnceOnASecondSignal();
}

void endAtOnceOnASecondSignal() {
  for (int signal : kEndSignals) {
    struct sigaction action {};
    action.sa_sigaction = onRawEndSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &toolkitActions[signal]);
  }
}

void setEndSignalWindow(platform::WindowHandle window) {
  endWindow = window;
  if (window != 0 && startBoxCloser) startBoxCloser->Stop();
  if (endRequested && window != 0) askWindowToEnd(window);
}

bool isEndRequested() { return endRequested; }
