// The CD/DVD index wizard: Build writes "BVindex.bvt" into the chosen folder
// on a worker while the window goes on handling events, keeps every path
// below the folder, leaves no work file, and adds no source; a stop leaves
// no file; the chooser's all state takes every type.
#include "sources/index_cd_wiz.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "core/app_paths.h"
#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "core/status_line.h"
#include "index/store/index_database.h"
#include "index/text/text_front_source.h"
#include "sources/data_sources_menu_dlg.h"
#include "sources/source_dialog_launchers.h"
#include "tests/core/list_file_test_support.h"
#include "tests/sources/sources_fixture.h"
#include "kit/skin.h"
#include "kit/skin_background.h"
#include "kit/wbutton.h"
#include "kit/wedit.h"
#include "wlib/fill_in_texts.h"

namespace fs = std::filesystem;

namespace {

// The paths an index holds (files and folders), as stored.
std::set<std::string> storedPaths(const std::string& indexPath) {
  std::set<std::string> paths;
  IndexDatabase db;
  if (!db.open(indexPath, true, nullptr, nullptr, nullptr, 30, true)) return paths;
  char buffer[4096];
  for (int entry = 1; entry < db.fileEntryCount(); ++entry)
    if (const char* line = db.getFilePath(entry, buffer, sizeof buffer)) {
      const std::string text(line);
      if (!text.empty() && text != "<") paths.insert(text.substr(0, text.find('\t')));
    }
  return paths;
}

// The names in a folder (not below it).
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class CdWizardTest : public SourcesTest {
 protected:
  void SetUp() override {
    SourcesTest::SetUp();
    disc_ = dir_ + "/disc";
    fs::create_directories(disc_ + "/sub");
    std::ofstream(disc_ + "/a.txt") << "brisvanecd alpha\n";
    std::ofstream(disc_ + "/sub/b.txt") << "beta words\n";
    std::ofstream(disc_ + "/notes.zzz") << "zedword\n";
    std::ofstream(disc_ + "/README") << "plainword\n";
    sourceList_ = testsupport::readBytes(getSourceListPath());
    // The build waits at its first file until the test lets it go.
    CIndexCDWiz::setTextOpener([this](const std::string& path) {
      held_ = true;
      while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return textFrontOpener()(path);
    });
  }
  void TearDown() override {
    released_ = true;
    CIndexCDWiz::setTextOpener({});
    SourcesTest::TearDown();
  }

  // Runs the wizard, `script` acting on it while it is shown; its answer.
  int run(const std::function<void(CIndexCDWiz&)>& script) {
    CIndexCDWiz wizard;
    WhenShown<CIndexCDWiz> act([&](CIndexCDWiz& shown) { script(shown); });
    const int answer = wizard.DoModal();
    EXPECT_TRUE(act.done());
    return answer;
  }
  static void click(CIndexCDWiz& wizard, int id) {
    wxWindow* target = wizard.FindWindow(id);
    ASSERT_NE(target, nullptr) << id;
    wxUIActionSimulator input;
    movePointer(input, screenCentre(*target));
    input.MouseClick();
    settle();
  }
  // Chooses the disc folder through the picker.
  void chooseDisc(CIndexCDWiz& wizard) {
    picks = {disc_};
    click(wizard, cdids::ChooseFolder);
    ASSERT_EQ(wizard.folder(), disc_);
  }
  static bool waitForEnd(CIndexCDWiz& wizard) {
    return pumpUntil([&] { return !wizard.isBuilding(); });
  }
  // No work file of a build is left in the folder nor in the work folder.
  void expectNoWorkFiles() {
    for (const std::string& name : namesIn(disc_))
      EXPECT_TRUE(name.rfind("BVindex", 0) != 0 || name == "BVindex.bvt") << name;
    for (const auto& entry : fs::directory_iterator(getWorkPath()))
      EXPECT_NE(entry.path().filename().string().rfind("BVcdindex-", 0), 0u) << entry.path();
  }

  std::string disc_;
  std::string sourceList_;
  std::atomic<bool> held_{false};
  std::atomic<bool> released_{false};
};

}  // namespace

TEST_F(CdWizardTest, BuildWritesTheDiscIndexOnAWorkerWhileTheWindowStaysLive) {
  std::string name;
  EXPECT_EQ(run([&](CIndexCDWiz& wizard) {
              chooseDisc(wizard);
              click(wizard, cdids::Build);
              ASSERT_TRUE(wizard.isBuilding());
              EXPECT_FALSE(wizard.FindWindow(cdids::Folder)->IsEnabled());
              // The build is held inside its walk; an event posted now is
              // handled at once.
              ASSERT_TRUE(pumpUntil([&] { return held_.load(); }));
              bool handledMidBuild = false;
              wizard.CallAfter([&] { handledMidBuild = wizard.isBuilding(); });
              EXPECT_TRUE(pumpUntil([&] { return handledMidBuild; }));
              released_ = true;
              ASSERT_TRUE(waitForEnd(wizard));
              ASSERT_TRUE(wizard.lastResult() && wizard.lastResult()->built()) << wizard.lastResult()->error;
              EXPECT_TRUE(wizard.FindWindow(cdids::Folder)->IsEnabled());
              EXPECT_EQ(wizard.statusText(), fillInTexts(text(9371), {"3"}));
              // The empty name became the default, and a second build keeps it.
              name = wizard.name();
              click(wizard, cdids::Build);
              ASSERT_TRUE(waitForEnd(wizard));
              EXPECT_EQ(wizard.name(), name);
              click(wizard, kCloseBoxId);
            }),
            IDOK);
  EXPECT_EQ(name.rfind("CD/DVD ", 0), 0u) << name;
  EXPECT_GT(name.size(), 7u);

  const std::string index = disc_ + "/BVindex.bvt";
  // Paths below the folder, as they will lie below the disc's root; the
  // default types take neither ".zzz" nor a name without extension.
  EXPECT_EQ(storedPaths(index), (std::set<std::string>{"/", "/a.txt", "/sub/", "/sub/b.txt"}));
  IndexDatabase db;
  ASSERT_TRUE(db.openFile(index, true));
  EXPECT_EQ(db.header().description, name);
  expectNoWorkFiles();
  EXPECT_EQ(testsupport::readBytes(getSourceListPath()), sourceList_) << "no source is added";
}

// A second Build, the close box or a close request (the main window
// closing) stops the build: nothing is written, and the wizard ends only
// after its worker.
TEST_F(CdWizardTest, AStopLeavesNoFile) {
  constexpr int kCloseRequest = 0;
  for (const int stopper : {int(cdids::Build), kCloseBoxId, kCloseRequest}) {
    SCOPED_TRACE(stopper);
    held_ = false;
    released_ = false;
    bool endedWhileBuilding = false;
    CIndexCDWiz* running = nullptr;
    run([&](CIndexCDWiz& wizard) {
      running = &wizard;
      chooseDisc(wizard);
      click(wizard, cdids::Build);
      ASSERT_TRUE(pumpUntil([&] { return held_.load(); }));
      if (stopper == kCloseRequest) {
        platform::WindowMessage request;
        request.message = UWM_CLOSE_CHILD_DIALOG;
        wizard.OnWindowMessage(request);
      } else {
        click(wizard, stopper);
      }
      EXPECT_EQ(wizard.statusText(), text(9376));
      endedWhileBuilding = !wizard.IsShown();
      released_ = true;
      if (stopper == cdids::Build) {
        ASSERT_TRUE(waitForEnd(wizard));
        EXPECT_EQ(wizard.lastResult()->outcome, IndexBuildResult::Outcome::Cancelled);
        EXPECT_EQ(wizard.statusText(), text(9372));
        wizard.OnCancel();
      }
    });
    EXPECT_FALSE(endedWhileBuilding);
    EXPECT_FALSE(fs::exists(disc_ + "/BVindex.bvt"));
    expectNoWorkFiles();
  }
}

// The main window's close reaches a wizard opened from the data-sources
// popup through the popup: the build stops, the wizard ends once it has,
// and then the popup; nothing is written.
TEST_F(CdWizardTest, ThePopupClosedMidBuildEndsTheWizardAfterItsBuild) {
  setSourceDialogMaker(SourceDialogKind::CdDvdIndex, [](wxWindow* parent) -> std::unique_ptr<CBVDialog> {
    return std::make_unique<CIndexCDWiz>(parent);
  });
  DataSourcesMenuDlg popup;
  bool wizardEnded = false;
  WhenShown<DataSourcesMenuDlg> act([&](DataSourcesMenuDlg& shown) {
    WhenShown<CIndexCDWiz> building([&](CIndexCDWiz& wizard) {
      chooseDisc(wizard);
      click(wizard, cdids::Build);
      ASSERT_TRUE(pumpUntil([&] { return held_.load(); }));
      shown.OnCancel();
      settle();
      EXPECT_TRUE(wizard.IsShown());
      EXPECT_EQ(wizard.statusText(), text(9376));
      released_ = true;
    });
    wxCommandEvent press(wxEVT_BUTTON, sourcesmenu::CdDvdIndex);
    shown.GetEventHandler()->ProcessEvent(press);
    wizardEnded = true;
  });
  EXPECT_EQ(popup.DoModal(), IDCANCEL);
  setSourceDialogMaker(SourceDialogKind::CdDvdIndex, {});
  EXPECT_TRUE(wizardEnded);
  EXPECT_FALSE(fs::exists(disc_ + "/BVindex.bvt"));
  expectNoWorkFiles();
}

// The chooser's all state, reached by Select All from a smaller list, takes
// every type: the default would take only the three groups.
TEST_F(CdWizardTest, TheChoosersAllStateTakesEveryType) {
  released_ = true;
  run([&](CIndexCDWiz& wizard) {
    chooseDisc(wizard);
    WhenShown<CExtensionsWin> narrow([](CExtensionsWin& chooser) {
      chooser.OnSelectNone();
      chooser.OnCellClick(0, kTickColumn);  // one type alone
      chooser.OnAccept();
    });
    click(wizard, cdids::ChooseTypes);
    ASSERT_TRUE(narrow.done());
    ASSERT_TRUE(wizard.fileTypes());
    EXPECT_NE(*wizard.fileTypes(), "");
    EXPECT_EQ(wizard.control<WButton>(cdids::ChooseTypes)->drawnBitmapId(), 338);
    WhenShown<CExtensionsWin> all([](CExtensionsWin& chooser) {
      chooser.OnSelectAll();
      chooser.OnAccept();
    });
    click(wizard, cdids::ChooseTypes);
    ASSERT_TRUE(all.done());
    EXPECT_EQ(wizard.fileTypes(), "");
    click(wizard, cdids::Build);
    ASSERT_TRUE(waitForEnd(wizard));
    wizard.OnCancel();
  });
  EXPECT_EQ(storedPaths(disc_ + "/BVindex.bvt"),
            (std::set<std::string>{"/", "/README", "/a.txt", "/notes.zzz", "/sub/", "/sub/b.txt"}));
}

// A disc's index is not the program's: its build leaves the main window's
// status line, tray icon and the live updates of the local index alone, and
// announces no index ready.
TEST_F(CdWizardTest, ADiscBuildTellsTheMainWindowNothing) {
  registerProgramMessages();
  setStatusTarget(platform::HWND_BROADCAST, UWM_UPDATE_STATUS_LINE);
  setStatusLine("the local index's line", 2);
  std::mutex mutex;
  std::vector<std::uint32_t> broadcast;
  platform::installBroadcastForwarder([&](platform::WindowMessage&& message) {
    std::lock_guard lock(mutex);
    broadcast.push_back(message.message);
  });
  const std::atomic<bool> stop{false};
  const IndexBuildResult built = buildCdIndex({disc_, "Disc", cdIndexFileTypes(std::nullopt), {}}, stop);
  setStatusTarget(0, 0);
  platform::installBroadcastForwarder({});
  ASSERT_TRUE(built.built()) << built.error;
  for (const std::uint32_t message : {UWM_UPDATE_STATUS_LINE, UWM_UPDATE_TRAY_ICON, UWM_HOLD_UPDATE_INDEX})
    EXPECT_EQ(std::count(broadcast.begin(), broadcast.end(), message), 0) << message;
  EXPECT_EQ(getStatusLine(2), "the local index's line");
}

TEST(CdIndexFileTypes, TheGroupsComeBeforeTheChoiceUnlessEveryTypeIsChosen) {
  const struct {
    std::optional<std::string> chosen;
    const char* types;
  } cases[] = {
      {std::nullopt, ":DOCS:MMEDIA:INET."},
      {".DOC.", ":DOCS:MMEDIA:INET.DOC."},
      {"DOC.", ":DOCS:MMEDIA:INET.DOC."},
      {".BRISVANE_NO_EXTENSIONS.", ":DOCS:MMEDIA:INET.BRISVANE_NO_EXTENSIONS."},
      {"", ".*"},
  };
  for (const auto& c : cases) EXPECT_EQ(cdIndexFileTypes(c.chosen), c.types) << c.chosen.value_or("(none)");
}

// The chooser opens on what the build takes: closed unchanged, it leaves
// the disc's index to the three groups.
TEST_F(CdWizardTest, TheChooserOpensOnTheTypesTheBuildTakes) {
  released_ = true;
  std::string opened;
  run([&](CIndexCDWiz& wizard) {
    chooseDisc(wizard);
    WhenShown<CExtensionsWin> look([&](CExtensionsWin& chooser) {
      opened = chooser.getExtensions();
      wxUIActionSimulator input;
      movePointer(input, screenCentre(*chooser.FindWindow(kCloseBoxId)));
      input.MouseClick();
    });
    click(wizard, cdids::ChooseTypes);
    ASSERT_TRUE(pumpUntil([&] { return look.done() && wizard.fileTypes().has_value(); }));
    click(wizard, cdids::Build);
    ASSERT_TRUE(waitForEnd(wizard));
    wizard.OnCancel();
  });
  EXPECT_EQ(opened, ".TXT.DOC.PDF.MP3.HTM.HTML.");
  EXPECT_EQ(storedPaths(disc_ + "/BVindex.bvt"), (std::set<std::string>{"/", "/a.txt", "/sub/", "/sub/b.txt"}));
}

TEST(CdIndexChooserList, TheGroupsTickedWithEachChosenTypeOnce) {
  const struct {
    std::optional<std::string> chosen;
    const char* list;
  } cases[] = {
      {std::nullopt, ".TXT.DOC.PDF.MP3.HTM.HTML."},
      {".txt.doc.pdf.mp3.htm.html.rtf.", ".TXT.DOC.PDF.MP3.HTM.HTML.rtf."},
      {".BRISVANE_NO_EXTENSIONS.", ".TXT.DOC.PDF.MP3.HTM.HTML."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cdIndexChooserList(c.chosen), c.list) << c.chosen.value_or("(none)");
}

TEST_F(CdWizardTest, WithoutAFolderNothingIsBuiltAndACancelledPickerKeepsTheFolder) {
  run([&](CIndexCDWiz& wizard) {
    EXPECT_EQ(wizard.folder(), "");
    click(wizard, cdids::Build);
    EXPECT_FALSE(wizard.isBuilding());
    EXPECT_EQ(wizard.statusText(), text(9375));
    chooseDisc(wizard);
    click(wizard, cdids::ChooseFolder);  // cancelled
    EXPECT_EQ(wizard.folder(), disc_);
    EXPECT_EQ(pickerStarts.back(), disc_);
    wizard.OnCancel();
  });
  EXPECT_FALSE(fs::exists(disc_ + "/BVindex.bvt"));
}

// A disc folder named in Latin-1 is kept as the chooser gave it and built
// there, though its box cannot show it as it is.
TEST_F(CdWizardTest, AFolderNotNamedInUtf8IsKeptAsChosen) {
  const std::string latin = dir_ + "/disque r\xE9serv\xE9";
  fs::create_directories(latin);
  std::ofstream(latin + "/a.txt") << "brisvanecd alpha\n";
  run([&](CIndexCDWiz& wizard) {
    picks = {latin};
    click(wizard, cdids::ChooseFolder);
    EXPECT_EQ(wizard.folder(), latin);
    // Built there, the box's text not taken for the folder.
    released_ = true;
    click(wizard, cdids::Build);
    EXPECT_TRUE(waitForEnd(wizard));
    EXPECT_TRUE(wizard.lastResult() && wizard.lastResult()->built()) << wizard.statusText();
    EXPECT_TRUE(fs::exists(latin + "/BVindex.bvt"));
    wizard.OnCancel();
  });
}

// Screenshots for a person to look at: the wizard after a build, in each
// language, written as PNG files into the folder BRISVANE_SHOTS names. Run
// with --gtest_also_run_disabled_tests.
TEST_F(CdWizardTest, DISABLED_Screenshots) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  ASSERT_NE(folder, nullptr);
  released_ = true;
  installSkinColours([] { return skinColoursOfHeader(Skin::image(534)); });
  for (const char* code : {"EN", "ES", "FR"}) {
    LangString::SetDefaultName(std::string("BVLang") + code + ".lng");
    run([&](CIndexCDWiz& wizard) {
      chooseDisc(wizard);
      click(wizard, cdids::Build);
      ASSERT_TRUE(waitForEnd(wizard));
      settle(60);
      EXPECT_TRUE(photographScreen(std::string(folder) + "/cdwizard-" + code + ".png"));
      wizard.OnCancel();
    });
  }
  LangString::SetDefaultName("BVLangEN.lng");
  installSkinColours({});
}

// By the keyboard: the focus starts in the name, a typed name is kept, Tab
// reaches Build and Space presses it; Escape during the build stops it and
// ends the wizard once the build has ended.
TEST_F(CdWizardTest, TheKeyboardNamesBuildsAndEscapes) {
  picks = {disc_};
  const int answer = run([&](CIndexCDWiz& wizard) {
    wxWindow* name = wizard.FindWindow(cdids::Name);
    wxWindow* build = wizard.FindWindow(cdids::Build);
    ASSERT_TRUE(pumpUntil([&] { return name->HasFocus(); }));
    // A chosen folder takes the focus, its text selected.
    wizard.OnChooseFolder();
    EXPECT_TRUE(wizard.FindWindow(cdids::Folder)->HasFocus());
    name->SetFocus();
    ASSERT_TRUE(pumpUntil([&] { return name->HasFocus(); }));
    wxUIActionSimulator input;
    input.Text("Holiday");
    settle();
    for (int tab = 0; tab < 10 && !build->HasFocus(); ++tab) {
      input.Char(WXK_TAB);
      settle();
    }
    ASSERT_TRUE(build->HasFocus());
    input.Char(WXK_SPACE);
    ASSERT_TRUE(pumpUntil([&] { return held_.load(); }));
    EXPECT_TRUE(wizard.isBuilding());
    EXPECT_EQ(wizard.name(), "Holiday");
    input.Char(WXK_ESCAPE);
    settle();
    EXPECT_TRUE(wizard.IsShown());
    released_ = true;
  });
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_FALSE(fs::exists(disc_ + "/BVindex.bvt"));
}
