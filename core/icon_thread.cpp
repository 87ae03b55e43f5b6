#include "core/icon_thread.h"

#include "core/registered_messages.h"

namespace {

constexpr std::chrono::milliseconds kTick{200};

}  // namespace

IconThread theIconThread;

std::thread::id IconThread::start(std::time_t nextFrameTime, std::chrono::seconds frameInterval,
                                  const ThreadControl* indexThread) {
  if (control_.isRunning()) return control_.getThreadId();
  params_.nextFrameTime = nextFrameTime;
  params_.frameInterval = frameInterval;
  params_.indexThread = indexThread;
  return control_.start(iconThread, &params_, kIconThreadId);
}

void IconThread::DelayedMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                                std::int32_t ticks) {
  // An item without ticks would never be counted down and would swallow every
  // equal message after it.
  params_.delayedMessages.addUnique(std::make_unique<DelayedMessageItem>(message, wParam, lParam, ticks < 1 ? 1 : ticks));
}

void IconThread::removeDelayedMessages(std::uint32_t message) {
  // No holding: the removal is one step under the queue's inner mutex, as is
  // the icon thread's walk, so the caller (mostly the main window) never
  // waits for the icon thread's step.
  params_.delayedMessages.removeMessages(message);
}

bool IconThread::hasDelayedMessages() const { return params_.delayedMessages.hasItems(); }

void iconThreadStep(IconThread::Params* params) {
  if (!params->indexThread || !params->indexThread->isBusy()) {
    const std::time_t now = std::time(nullptr);
    if (now > params->nextFrameTime) {
      platform::postMessage(platform::HWND_BROADCAST, UWM_UPDATE_TRAY_ICON, 0,
                            params->framesPosted % 2 == 0 ? -1 : -2);
      ++params->framesPosted;
      params->nextFrameTime = now + params->frameInterval.count();
    }
  }
  DelayedMessageList& queue = params->delayedMessages;
  if (!queue.hasItems()) return;
  std::vector<platform::WindowMessage> due;
  if (WorkQueue::Hold hold(queue); hold) due = queue.takeDueMessages();
  for (platform::WindowMessage& message : due) platform::postMessage(std::move(message));
}

void iconThread(IconThread::Params* params) { params->control->runWorkLoop(kTick, kTick, [params] { iconThreadStep(params); }); }

void postDelayedMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, std::int32_t ticks) {
  theIconThread.DelayedMessage(message, wParam, lParam, ticks);
}

void removeDelayedMessages(std::uint32_t message) { theIconThread.removeDelayedMessages(message); }
