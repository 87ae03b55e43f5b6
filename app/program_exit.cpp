#include "app/program_exit.h"

#include <cerrno>
#include <string>

#include "app/program_hooks.h"
#include "core/brisvane_app.h"
#include "core/error_report.h"
#include "core/program_update_run.h"
#include "index/live/program_workers.h"

void exitInstance() {
  stopProgramWorkers();
  // The workers let go of the local index; ours is the last reference.
  theApp.theMainIndex.reset();
  if (theApp.installUpdateOnExit.exchange(false)) {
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
