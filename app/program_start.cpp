#include "app/program_start.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/command_line.h"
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
#include "core/restart_request.h"
#include "core/run_mode.h"
#include "platform/named_mutex.h"
#include "platform/process_watch.h"

namespace {

// The header bitmap of the skin (the setting MainScreenBmp names it).
std::string headerBitmapPath() {
  return getExeFolder() + "/skin/" + std::to_string(theApp.settings.getMainScreenBmp()) + ".png";
}

// One run of the main window; true when it ran.
bool runMainWindow() {
  std::fprintf(stderr, "%s: the main window is not there yet.\n", getProductName().c_str());
  return false;
}

// The end of every start: the stops, then the toolkit goes.
int endProgram(Toolkit& toolkit) {
  exitInstance();
  toolkit.stop();
  return 0;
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
      runOneShotOption(option, commandLine.textAfterOption(), instance.name);
      return endProgram(toolkit);
    }
  }

  // One instance per run mode: a second start has the first show itself.
  // The lock is held until the process ends.
  platform::NamedMutex singleInstance;
  if (singleInstance.create(instance.name) != platform::NamedMutex::Outcome::Created) {
    setAreYouMeParams(0, 0);
    findRunningInstance(instance.name);
    return endProgram(toolkit);
  }

  std::string error;
  if (!toolkit.start(argv[0], &error)) {
    std::fprintf(stderr, "%s: %s\n", getProductName().c_str(), error.c_str());
    exitInstance();
    return 1;
  }
  showHeldUserMessages();
  loadSkinColors(headerBitmapPath());
  // A normal start always removes the marker of a downloaded update.
  ::unlink(getUpdateMarkerPath().c_str());

  do {
    restartRequested = false;
    indexFileExists(true);
    if (!runMainWindow()) break;
  } while (restartRequested);
  return endProgram(toolkit);
}
