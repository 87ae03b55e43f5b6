// The icon thread: every tick (200 ms) it posts the delayed messages whose
// delay has run out, and while the index thread is idle it posts a tray icon
// frame (wParam 0, lParam -1 and -2 in turn) once per frame interval.
// The program stops it explicitly at exit.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

#include "core/delayed_messages.h"
#include "core/thread_control.h"

class IconThread {
 public:
  struct Params {
    ThreadControl* control = nullptr;
    std::time_t nextFrameTime = 0;  // whole seconds
    std::chrono::seconds frameInterval{5};
    DelayedMessageList delayedMessages;
    const ThreadControl* indexThread = nullptr;  // no frames while it is busy
    std::uint32_t framesPosted = 0;
  };

  // Starts the thread (id 9999), idle until resumed. `indexThread` is the
  // index thread's control block, or null when there is none.
  std::thread::id start(std::time_t nextFrameTime, std::chrono::seconds frameInterval,
                        const ThreadControl* indexThread);
  ~IconThread() { control_.requireEnded(); }
  ThreadControl& control() { return control_; }

  // Queues a message for HWND_BROADCAST after `ticks` passes (at least one).
  // Any thread may call it.
  void DelayedMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, std::int32_t ticks);
  // Withdraws every queued item of that message, also those that arrive
  // while the queue is held.
  void removeDelayedMessages(std::uint32_t message);
  bool hasDelayedMessages() const;

 private:
  ThreadControl control_{WorkerPriority::UserFacing};
  Params params_;
};

// The thread routine and its work step (one tick).
void iconThread(IconThread::Params* params);
void iconThreadStep(IconThread::Params* params);

// The program's icon thread.
extern IconThread theIconThread;

// `IconThread::DelayedMessage` and `removeDelayedMessages` of theIconThread.
void postDelayedMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, std::int32_t ticks);
void removeDelayedMessages(std::uint32_t message);
