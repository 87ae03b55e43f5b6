/*
 * A mutex-guarded count of live WaitCursors: the one that raises it from 0 shows the busy cursor,
 * the one that brings it back to 0 restores it.
 */
#include "core/wait_cursor.h"

#include <mutex>

namespace {

std::mutex cursorMutex;
std::function<void()> showBusyCursor;
std::function<void()> restoreCursor;
int depth = 0;

}  // namespace

WaitCursor::WaitCursor() {
  std::lock_guard lock(cursorMutex);
  // The callback runs with the mutex held, so it must not create a WaitCursor.
  if (depth++ == 0 && showBusyCursor) showBusyCursor();
}

WaitCursor::~WaitCursor() {
  std::lock_guard lock(cursorMutex);
  if (--depth == 0 && restoreCursor) restoreCursor();
}

void WaitCursor::setCursorControl(std::function<void()> showBusy, std::function<void()> restore) {
  std::lock_guard lock(cursorMutex);
  showBusyCursor = std::move(showBusy);
  restoreCursor = std::move(restore);
}
