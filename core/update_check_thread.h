// The update-check thread (id 9997): once a day, or at once when asked, it
// starts the program's checking instance ("-progupdate" with the number of
// UWM_UPDATE_CHECK_PROGRESS), which looks for a newer version and reports
// back through that message. The thread only starts the process and records
// the check; it is paused while automatic updating is off.
//
// Its parameters are filled by the starter (startUpdateCheckThread) while
// the thread is paused; only `checkNow` may change while it works.
#pragma once

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/thread_control.h"

inline constexpr std::chrono::milliseconds kUpdateCheckIdle{200};
inline constexpr std::chrono::milliseconds kUpdateCheckStepInterval{5000};
// A check is due one day after the last.
inline constexpr std::time_t kUpdateCheckInterval = 24 * 60 * 60;
// After a checking instance could not be started, the next try waits this
// long (the last check stays as it was).
inline constexpr std::time_t kUpdateCheckRetryAfterFailure = 60 * 60;
// Status line 1 while a check starts (a failed start adds ": " and why).
inline constexpr const char* kUpdateCheckStatusText = "Look for program update";

class UpdateCheckThread {
 public:
  struct Params {
    ThreadControl* control = nullptr;
    bool markerPresent = false;          // the marker of a downloaded update existed at start
    std::time_t lastCheck = 0;           // from the setting LastUpdateDate at start
    std::time_t secondTime = 0;          // cleared at start
    std::atomic<bool> checkNow{false};
    std::atomic<bool>* checkDone = nullptr;  // the caller's check-done flag, or none
    std::time_t retryAfter = 0;          // no new try before this, after a failed start
  };
  // How the checking instance is started (an argument vector); tests put
  // their own. Returns false with `error` when it could not be started.
  using ProcessStarter = std::function<bool(const std::vector<std::string>& argv, std::string* error)>;

  UpdateCheckThread();
  ~UpdateCheckThread() { control_.requireEnded(); }

  // Starts the routine idle, unless a thread runs already.
  std::thread::id start();
  ThreadControl& control() { return control_; }
  Params& params() { return params_; }

  // checkNow, when a thread was started (false otherwise).
  bool isCheckNow() const;
  // Sets checkNow when a thread was started.
  void setCheckNow(bool checkNow);
  // Starts the checking instance: status line 1 says so, and the program
  // itself runs with "-progupdate <UWM_UPDATE_CHECK_PROGRESS>". Started, the
  // check counts as done at `now` (stored as LastUpdateDate, the caller's
  // done flag set, checkNow cleared) and true is returned. Not started, the
  // failure goes to status line 1, checkNow is cleared, nothing is recorded
  // and the next try waits kUpdateCheckRetryAfterFailure.
  bool runCheck(std::time_t now);

  void setProcessStarter(ProcessStarter starter) { starter_ = std::move(starter); }

 private:
  // The normal class, though it only waits: a process takes the class of
  // the thread that starts it and, unprivileged, can never leave the idle
  // class. The checking instance started from here starts the installer
  // (shown to the user), and the installer the new program.
  ThreadControl control_{WorkerPriority::UserFacing};
  Params params_;
  ProcessStarter starter_;
};

// Whether a check is due at `now`: asked for, or more than a day after the
// last one.
bool isUpdateCheckDue(std::time_t lastCheck, std::time_t now, bool checkNow);

// The thread routine (the worker protocol: idle 200 ms, a step every 5 s)
// and its step, which runs the check when it is due.
void updateCheckThread(UpdateCheckThread* worker);
bool updateCheckStep(UpdateCheckThread& worker, std::time_t now);

// The program's update-check thread.
extern UpdateCheckThread theUpdateCheckThread;

// Hands the thread the last check (the setting LastUpdateDate), whether the
// marker of a downloaded update exists, check-now and the caller's done
// flag, starts it unless it runs, and lets it work with the new values. A
// running thread is paused (waiting) before its values change.
void startUpdateCheckThread(bool checkNow, std::atomic<bool>* checkDone,
                            UpdateCheckThread& thread = theUpdateCheckThread);
// Asks the thread to pause without waiting (automatic checking switched off).
void pauseUpdateCheckThread(UpdateCheckThread& thread = theUpdateCheckThread);
