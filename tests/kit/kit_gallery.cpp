// Shows the kit's windows one after the other and photographs the screen,
// for a person to look at:  scripts/with_display.sh kit_gallery LANG OUTDIR
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "core/registered_messages.h"
#include "tests/kit/gui_test_support.h"
#include "kit/progress_win.h"
#include "kit/skin.h"
#include "kit/wbutton.h"
#include "kit/skin_background.h"
#include "kit/warning_dlg.h"
#include "kit/window_kit.h"
#include "wlib/langstring.h"

namespace {

// Set once in main before any box is shown; photograph reads both to name every file.
std::string outFolder;
std::string language;

// Settles 40 rounds so the box is painted and placed before the shot; "warning-ok" in French lands
// in OUTDIR/warning-ok-FR.png, and a failed shot is only reported so the remaining windows are
// still photographed.
void photograph(const std::string& name) {
  settle(40);
  if (!photographScreen(outFolder + "/" + name + "-" + language + ".png")) std::fprintf(stderr, "screenshot %s failed\n", name.c_str());
}

void showBox(const std::string& name, int kind, const char* first, const char* second, const char* title) {
  CWarningDlg box;
  box.setKind(kind);
  box.setTextPointers(first, second, title);
  // The timer fires inside DoModal's own loop; once the box is mapped it photographs it and ends
  // it with IDCANCEL, which is what lets DoModal return. It must be made before DoModal starts and
  // live until it returns.
  WhenShown<CWarningDlg> shoot([&name](CWarningDlg& shown) {
    photograph(name);
    shown.EndDialog(IDCANCEL);
  });
  box.DoModal();
}

class GalleryApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  // With fewer than two arguments nothing is shown and the exit status is 2.
  if (argc < 3) {
    std::fprintf(stderr, "usage: kit_gallery LANG OUTDIR\n");
    return 2;
  }
  language = argv[1];
  outFolder = argv[2];
  wxApp::SetInstance(new GalleryApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    registerProgramMessages();
    LangString::SetModuleFolder(BRISVANE_LANG_DIR);
    LangString::SetDefaultName("BVLang" + language + ".lng");
    installWindowKit(BRISVANE_SKIN_DIR);
    bool lightHeader = false;
    // The button text colour follows the skin: the header image decides whether the header is
    // light, and one of two default colours is picked from that.
    const SkinColours colours = skinColoursOfHeader(Skin::image(headerBitmapId()), &lightHeader);
    installSkinColours([colours] { return colours; });
    WButton::SetDefaultTextColour(lightHeader ? 0x684500 : 0xFFFFFF);
    showBox("warning-question", 6,
            "Replace the file \"report.odt\" in the folder \"Documents\" with the newer one from the stick?",
            "The file in the folder was changed on 12 March; the one on the stick on 14 March.", nullptr);
    showBox("warning-check", 1, "The index is more than 30 days old. Searching may miss newer files.", nullptr,
            nullptr);
    showBox("warning-ok", 3, "The folder could not be opened.", nullptr, "Brisvane");
    // Texts that do not fit as they stand: a long path, a long list of
    // files, a text taller than the screen; and a box raised without a title.
    std::string path = "/home/user";
    while (path.size() < 300) path += "/Documents";
    showBox("warning-long-path", 3, path.c_str(), nullptr, nullptr);
    std::string list;
    // Eighty lines, one file per line, far more than the box can show at once.
    for (int i = 1; i <= 80; ++i) list += "/home/user/Documents/report-" + std::to_string(i) + ".odt\n";
    showBox("warning-file-list", 4, "These files were not moved to the trash:", list.c_str(), nullptr);
    std::string words;
    // 3000 repetitions make 18000 bytes of text.
    for (int i = 0; i < 3000; ++i) words += "wordy ";
    showBox("warning-tall-text", 7, words.c_str(), nullptr, nullptr);
    CWarningDlg untitled;
    untitled.setKind(3);
    // No text comes from the language module for any of the three parts, so only the pointer text
    // below is shown.
    untitled.setTextIds(kNoTextId, kNoTextId, kNoTextId);
    untitled.setTextPointers("The disc was ejected.", nullptr, nullptr);
    WhenShown<CWarningDlg> shootUntitled([](CWarningDlg& shown) {
      photograph("warning-untitled");
      shown.EndDialog(IDCANCEL);
    });
    untitled.DoModal();
    // The progress window is not modal, so it is photographed directly, at 62 of a range from 0 to
    // 100.
    auto* progress = new ProgressWin(nullptr);
    progress->Create();
    progress->Show();
    progress->setRange("Downloading the program update...", 0, 100, 1);
    progress->setPos(62);
    photograph("progress");
    progress->Destroy();
    // The destroyed window is deleted before the kit it drew with is removed.
    settle();
    removeWindowKit();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
