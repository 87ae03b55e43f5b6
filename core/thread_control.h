// ThreadControl: the control block of every worker thread. The owner starts
// the thread once, lets it work by resuming it, holds it by pausing it and
// ends it by stopping it; the thread polls the flags. Waiting is done in
// polls of at most 50 ms, woken early when the thread changes a flag.
//
// Stopping is explicit: the owner stops the thread (with waiting) before the
// control block goes away; no destructor waits for a thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The numbers of the worker threads. 9999 is also the id of a control block
// that was never started.
inline constexpr int kContextThreadId = 9991;
inline constexpr int kIndexThreadId = 9993;
inline constexpr int kMediaPollerThreadId = 9994;
inline constexpr int kSearchCountdownThreadId = 9995;
inline constexpr int kSearchThreadId = 9996;
inline constexpr int kUpdateCheckThreadId = 9997;
inline constexpr int kIndexScheduleThreadId = 9998;
inline constexpr int kRefreshThreadId = 9999;
inline constexpr int kIconThreadId = 9999;
inline constexpr int kNotStartedThreadId = 9999;

// How a worker shares the processors with the other programs of the
// desktop. Background work (the index build and update, the refresh, the
// schedule, the media poller) takes the idle scheduling class: it runs when
// nothing else wants a processor. Work the user waits for (the search, the
// snippets, the icon thread's delayed messages, the search countdown), and
// the update check, which starts processes that the user sees, keep the
// normal class, so that a busy desktop slows them down as it slows any
// other program, and never starves them.
enum class WorkerPriority { Background, UserFacing };

class ThreadControl {
 public:
  explicit ThreadControl(WorkerPriority priority = WorkerPriority::Background) : priority_(priority) {}
  ThreadControl(const ThreadControl&) = delete;
  ThreadControl& operator=(const ThreadControl&) = delete;
  // Never waits: a thread that still runs when its control block is destroyed
  // is the owner's fault and ends the program, as a running std::thread does.
  ~ThreadControl();

  // Starts `routine(params)` at this block's priority, after storing this
  // block's address in `params->control` (the first field of every worker's
  // parameter record). When a thread runs already, returns it and changes
  // nothing. Otherwise clears the flags, takes the id and returns once the
  // thread has entered its routine, idle (pauseRequest set). A default id
  // when no thread could be made.
  template <class Params>
  std::thread::id start(void (*routine)(Params*), Params* params, int id) {
    return startRoutine([routine, params] { routine(params); }, &params->control, id);
  }
  std::thread::id startRoutine(std::function<void()> routine, ThreadControl** controlField, int id);

  // Asks the thread to hold after its current step; with `wait`, until its
  // work phase has ended.
  void pause(bool wait);
  // Lets the thread work again: waits for the current work phase to end,
  // then clears pauseRequest; with `wait`, until the thread works, has
  // finished its phase again or has ended.
  void resume(bool wait);
  // Asks the thread to end; with `wait`, until it has ended (the finished
  // thread is then joined). Called on the thread itself it never waits.
  void stop(bool wait);
  WorkerPriority priority() const { return priority_; }
  // The scheduling policy the thread was given at its start (SCHED_IDLE or
  // SCHED_OTHER); -1 before a start.
  int startPolicy() const { return startPolicy_; }

  bool isStopRequested() const { return stopRequest_; }
  bool isPauseRequested() const { return pauseRequest_; }
  bool isInterrupted() const { return pauseRequest_ || stopRequest_; }
  bool isBusy() const { return busy_; }
  bool isRunning() const { return running_; }
  // Leaves the thread behind, for an owner that goes while the thread waits
  // in a call that a medium which does not answer may hold for ever. The
  // thread must never return from its routine afterwards (it touches this
  // block and its owner's records then): it parks for good once the call
  // returns. The block may go at once.
  void abandon();
  // For owners whose parameter record goes away before this block: ends the
  // program, as the destructor would, when the thread still runs.
  void requireEnded() const;
  int getId() const { return id_; }
  std::thread::id getThreadId() const { return threadId_; }

  // For the thread's routine.
  // Work phase: busy is set while the routine works between two pauses.
  void beginWorkPhase();
  // Begins a work phase unless the thread is asked to pause or to stop; a
  // pause that returned has either seen the phase begin and waited for its
  // end, or kept it from beginning. False when it did not begin.
  bool beginWorkPhaseUnlessInterrupted();
  // Ends a work phase. pauseRequest is set before busy is cleared, so a
  // resume that waited for the phase to end is never undone by it.
  void endWorkPhase();
  // Sleeps, ending early when the thread is asked to stop or is resumed (for
  // the idle waits, where the pause request stands).
  void nap(std::chrono::milliseconds duration) const;
  // Sleeps between two steps of a work phase, ending early when the thread
  // is asked to pause or to stop, so an owner that pauses the thread waits
  // for the step at hand only.
  void napBetweenSteps(std::chrono::milliseconds duration) const;
  // Sleeps, ending early when the thread is asked to pause only (for a
  // worker whose work phase outlives a stop request until it is paused).
  void napUntilPaused(std::chrono::milliseconds duration) const;
  // The common worker protocol: sleep `idle`, then when resumed run `step`
  // every `stepInterval` until paused or stopped; leave when stopped.
  void runWorkLoop(std::chrono::milliseconds idle, std::chrono::milliseconds stepInterval,
                   const std::function<void()>& step);

 private:
  void notifyChange();
  template <class Predicate>
  void waitWhile(Predicate condition);
  bool isOwnThread() const;
  // Gives the started thread the scheduling class of its priority.
  void applyPriority();

  const WorkerPriority priority_;
  std::atomic<int> startPolicy_{-1};

  std::atomic<bool> pauseRequest_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> busy_{false};
  std::atomic<bool> stopRequest_{false};
  std::atomic<bool> hasThread_{false};
  std::atomic<int> id_{kNotStartedThreadId};
  std::atomic<unsigned> entries_{0};
  std::atomic<std::thread::id> threadId_{};

  std::mutex ownerMutex_;  // start and stop
  std::thread thread_;

  mutable std::mutex changeMutex_;
  mutable std::condition_variable changed_;
};
