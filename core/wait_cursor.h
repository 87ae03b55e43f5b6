// WaitCursor: the busy cursor for the lifetime of the object, engine half.
// The window half installs what showing and ending the busy cursor means;
// without it a WaitCursor does nothing, so engine code may use it freely.
// Nested WaitCursors keep the busy cursor until the outermost one ends.
#pragma once

#include <functional>

class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

  static void setCursorControl(std::function<void()> showBusy, std::function<void()> restore);
};
