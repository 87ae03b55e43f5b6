// The window kit's tests run inside a wxApp with the kit installed: skin and
// language modules from the sources, the program's messages registered.
#include <gtest/gtest.h>

#include <glib.h>

#include <cstring>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "core/message_pump.h"
#include "core/registered_messages.h"
#include "kit/chooser_child.h"
#include "kit/window_kit.h"
#include "wlib/langstring.h"

// GTK, GLib and fontconfig keep caches for the life of the process; they are
// not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libgio-2.0\n"
         "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libX11\nleak:libdbus\nleak:libatk\n"
         "leak:libharfbuzz\nleak:libgdk_pixbuf\nleak:libEGL\nleak:libGLX\nleak:libepoxy\nleak:libatspi\n";
}

namespace {

// A failed wx check fails the running test instead of opening a dialog.
void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line) << "wx check failed in " << func.utf8_str() << ": " << cond.utf8_str() << " "
                                        << msg.utf8_str();
}

// A critical message of GTK or GLib (a widget given a size it cannot take,
// a call on a widget in the wrong state) fails the running test: the
// toolkit goes on, but what it draws is no longer what the kit asked for.
GLogWriterOutput failOnCritical(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
    std::string message = "(no message)";
    for (gsize i = 0; i < count; ++i)
      if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0)
        message = static_cast<const char*>(fields[i].value);
    ADD_FAILURE() << "critical message from the toolkit: " << message;
  }
  return g_log_writer_default(level, fields, count, data);
}

class KitTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  // The choosers' child is this program, as in the program's own.
  if (argc >= 2 && std::strcmp(argv[1], "-chooser") == 0) return runChooserChild();
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  wxSetAssertHandler(failOnAssert);
  g_log_set_writer_func(failOnCritical, nullptr, nullptr);
  wxApp::SetInstance(new KitTestApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  int status = 0;
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    setMainThread();
    registerProgramMessages();
    LangString::SetModuleFolder(BRISVANE_LANG_DIR);
    LangString::SetDefaultName("BVLangEN.lng");
    installWindowKit(BRISVANE_SKIN_DIR);
    // The tests answer the toolkit's choosers as a user does, in this
    // process; the road through the child has tests of its own.
    runChoosersInThisProcess(true);
    status = RUN_ALL_TESTS();
    removeWindowKit();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
