// A source dialog's part in the close chain. A close request
// (UWM_CLOSE_CHILD_DIALOG) goes first to the box or child dialog that the
// dialog runs; the dialog itself ends, cancelled, once that run has
// returned, since on GTK a modal run can only end from the innermost one.
// With nothing open it ends at once. The dialog asks endedByRequest after
// each box or child run and stops what it was doing when that is true.
#pragma once

#include <cstdint>

#include "platform/message_bus.h"

class CBVDialog;
class CWarningDlg;

class CloseChain {
 public:
  explicit CloseChain(CBVDialog& dialog) : dialog_(dialog) {}

  // Where showWarningDlg keeps the dialog's open box.
  CWarningDlg** box() { return &box_; }
  // The child dialog running now; null once its run is over.
  void setChild(CBVDialog* child) { child_ = child; }

  bool ending() const { return ending_; }
  // Ends the dialog with `result`, once.
  void end(int result);
  // Takes a close request; answers the message's number.
  std::uint32_t request(const platform::WindowMessage& message);
  // Whether a close request came during the last run of a box or child;
  // the dialog is then ended.
  bool endedByRequest();

 private:
  CBVDialog& dialog_;
  CWarningDlg* box_ = nullptr;
  CBVDialog* child_ = nullptr;
  bool requested_ = false;
  bool ending_ = false;
};
