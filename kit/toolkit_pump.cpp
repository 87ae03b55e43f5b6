#include "kit/toolkit_pump.h"

#include <wx/app.h>

bool ToolkitPump::hasPendingMessages() {
  // One yield per pumpMessages: it dispatches everything that waits.
  if (yielded_) {
    yielded_ = false;
    return false;
  }
  return wxTheApp != nullptr;
}

bool ToolkitPump::pumpMessage() {
  yielded_ = true;
  wxTheApp->Yield(true);
  return true;
}
