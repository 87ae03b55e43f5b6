#include "app/one_shot_options.h"

#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/instance_search.h"
#include "core/program_update_run.h"
#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "index/store/index_database.h"
#include "index/store/index_error.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/process_watch.h"

void writeVersionFile(const std::string& path) {
  if (path.empty()) return;
  platform::writeFileAtomically(path, std::to_string(theApp.getVersionNumber()) + "\n");
}

bool writeIndexStatisticsFile(const std::string& path) {
  if (path.empty()) return true;
  const std::string indexPath = getIndexFilePath(getLocalIndexBase());
  IndexDatabase index;
  bool opened = false;
  {
    // The reason a failed open gives goes into the file, on a line of its
    // own, and to the standard error stream, not into a box.
    IndexErrorsKept errors;
    opened = index.openFile(indexPath, true);
  }
  const std::string dashes(68, '-');
  std::string report = index.statistics(indexPath.c_str());
  if (!opened) {
    report = "The statistics cannot be read: " + index.lastError() + "\n";
    std::fprintf(stderr, "%s: %s", getProductName().c_str(), report.c_str());
  }
  platform::writeFileAtomically(path, dashes + "\n" + report + dashes + "\n");
  return opened;
}

std::string languageCodeOfLanguageId(int languageId) {
  switch (languageId) {
    case 1036:
      return "FR";
    case 1040:
    case 3082:
      return "ES";
    default:
      return "EN";
  }
}

void storeU3HostLanguage() { theApp.settings.setUserLanguage(languageCodeOfLanguageId(theU3Environment.language)); }

namespace {

// The running instance of this mode, asked to close; one still starting is
// waited for up to `patience`.
std::optional<pid_t> findInstanceToStop(const std::string& instanceName, std::chrono::milliseconds patience) {
  setAreYouMeParams(1, 0);
  return findRunningInstance(instanceName, patience);
}

}  // namespace

void stopRunningInstance(const std::string& instanceName, std::chrono::milliseconds gracePeriod) {
  const std::optional<pid_t> pid = findInstanceToStop(instanceName, gracePeriod);
  if (!pid) return;
  platform::ProcessWatch instance(*pid);
  postToRunningInstance(instanceName, UWM_SHUTDOWN, 0, 0);
  postToRunningInstance(instanceName, platform::WM_CLOSE, 0, 0);
  postToRunningInstance(instanceName, platform::WM_COMMAND, ID_APP_EXIT, 0);
  // The instance's own shutdown waits for its index work; killing it
  // meanwhile could leave its index half written.
  if (!instance.waitForEnd(gracePeriod)) instance.kill();
}

void killRunningInstance(const std::string& instanceName) {
  setAreYouMeParams(1, 0);
  if (const std::optional<pid_t> pid = findRunningInstance(instanceName)) platform::ProcessWatch(*pid).kill();
}

int runOneShotOption(OneShotOption option, const std::string& textAfterOption, const std::string& instanceName) {
  switch (option) {
    case OneShotOption::Version:
      writeVersionFile(textAfterOption);
      break;
    case OneShotOption::Install:
      storeU3HostLanguage();
      break;
    case OneShotOption::Stop:
      stopRunningInstance(instanceName);
      break;
    case OneShotOption::Cleanup:
      killRunningInstance(instanceName);
      break;
    case OneShotOption::Stats:
      return writeIndexStatisticsFile(textAfterOption) ? 0 : 1;
    case OneShotOption::ProgUpdate:
      runProgUpdateOption(textAfterOption, instanceName);
      break;
    case OneShotOption::IFilter:
    case OneShotOption::None:
      break;
  }
  return 0;
}
