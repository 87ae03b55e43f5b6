#include "app/program_exit.h"

#include <cerrno>
#include <string>

#include "app/program_hooks.h"
#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/error_report.h"
#include "core/program_update_run.h"
#include "index/live/local_index.h"
#include "index/live/program_workers.h"
#include "platform/exit_watchdog.h"

void exitInstance() {
  // The windows have gone: what the stops meet is written down, never
  // asked of a user who may not be there.
  beginProgramEnd();
  // Each step of the close that ends is progress: a force quit's watchdog
  // then waits its whole delay again, as it ends only a close that hangs.
  stopProgramWorkers();
  platform::extendExitWatchdog();
  // The workers let go of the local index; ours is the last reference.
  letGoOfLocalIndex();
  platform::extendExitWatchdog();
  // The marker names the version its installer was signed as: an update no
  // newer than this program is never run.
  if (theApp.installUpdateOnExit.exchange(false) &&
      readUpdateMarkerVersion(getUpdateMarkerPath()) > theApp.getVersionNumber()) {
    std::string error;
    if (!startDownloadedInstaller(&error)) {
      const int code = errno != 0 ? errno : ENOENT;
      std::string text;
      int answer = 0;
      reportError(__FILE__, __LINE__, error.c_str(), &text, &answer, 3, code);
    }
  }
  removeEngineHooks();
}
