#include "app/one_shot_options.h"

#include <unistd.h>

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

// How long a killed instance is given to go: a process with a thread held
// in a medium's driver may not go at all.
constexpr std::chrono::seconds kKilledEndWait{5};

// Kills the instance and waits for its end.
StopOutcome killAndWait(platform::ProcessWatch& instance) {
  instance.kill();
  return instance.waitForEnd(kKilledEndWait) ? StopOutcome::Ended : StopOutcome::NotEnded;
}

}  // namespace

StopOutcome stopRunningInstance(const std::string& instanceName, std::chrono::milliseconds gracePeriod) {
  setAreYouMeParams(1, 0);
  const InstanceSearch found = askRunningInstance(instanceName, gracePeriod);
  if (found.outcome == InstanceSearch::Outcome::NoAnswer) {
    // Its lock is held, but it never answered within the grace period (its
    // start is held, by a medium that does not answer for one): it is
    // killed, as one that does not end is.
    const std::optional<pid_t> holder = platform::namedMutexHolder(instanceName);
    if (!holder || *holder == ::getpid()) return StopOutcome::NotEnded;
    platform::ProcessWatch instance(*holder);
    if (!instance.isValid()) return platform::namedMutexExists(instanceName) ? StopOutcome::NotEnded : StopOutcome::Ended;
    // Held from here on, the process cannot be another one under the same
    // number: it still holds the lock, or its number was taken anew by a
    // process that is none of ours.
    if (platform::namedMutexHolder(instanceName) != holder) return StopOutcome::NotEnded;
    return killAndWait(instance);
  }
  if (found.outcome != InstanceSearch::Outcome::Answered) return StopOutcome::NotRunning;
  platform::ProcessWatch instance(found.pid);
  postToRunningInstance(instanceName, UWM_SHUTDOWN, 0, 0);
  postToRunningInstance(instanceName, platform::WM_CLOSE, 0, 0);
  postToRunningInstance(instanceName, platform::WM_COMMAND, ID_APP_EXIT, 0);
  // The instance's own shutdown waits for its index work; killing it
  // meanwhile could leave its index half written.
  if (instance.waitForEnd(gracePeriod)) return StopOutcome::Ended;
  return killAndWait(instance);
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
      if (stopRunningInstance(instanceName) == StopOutcome::NotEnded) {
        std::fprintf(stderr, "%s did not end: the running instance could not be stopped.\n",
                     getProductName().c_str());
        return 1;
      }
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
