/*
 * Runs the update check as a ThreadControl worker. startUpdateCheckThread fills the parameter
 * record while the thread is held, then lets it work. Each step of the work loop asks
 * isUpdateCheckDue and, when a check is due and no retry wait stands, runCheck starts the checking
 * instance through the replaceable starter. A start records the time in the record and the
 * settings; a failed one sets the retry time an hour on.
 */
#include "core/update_check_thread.h"

#include <unistd.h>

#include <string>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "core/status_line.h"
#include "platform/child_process.h"

namespace {

// The checking instance ends by itself; one that hangs is ended after this.
constexpr std::chrono::milliseconds kCheckingInstanceTimeLimit{60 * 60 * 1000};

bool startCheckingInstance(const std::vector<std::string>& argv, std::string* error) {
  return platform::startChildProcess(argv, kCheckingInstanceTimeLimit, error);
}

}  // namespace

UpdateCheckThread theUpdateCheckThread;

UpdateCheckThread::UpdateCheckThread() : starter_(startCheckingInstance) {}

std::thread::id UpdateCheckThread::start() {
  return control_.startRoutine([this] { updateCheckThread(this); }, &params_.control, kUpdateCheckThreadId);
}

void startUpdateCheckThread(bool checkNow, std::atomic<bool>* checkDone, UpdateCheckThread& thread) {
  ThreadControl& control = thread.control();
  if (control.isRunning()) control.pause(true);
  UpdateCheckThread::Params& params = thread.params();
  params.lastCheck = theApp.settings.getLastUpdateDate();
  params.secondTime = 0;
  params.markerPresent = ::access(getUpdateMarkerPath().c_str(), F_OK) == 0;
  params.checkNow = checkNow;
  params.checkDone = checkDone;
  // A new thread comes back idle with pauseRequest set, a running one is left as it is; the pause
  // that follows holds either before resume.
  thread.start();
  control.pause(true);
  // The thread reads its record only in a work phase, which the pause has
  // ended: nothing waits for the next one to begin.
  control.resume(false);
}

void pauseUpdateCheckThread(UpdateCheckThread& thread) { thread.control().pause(false); }

// The start stores the control block's address in params_.control, so before any start this reads
// false whatever checkNow holds.
bool UpdateCheckThread::isCheckNow() const { return params_.control && params_.checkNow; }

void UpdateCheckThread::setCheckNow(bool checkNow) {
  if (params_.control) params_.checkNow = checkNow;
}

bool UpdateCheckThread::runCheck(std::time_t now) {
  setStatusLine(kUpdateCheckStatusText, 1);
  const std::vector<std::string> argv = {getExeFolder() + "/" + getExeName(), "-progupdate",
                                         std::to_string(UWM_UPDATE_CHECK_PROGRESS)};
  std::string error;
  if (!starter_(argv, &error)) {
    setStatusLine((std::string(kUpdateCheckStatusText) + ": " + error).c_str(), 1);
    params_.checkNow = false;
    // With now at 1000, no automatic try comes before 4600; a checkNow set meanwhile skips that
    // wait in updateCheckStep.
    params_.retryAfter = now + kUpdateCheckRetryAfterFailure;
    return false;
  }
  params_.lastCheck = now;
  theApp.settings.setLastUpdateDate(now);
  if (params_.checkDone) *params_.checkDone = true;
  params_.checkNow = false;
  return true;
}

bool isUpdateCheckDue(std::time_t lastCheck, std::time_t now, bool checkNow) {
  // Strictly more than a day: with lastCheck 0, now 86400 is not due and 86401 is.
  return checkNow || now > lastCheck + kUpdateCheckInterval;
}

bool updateCheckStep(UpdateCheckThread& worker, std::time_t now) {
  UpdateCheckThread::Params& params = worker.params();
  // Read once, so the due test and the retry test see the same value if checkNow changes
  // meanwhile.
  const bool checkNow = params.checkNow;
  if (!isUpdateCheckDue(params.lastCheck, now, checkNow)) return false;
  if (!checkNow && now < params.retryAfter) return false;
  return worker.runCheck(now);
}

void updateCheckThread(UpdateCheckThread* worker) {
  worker->params().control->runWorkLoop(kUpdateCheckIdle, kUpdateCheckStepInterval,
                                        [worker] { updateCheckStep(*worker, std::time(nullptr)); });
}
