#include "app/program_start.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <wx/app.h>

#include "app/command_line.h"
#include "app/end_signals.h"
#include "app/instance_name.h"
#include "app/one_shot_options.h"
#include "app/program_exit.h"
#include "app/program_hooks.h"
#include "app/skin_colors.h"
#include "app/toolkit.h"
#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/instance_search.h"
#include "core/registered_messages.h"
#include "core/unfinished_copies.h"
#include "core/restart_request.h"
#include "core/run_mode.h"
#include "platform/exit_watchdog.h"
#include "platform/named_mutex.h"
#include "platform/process_watch.h"
#include "kit/warning_dlg.h"
#include "kit/wbutton.h"
#include "ui/main_dialog.h"
#include "ui/splash_window.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

namespace {

// How long a second start waits for the running instance to answer: it may
// still be starting, or be slow on a machine whose cores are all busy.
constexpr std::chrono::seconds kSecondStartPatience{60};

// Texts of a start that cannot go on.
constexpr int kTextLockNotMade = 9560;          // why
constexpr int kTextInstanceDidNotAnswer = 9561;

// The header bitmap of the skin (the setting MainScreenBmp names it).
std::string headerBitmapPath() {
  return getExeFolder() + "/skin/" + std::to_string(theApp.settings.getMainScreenBmp()) + ".png";
}

// The splash: the version on a box of kind 8, shown until the main window
// has finished its start-up (closeSplash). It is painted before the main
// window's long initialisation begins.
void showSplash() {
  auto* splash = new CWarningDlg(nullptr);
  splash->setKind(8);
  splash->setTextIds(kNoTextId, kNoTextId, kNoTextId);
  const std::string version = theApp.getVersionText();
  splash->setTextPointers(version.c_str(), nullptr, "Brisvane ...");
  auto painted = std::make_shared<bool>(false);
  // Bound after the box's own painter, so that it is asked first.
  if (splash->CreateDialog()) {
    splash->Bind(wxEVT_PAINT, [painted](wxPaintEvent& event) {
      *painted = true;
      event.Skip();
    });
  }
  if (!splash->showSplash()) {
    splash->Destroy();
    return;
  }
  theSplash = splash;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!*painted && std::chrono::steady_clock::now() < deadline) {
    wxTheApp->Yield(true);
    if (!*painted) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// One run of the main window: the application's event loop, which the
// window's end ends (hidden in the tray, the window goes on running); a
// second start of the same mode reaches it through the instance answerer
// while it runs. The window is destroyed before the next run starts its own
// workers, also when it asked to be destroyed later (an end before its run).
void runMainWindow(const std::string& instanceName) {
  auto* window = new CBrisvaneDlg;
  wxTheApp->SetTopWindow(window);
  if (window->CreateDialog()) {
    InstanceAnswerer answerer;
    std::string error;
    if (!answerer.start(instanceName, window->windowHandle(), &error)) {
      std::fprintf(stderr, "%s: a second start cannot reach this one: %s\n", getProductName().c_str(),
                   error.c_str());
    }
    setEndSignalWindow(window->windowHandle());
    // Copies that a medium held until an earlier run's end.
    settleUnfinishedCopiesInBackground();
    window->RunAsMainWindow();
    platform::extendExitWatchdog();
    setEndSignalWindow(0);
    answerer.stop();
  }
  // A start-up that failed early leaves the splash behind.
  closeSplash();
  wxTheApp->SetTopWindow(nullptr);
  wxPendingDelete.DeleteObject(window);
  delete window;
}

// The end of every start: the stops, then the toolkit goes.
int endProgram(Toolkit& toolkit) {
  exitInstance();
  toolkit.stop();
  return 0;
}

// A start that cannot go on: said on standard error and, where there is a
// display, in a box; the program then ends with 1. The texts name the
// program themselves.
int endWithFailure(Toolkit& toolkit, const char* programPath, const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  if (toolkit.start(programPath, nullptr)) showSystemBox(toolkit, text, getProductName());
  endProgram(toolkit);
  return 1;
}

}  // namespace

int runProgram(int argc, char** argv) {
  const CommandLine commandLine(argc, argv);
  Toolkit toolkit;
  theApp.init(ProgramStart::fromCommandLine(argc, argv), showUserMessage);
  registerProgramMessages();
  installEngineHooks();

  const InstanceName instance = makeInstanceName(commandLine);
  if (!instance.ok()) {
    toolkit.start(argv[0], nullptr);
    showSystemBox(toolkit, instance.unopenedIndex, "ERROR - Cannot open");
    return endProgram(toolkit);
  }
  if (theApp.startupFailed) {
    // A U3 start without its device: the instance left running goes.
    setAreYouMeParams(1, 0);
    if (const auto pid = findRunningInstance(instance.name)) platform::ProcessWatch(*pid).kill();
    return endProgram(toolkit);
  }
  theApp.minimizeRequested = commandLine.isMinimizeRequested();
  if (!isCDViewerMode()) {
    const OneShotOption option = commandLine.oneShotOption();
    if (option != OneShotOption::None) {
      const int code = runOneShotOption(option, commandLine.textAfterOption(), instance.name);
      endProgram(toolkit);
      return code;
    }
  }

  // One instance per run mode: a second start has the first show itself.
  // The lock is held until the process ends. "Another instance runs" only
  // when one answers; one that ended meanwhile leaves the lock to this start.
  platform::NamedMutex singleInstance;
  for (;;) {
    std::string lockError;
    const platform::NamedMutex::Outcome lock = singleInstance.create(instance.name, {}, &lockError);
    if (lock == platform::NamedMutex::Outcome::Created) break;
    if (lock == platform::NamedMutex::Outcome::Failed)
      return endWithFailure(toolkit, argv[0], fillInTexts(LangString().Get(kTextLockNotMade), {lockError}));
    setAreYouMeParams(0, 0);
    const InstanceSearch found = askRunningInstance(instance.name, kSecondStartPatience);
    if (found.outcome == InstanceSearch::Outcome::Answered) return endProgram(toolkit);
    if (found.outcome == InstanceSearch::Outcome::NoAnswer)
      return endWithFailure(toolkit, argv[0], LangString().Get(kTextInstanceDidNotAnswer));
  }

  std::string error;
  if (!toolkit.start(argv[0], &error)) {
    std::fprintf(stderr, "%s: %s\n", getProductName().c_str(), error.c_str());
    exitInstance();
    return 1;
  }
  installEndSignals();
  // Button captions are white, or the skin's dark blue on a light header;
  // also in the boxes held back until now.
  WButton::SetDefaultTextColour(0xFFFFFF);
  if (const std::optional<SkinColors> colors = loadSkinColors(headerBitmapPath()))
    WButton::SetDefaultTextColour(colors->buttonText);
  showHeldUserMessages();
  // A normal start always removes the marker of a downloaded update.
  ::unlink(getUpdateMarkerPath().c_str());

  showSplash();
  do {
    restartRequested = false;
    indexFileExists(true);
    runMainWindow(instance.name);
  } while (restartRequested && !isEndRequested());
  return endProgram(toolkit);
}
