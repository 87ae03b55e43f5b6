#include "core/thread_control.h"

#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <system_error>

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

// Whether background workers take the idle class. A machine that other
// work keeps busy gives an idle-class thread next to no time, for as long as
// that work lasts; the tests, which wait for the workers beside other jobs,
// set BRISVANE_WORKER_PRIORITY=normal and every worker keeps the normal
// class. Read at each start, so a test can change it.
bool backgroundTakesIdleClass() {
  const char* value = std::getenv("BRISVANE_WORKER_PRIORITY");
  return value == nullptr || std::string_view(value) != "normal";
}

// The idle class for `thread`, for its whole life: without CAP_SYS_NICE a
// thread may not leave it again. Failing that, the thread keeps the normal
// class.
void takeIdleClass(pthread_t thread) {
  sched_param param{};
  param.sched_priority = 0;
  pthread_setschedparam(thread, SCHED_IDLE, &param);
}

}  // namespace

ThreadControl::~ThreadControl() {
  requireEnded();
  if (thread_.joinable()) thread_.join();  // it has left its routine: this returns at once
}

void ThreadControl::requireEnded() const {
  if (!running_) return;
  std::fprintf(stderr, "Brisvane: worker thread %d still runs while its owner is destroyed\n", id_.load());
  std::terminate();
}

bool ThreadControl::isOwnThread() const { return threadId_.load() == std::this_thread::get_id(); }

void ThreadControl::notifyChange() {
  { std::lock_guard lock(changeMutex_); }
  changed_.notify_all();
}

template <class Predicate>
void ThreadControl::waitWhile(Predicate condition) {
  std::unique_lock lock(changeMutex_);
  while (condition()) changed_.wait_for(lock, kPollInterval);
}

std::thread::id ThreadControl::startRoutine(std::function<void()> routine, ThreadControl** controlField, int id) {
  std::lock_guard owner(ownerMutex_);
  if (running_) return threadId_;
  if (thread_.joinable()) thread_.join();  // a thread that ended before
  hasThread_ = false;
  pauseRequest_ = running_ = busy_ = stopRequest_ = false;
  startPolicy_ = -1;
  id_ = id;
  *controlField = this;

  // The thread sets pauseRequest before running, so a resume right after
  // start is never undone, and it counts its entry, so start returns even
  // when the routine ends at once.
  const unsigned entriesBefore = entries_;
  try {
    thread_ = std::thread([this, routine = std::move(routine)] {
      threadId_ = std::this_thread::get_id();
      pauseRequest_ = true;
      busy_ = false;
      running_ = true;
      ++entries_;
      notifyChange();
      routine();
      busy_ = false;
      running_ = false;
      notifyChange();
    });
  } catch (const std::system_error&) {
    return std::thread::id();
  }
  hasThread_ = true;
  waitWhile([this, entriesBefore] { return entries_ == entriesBefore; });
  // Only now: a machine whose cores are all busy serves an idle-class
  // thread last, and this waited for its entry.
  applyPriority();
  return threadId_;
}

void ThreadControl::applyPriority() {
  // A user-facing thread keeps the class of the thread that made it (the
  // window's: the normal class).
  const pthread_t thread = thread_.native_handle();
  if (priority_ == WorkerPriority::Background && backgroundTakesIdleClass()) takeIdleClass(thread);
  int policy = -1;
  sched_param param{};
  if (pthread_getschedparam(thread, &policy, &param) == 0) startPolicy_ = policy;
}

void ThreadControl::pause(bool wait) {
  pauseRequest_ = true;
  notifyChange();
  if (!wait || isOwnThread()) return;
  waitWhile([this] { return hasThread_ && busy_; });
}

void ThreadControl::resume(bool wait) {
  pause(true);
  pauseRequest_ = false;
  notifyChange();
  if (!wait || isOwnThread()) return;
  waitWhile([this] { return hasThread_ && running_ && !busy_ && !pauseRequest_; });
}

void ThreadControl::stop(bool wait) {
  stopRequest_ = true;
  notifyChange();
  if (!wait || isOwnThread()) return;
  waitWhile([this] { return hasThread_ && running_; });
  std::lock_guard owner(ownerMutex_);
  if (thread_.joinable() && !running_) thread_.join();
}

void ThreadControl::abandon() {
  std::lock_guard owner(ownerMutex_);
  if (thread_.joinable()) thread_.detach();
  hasThread_ = false;
  busy_ = false;
  running_ = false;
  notifyChange();
}

void ThreadControl::beginWorkPhase() {
  busy_ = true;
  notifyChange();
}

bool ThreadControl::beginWorkPhaseUnlessInterrupted() {
  {
    // Under the lock that a waiting pause reads busy with: either the pause
    // sees the phase begun and waits for its end, or the phase sees the
    // pause and does not begin.
    std::lock_guard lock(changeMutex_);
    if (isInterrupted()) return false;
    busy_ = true;
  }
  changed_.notify_all();
  return true;
}

void ThreadControl::endWorkPhase() {
  pauseRequest_ = true;
  busy_ = false;
  notifyChange();
}

void ThreadControl::nap(std::chrono::milliseconds duration) const {
  std::unique_lock lock(changeMutex_);
  // A resume ends the idle wait too: the owner that resumes with waiting
  // would otherwise wait out the whole nap.
  changed_.wait_for(lock, duration, [this] { return stopRequest_ || !pauseRequest_; });
}

void ThreadControl::napBetweenSteps(std::chrono::milliseconds duration) const {
  std::unique_lock lock(changeMutex_);
  changed_.wait_for(lock, duration, [this] { return isInterrupted(); });
}

void ThreadControl::napUntilPaused(std::chrono::milliseconds duration) const {
  std::unique_lock lock(changeMutex_);
  changed_.wait_for(lock, duration, [this] { return pauseRequest_.load(); });
}

void ThreadControl::runWorkLoop(std::chrono::milliseconds idle, std::chrono::milliseconds stepInterval,
                                const std::function<void()>& step) {
  for (;;) {
    nap(idle);
    std::this_thread::yield();
    if (stopRequest_) return;
    if (!beginWorkPhaseUnlessInterrupted()) continue;
    while (!isInterrupted()) {
      step();
      napBetweenSteps(stepInterval);
    }
    endWorkPhase();
  }
}
