#include "app/toolkit.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "core/message_pump.h"
#include "core/user_idle_source.h"
#include "core/wait_cursor.h"
#include "sources/eject_run.h"
#include "ui/source_dialogs.h"
#include "ui/sync_dialogs.h"
#include "kit/shown_text.h"
#include "kit/file_icon_images.h"
#include "kit/toolkit_dialog_language.h"
#include "kit/toolkit_pump.h"
#include "kit/wgridreport.h"
#include "kit/window_kit.h"
#include "kit/window_thread_road.h"

namespace {

// The program's own start-up runs outside the toolkit's OnInit; this one
// only says yes (the base class would parse the command line as its own).
class ToolkitApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  // Every key and mouse event counts as the user's input (for the idle
  // throttle of index work).
  int FilterEvent(wxEvent& event) override {
    if (dynamic_cast<wxKeyEvent*>(&event) || dynamic_cast<wxMouseEvent*>(&event)) noteUserInput();
    return Event_Skip;
  }
};

ToolkitPump toolkitPump;

// The busy cursor is the toolkit's, and only the main thread may touch it.
void showBusyCursor() {
  if (wxIsMainThread()) wxBeginBusyCursor();
}
void restoreCursor() {
  if (wxIsMainThread() && wxIsBusy()) wxEndBusyCursor();
}

}  // namespace

bool Toolkit::start(const char* programPath, std::string* error) {
  if (running_) return true;
  // Window placement, dragging and the tray icon need X11 (also XWayland).
  ::setenv("GDK_BACKEND", "x11", 0);
  // Before the toolkit starts threads of its own: see prepareEnvironment.
  ToolkitDialogLanguage::prepareEnvironment();
  // The toolkit sets the process locale from the environment; the program
  // has chosen its own already, with numbers in the "C" form.
  const char* current = std::setlocale(LC_ALL, nullptr);
  const std::string locale = current ? current : "C";
  wxApp::SetInstance(new ToolkitApp);
  int argc = 1;
  char* argv[] = {const_cast<char*>(programPath), nullptr};
  const bool started = wxEntryStart(argc, argv);
  std::setlocale(LC_ALL, locale.c_str());
  if (!started) {
    if (error) *error = "cannot open the display";
    return false;
  }
  wxTheApp->CallOnInit();
  // The program runs its windows itself (the restart loop): no top-level
  // window's end ends the toolkit.
  wxTheApp->SetExitOnFrameDelete(false);
  // The toolkit's own debugging notes (a desktop without notifications, a
  // focus it did not expect) are not for the user's terminal.
  wxLog::SetLogLevel(wxLOG_Info);
  WaitCursor::setCursorControl(showBusyCursor, restoreCursor);
  installMessagePump(&toolkitPump);
  // Message delivery to the windows, the warning box and the progress
  // window for the engine, the file-type icons, and the source and sync
  // dialogs behind the main window's commands.
  installWindowKit();
  installFileIconImages();
  installSourceDialogs();
  installSyncDialogs();
  running_ = true;
  return true;
}

void Toolkit::stop() {
  if (!running_) return;
  running_ = false;
  // From here on no worker's call reaches the toolkit, and none queued
  // before runs: the application goes at the end of this stop.
  closeWindowThreadRoad();
  removeSyncDialogs();
  removeSourceDialogs();
  // An eject still under way is forgotten.
  endEjectRuns();
  removeFileIconImages();
  removeWindowKit();
  installMessagePump(nullptr);
  WaitCursor::setCursorControl(nullptr, nullptr);
  wxTheApp->OnExit();
  wxEntryCleanup();
}

wxString systemBoxText(const std::string& text) {
  // Bytes that are no UTF-8 (a file name's) show as escapes, never as an
  // empty message.
  wxString shown = shownText(text);
  // A very long text keeps its start and its end, so the box stays on the
  // screen with its OK button.
  constexpr std::size_t kKept = 240;
  if (shown.length() > 2 * kKept) shown = shown.Left(kKept) + wxString::FromUTF8(" … ") + shown.Right(kKept);
  // A path may break after each of its slashes, and a name without blank
  // or slash every 40 characters, so no line is wider than the screen.
  constexpr int kLongestRun = 40;
  const wxUniChar breakHere(0x200B);
  wxString broken;
  int run = 0;
  for (const wxUniChar c : shown) {
    broken += c;
    run = c == ' ' || c == '\n' ? 0 : run + 1;
    if (c == '/' || run == kLongestRun) {
      broken += breakHere;
      run = 0;
    }
  }
  return broken;
}

void showSystemBox(const Toolkit& toolkit, const std::string& text, const std::string& caption) {
  if (toolkit.isRunning()) {
    wxMessageBox(systemBoxText(text), wxString::FromUTF8(caption), wxOK);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}
