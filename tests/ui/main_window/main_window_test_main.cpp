// The window tests (the main window's and the source dialogs') run inside a
// wxApp with the window kit installed: skin and language modules from the
// sources, the program's messages registered, a message pump for the
// windows' waits.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "ui/kit/window_kit.h"
#include "wlib/langstring.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libgio-2.0\n"
         "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libX11\nleak:libdbus\nleak:libatk\n"
         "leak:libharfbuzz\nleak:libgdk_pixbuf\nleak:libEGL\nleak:libGLX\nleak:libepoxy\nleak:libatspi\n";
}

namespace {

class MainWindowTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// The window's waits dispatch the toolkit's events.
class TestPump : public MessagePump {
 public:
  bool hasPendingMessages() override { return wxTheApp->Pending(); }
  bool pumpMessage() override {
    wxTheApp->Dispatch();
    wxTheApp->ProcessPendingEvents();
    return true;
  }
  void postQuit(int) override {}
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  wxApp::SetInstance(new MainWindowTestApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  int status = 0;
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    TestPump pump;
    setMainThread();
    installMessagePump(&pump);
    registerProgramMessages();
    installWindowKit(BRISVANE_SKIN_DIR);
    status = RUN_ALL_TESTS();
    removeWindowKit();
    installMessagePump(nullptr);
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
