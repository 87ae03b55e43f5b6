// The folder chooser takes and gives folders as the file system's bytes: a
// start folder not named in UTF-8 is where it opens, and a folder so named
// is chosen as it is, not refused as missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <wx/frame.h>

#include "core/warning_box.h"
#include "kit/folder_picker.h"
#include "kit/warning_dlg.h"
#include "tests/kit/desktop_chooser_answer.h"
#include "tests/kit/gui_test_support.h"

TEST(FolderPickerNames, AFolderNotNamedInUtf8IsChosenAsItIs) {
  std::string base = ::testing::TempDir() + "names-XXXXXX";
  ASSERT_TRUE(mkdtemp(base.data()));
  // Latin-1, as an older disk or another system names them.
  const std::string start = base + "/Dossier r\xE9serv\xE9", chosen = start + "/caf\xE9";
  std::filesystem::create_directories(chosen);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "folders", wxPoint(50, 50), wxSize(300, 200));
  frame->Show();
  settle();

  int refusals = 0;
  installWarningBox([&](const WarningRequest&, bool*) {
    ++refusals;
    return 1;
  });
  DesktopChooserAnswer answer(chosen, {});
  EXPECT_EQ(browseForFolder(frame, start, false), chosen);
  EXPECT_TRUE(answer.answered());
  EXPECT_EQ(answer.openedIn(), start);
  EXPECT_EQ(refusals, 0);
  EXPECT_EQ(answer.shownAgain(), 0);
  installWarningDialogs();  // the kit's own boxes again

  frame->Destroy();
  settle();
  std::filesystem::remove_all(base);
}
