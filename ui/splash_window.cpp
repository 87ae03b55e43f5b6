/*
 * Holds the shown splash window; closing hides, destroys and clears it once.
 */
#include "ui/splash_window.h"

#include "kit/warning_dlg.h"

CWarningDlg* theSplash = nullptr;

void closeSplash() {
  CWarningDlg* splash = theSplash;
  if (!splash) return;
  theSplash = nullptr;
  splash->Hide();
  splash->Destroy();
}
