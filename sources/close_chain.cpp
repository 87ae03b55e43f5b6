/*
 * Passes a close request on to the child dialog or box being run, else ends the dialog at once;
 * the end runs only once.
 */
#include "sources/close_chain.h"

#include "core/warning_box.h"
#include "kit/warning_dlg.h"

void CloseChain::end(int result) {
  if (ending_) return;
  ending_ = true;
  dialog_.EndDialog(result);
}

std::uint32_t CloseChain::request(const platform::WindowMessage& message) {
  if (ending_) return message.message;
  requested_ = true;
  if (child_) {
    child_->OnWindowMessage(message);
  } else if (box_) {
    box_->OnCancel();
  } else {
    end(IDCANCEL);
  }
  return message.message;
}

bool CloseChain::endedByRequest() {
  // A request taken during a child or box run is honoured here, after that run has returned.
  if (!requested_) return false;
  end(IDCANCEL);
  return true;
}
