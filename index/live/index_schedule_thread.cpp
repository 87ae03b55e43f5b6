#include "index/live/index_schedule_thread.h"

#include <ctime>

#include "core/brisvane_app.h"
#include "index/live/index_starters.h"
#include "index/live/local_index.h"

IndexScheduleThread theIndexScheduleThread;

namespace {

void refreshAtBuildTime() {
  if (!isIndexBuildRunning() && !isIndexThreadStopping()) startIndexRefresh(false);
}

}  // namespace

IndexScheduleThread::IndexScheduleThread() : clock_(localTimeOfDay), action_(refreshAtBuildTime) {}

std::thread::id IndexScheduleThread::start() {
  return control_.startRoutine([this] { indexScheduleThread(this); }, &params_.control, kIndexScheduleThreadId);
}

bool IndexScheduleThread::step() {
  // A local index left unopened because its journal could not be read is
  // opened as soon as the journal's rights are mended.
  if (isLocalIndexWaitingForJournal() && !theApp.theMainIndex.get() && !isIndexBuildRunning()) startIndexRefresh(false);
  const int32_t now = clock_();
  const bool passed = isBuildTimePassed(params_.previousSample, params_.buildTime, now);
  if (passed) action_();
  params_.previousSample = now;
  return passed;
}

bool isBuildTimePassed(int32_t previous, int32_t buildTime, int32_t now) {
  if (previous < 0 || buildTime < 0) return false;
  return (previous < buildTime && (now >= buildTime || now < previous)) || (now < previous && now >= buildTime);
}

int32_t localTimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
}

void startIndexScheduleThread(int32_t buildTime) {
  IndexScheduleThread& thread = theIndexScheduleThread;
  // Held while its record changes, so no sample of the old setting lands
  // after the new one.
  if (thread.control().isRunning()) thread.control().pause(true);
  thread.params().buildTime = buildTime;
  thread.params().previousSample = -1;
  thread.start();
  thread.control().resume(false);
}

void indexScheduleThread(IndexScheduleThread* thread) {
  thread->control().runWorkLoop(kScheduleIdle, kScheduleStepInterval, [thread] { thread->step(); });
}
