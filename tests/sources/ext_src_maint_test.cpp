/*
 * Drives the external-source maintenance dialog CExtSrcMaint through modal runs on a test stick
 * holding three indexed media, and checks its grid, sort menu, clipboard reports, toggles,
 * removals, saves and the add wizard. MaintenanceTest's SetUp builds an index for each medium with
 * addMedium and writes a matching record into the list file. run then opens the dialog modally and
 * executes a script once it is shown. The helpers read back the grid rows, the saved list file and
 * the clipboard. Each script ends with a cancel, close or save so that DoModal returns, and tests
 * that install a wizard maker rely on TearDown to clear it.
 */
#include "sources/ext_src_maint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>

#include "core/app_paths.h"
#include "core/data_source_list.h"
#include "core/registered_messages.h"
#include "index/build/index_build.h"
#include "index/store/file_bytes.h"
#include "platform/volumes.h"
#include "sources/source_dialog_launchers.h"
#include "tests/index/build_fixture.h"
#include "tests/core/source_list_samples.h"
#include "tests/sources/sources_fixture.h"
#include "kit/skin.h"
#include "kit/skin_background.h"
#include "kit/wbutton.h"
#include "wlib/fill_in_texts.h"

namespace fs = std::filesystem;

namespace {

using namespace extmaintmenu;

// 2021-03-01, 2019-12-31 and 1985-06-01 at noon UTC: their date texts in
// day-first forms do not sort like the dates.
constexpr int64_t kMarch2021 = 1614600000, kDecember2019 = 1577793600, kJune1985 = 486475200;

// Fixture whose stick holds three media: Alpha (2021, two files), Beta (2019, folders only) and
// Gamma (1985, one file, no file types in its list record).
class MaintenanceTest : public SourcesTest {
 protected:
  void SetUp() override {
    SourcesTest::SetUp();
    // Written before any medium, so the list file already exists when addMedium loads and extends
    // it.
    ASSERT_TRUE(testsupport::writeTwoLocalSources(dir_));
    // On the stick: "alpha" holds files, "beta" only folders, "gamma" a file.
    for (const char* folder : {"alpha/sub", "beta/one/two", "gamma"}) fs::create_directories(stick_ + "/" + folder);
    // The contents fix the sizes the file report must list: "quarterly figures" is 17 bytes and
    // "meeting notes" 13.
    std::ofstream(stick_ + "/alpha/report.txt") << "quarterly figures";
    std::ofstream(stick_ + "/alpha/sub/notes.txt") << "meeting notes";
    std::ofstream(stick_ + "/gamma/old.txt") << "old letter";
    // Alpha and Beta get a file-type pattern; Gamma gets none (withTypes false), which the grid
    // shows as grey text.
    addMedium("ext{A}", "alpha", "Alpha", kMarch2021, true);
    addMedium("ext{B}", "beta", "Beta", kDecember2019, true);
    addMedium("ext{G}", "gamma", "Gamma", kJune1985, false);
  }
  void TearDown() override {
    // Clears any wizard maker a test installed, so the next test starts with no wizard and a
    // disabled Add.
    setSourceDialogMaker(SourceDialogKind::NewExternalSource, {});
    SourcesTest::TearDown();
  }

  // Source keys are paths in the data folder; fileRecords turns them back into bare names such as
  // ext{A} with filename().
  static std::string keyOf(const std::string& name) { return getDataFolder() + "/" + name; }

  // Indexes the stick's `folder` as the external source `name` with the
  // root time `rootTime` and adds it to the list file.
  void addMedium(const std::string& name, const std::string& folder, const char* description, int64_t rootTime,
                 bool withTypes) {
    const std::string key = keyOf(name), root = stick_ + "/" + folder;
    DataSourceList sources;
    // This throwaway list only feeds IndexBuilder. Its root is the absolute stick folder so the
    // build can read the files, while the list file gets "/" + folder below.
    sources.Insert(nullptr, new DataSourceBase('E', true, true, false, true, key, description, "id",
                                               std::string(".*"), root, ""));
    IndexBuilder builder(key, &sources);
    IndexBuildOptions options;
    options.description = description;
    options.rootPath = root.c_str();
    // Reports then show each file by its path on the stick, such as /alpha/report.txt, not by the
    // test's absolute folder.
    options.pathMode = StoredPathMode::OnMedium;
    ASSERT_TRUE(buildIndexFile(builder, indexBuildFiles(key), options).built());
    // The root time as the medium had it.
    const int fd = ::open(getIndexFilePath(key).c_str(), O_WRONLY);
    uint8_t time[8];
    filebytes::storeU64(time, platform::fileTimeFromUnix(rootTime));
    // Overwrites the 8 bytes at offset 4 + 196 = 200 with rootTime in the platform's file-time
    // form, replacing the time the build stored; the count 8 checks that the whole value was
    // written.
    ASSERT_EQ(::pwrite(fd, time, sizeof time, 4 + 196), 8);
    ::close(fd);

    DataSourceList file;
    file.load(getSourceListPath());
    // The list record points at "/" + folder; withTypes false leaves its type pattern as
    // std::nullopt.
    file.Insert(nullptr, new DataSourceBase('E', true, true, false, true, key, description, "id",
                                            withTypes ? std::optional<std::string>(".*") : std::nullopt, "/" + folder,
                                            ""));
    ASSERT_TRUE(file.save());
  }

  // Runs the dialog, `script` acting on it while it is shown; its answer.
  int run(std::function<void(CExtSrcMaint&)> script) {
    // The WhenShown hook runs the script once the modal dialog is up; the script must end the
    // dialog itself or DoModal never returns.
    CExtSrcMaint dialog;
    WhenShown<CExtSrcMaint> act([&](CExtSrcMaint& shown) { script(shown); });
    const int answer = dialog.DoModal();
    // Fails the test if the dialog closed before the script ran.
    EXPECT_TRUE(act.done());
    return answer;
  }
  // Column 1 holds the description, so names lists the rows in display order, such as Alpha, Beta,
  // Gamma under the default name sort.
  static std::vector<std::string> names(CExtSrcMaint& dialog) {
    std::vector<std::string> shown;
    for (int row = 0; row < dialog.sourceGrid()->GetNumberRows(); ++row)
      shown.push_back(dialog.sourceGrid()->table()->cellText(row, 1));
    return shown;
  }
  static int rowOf(CExtSrcMaint& dialog, const std::string& name) {
    const std::vector<std::string> shown = names(dialog);
    // A name that is not shown gives shown.size(), one past the last row.
    return static_cast<int>(std::find(shown.begin(), shown.end(), name) - shown.begin());
  }
  // The external records of the list file: key -> selected.
  static std::map<std::string, bool> fileRecords() {
    // Reads the list file from disk each time, so it shows what a save has written, not the
    // dialog's edit.
    DataSourceList file;
    file.load(getSourceListPath());
    std::map<std::string, bool> records;
    for (int i = 0; i < file.GetCount(); ++i)
      if (file.sourceAt(i)->getType() == 'E')
        records[fs::path(file.sourceAt(i)->getSourceKey()).filename().string()] = file.sourceAt(i)->isSelected();
    return records;
  }
  static std::string clipboardText() {
    std::string text;
    // An unopenable clipboard yields an empty text, which any report check then fails.
    if (!wxTheClipboard->Open()) return text;
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) text = data.GetText().utf8_string();
    wxTheClipboard->Close();
    return text;
  }
  static void putOnClipboard(const std::string& text) {
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
  }
  static void press(int key) {
    wxUIActionSimulator input;
    input.Char(key);
    // Waits so the key event is handled before the test reads the grid.
    settle(30);
  }
};

}  // namespace

TEST_F(MaintenanceTest, EachIndexOpenedShowsItsHeaderInLocalTime) {
  // A record whose index is no index gets no row.
  std::ofstream(getIndexFilePath(keyOf("ext{X}"))) << "not an index";
  {
    DataSourceList file;
    file.load(getSourceListPath());
    file.Insert(nullptr, new DataSourceBase('E', true, true, false, true, keyOf("ext{X}"), "Broken", "id",
                                            std::string(".*"), "/", ""));
    ASSERT_TRUE(file.save());
  }
  {
    testsupport::EnvironmentOverride zone;
    zone.set("TZ", "XYZ-2");  // two hours east of UTC
    // tzset rereads TZ, so the noon UTC of kMarch2021 and kDecember2019 both show as 14:00:00.
    tzset();
    run([&](CExtSrcMaint& dialog) {
    const ReportTable& table = *dialog.sourceGrid()->table();
    EXPECT_EQ(names(dialog), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(table.cellText(0, 3), "14:00:00");
    EXPECT_EQ(table.cellText(1, 3), "14:00:00");
    // EN puts the month first: 2021-03-01 gives 03/01/2021.
    EXPECT_EQ(table.cellText(0, 2), "03/01/2021");
    EXPECT_EQ(table.cellText(2, 2), "");  // before 1990
    EXPECT_EQ(table.cellText(2, 3), "");
    EXPECT_EQ(table.cellText(0, 4), "STICK");
    EXPECT_EQ(table.cellText(0, 5), "1A2B-3C4D");
    EXPECT_EQ(table.cellLook(0, 0).image, 45);
    // Gamma has no file types: grey text.
    EXPECT_FALSE(table.cellLook(0, 1).text.has_value());
    EXPECT_EQ(table.cellLook(2, 1).text, wxColour(0xA0, 0xA0, 0xA0));
    EXPECT_EQ(table.heading(1), text(927));
    EXPECT_EQ(table.cellTip(0, 0), text(921));
    dialog.OnCancel();
  });
    // The date takes the interface language's form, not the desktop's.
    zone.set("LC_ALL", "C");
    LangString::SetDefaultName("BVLangFR.lng");
    run([&](CExtSrcMaint& dialog) {
      EXPECT_EQ(dialog.sourceGrid()->table()->cellText(0, 2), "01/03/2021");
      dialog.OnCancel();
    });
    LangString::SetDefaultName("BVLangEN.lng");
  }
  // By here the override has restored TZ; tzset rereads it so later tests see the normal zone.
  tzset();
}

TEST_F(MaintenanceTest, ToggleRemoveAndCloseSaveIntoTheFileAsItIsThen) {
  // Kept so that, after the save, the test can check that removing Beta left its index file on
  // disk.
  const std::string betaIndex = getIndexFilePath(keyOf("ext{B}"));
  // The one question, whether to remove Beta, is answered yes.
  answers = {IDYES};
  EXPECT_EQ(run([&](CExtSrcMaint& dialog) {
              WGridReport& grid = *dialog.sourceGrid();
              // The picture drawn is the state that will be saved.
              clickCell(grid, rowOf(dialog, "Alpha"), 0);  // no longer searched
              EXPECT_EQ(grid.drawnImage(rowOf(dialog, "Alpha"), 0), 46);
              clickCell(grid, rowOf(dialog, "Gamma"), 0);  // and Space on it: as it was
              EXPECT_EQ(grid.drawnImage(rowOf(dialog, "Gamma"), 0), 46);
              press(WXK_SPACE);
              EXPECT_EQ(grid.drawnImage(rowOf(dialog, "Gamma"), 0), 45);
              clickCell(grid, rowOf(dialog, "Gamma"), 2);  // other columns change nothing
              // OnRemoveSource acts on the cursor row, so the cursor goes to Beta first; column 1
              // keeps it off the toggle column.
              grid.SetGridCursor(rowOf(dialog, "Beta"), 1);
              dialog.OnRemoveSource();
              EXPECT_EQ(names(dialog), (std::vector<std::string>{"Alpha", "Gamma"}));
              // Not yet out of the file.
              EXPECT_EQ(fileRecords().count("ext{B}"), 1u);
              // Another program instance's wizard adds a medium meanwhile.
              ASSERT_TRUE(testsupport::addExternalSource());
              wxUIActionSimulator input;
              // Clicking the close box saves and returns IDOK; the save must merge with the file
              // as it is now, keeping ext{1} from the other instance.
              movePointer(input, screenCentre(*dialog.FindWindow(kCloseBoxId)));
              input.MouseClick();
            }),
            IDOK);
  EXPECT_EQ(boxes, std::vector<std::string>{fillInTexts(text(902), {"Beta"})});
  // Alpha is off after one toggle, Gamma on after two, Beta is gone and ext{1} is kept.
  EXPECT_EQ(fileRecords(), (std::map<std::string, bool>{{"ext{1}", true}, {"ext{A}", false}, {"ext{G}", true}}));
  EXPECT_TRUE(fs::exists(betaIndex));  // the index stays on the disk
  EXPECT_EQ(testsupport::sourceListPaths().front(), dir_ + "/docs");
}

TEST_F(MaintenanceTest, TheKeyboardTogglesAndEscapeDropsTheChanges) {
  // Snapshot for after Escape: IDCANCEL must leave the file untouched.
  const auto before = fileRecords();
  EXPECT_EQ(run([&](CExtSrcMaint& dialog) {
              WGridReport& grid = *dialog.sourceGrid();
              // The keyboard starts in the grid.
              wxWindow* focus = wxWindow::FindFocus();
              EXPECT_TRUE(focus == &grid || (focus && focus->GetParent() == &grid)) << (focus ? focus->GetName() : wxString("none"));
              // Row 0, column 0 is Alpha's toggle cell; Space there flips it and marks the edit
              // changed.
              grid.SetGridCursor(0, 0);
              press(WXK_SPACE);
              EXPECT_EQ(grid.drawnImage(0, 0), 46);
              EXPECT_TRUE(dialog.edit().isChanged());
              press(WXK_ESCAPE);
            }),
            IDCANCEL);
  EXPECT_EQ(fileRecords(), before);
}

// A new user's first view, with no external source yet: the headings still
// show whole, in every language.
TEST_F(MaintenanceTest, WithoutRowsTheHeadingsShowWhole) {
  // Rewrites the list with only the local sources, so the dialog has no external row.
  fs::remove(getSourceListPath());
  ASSERT_TRUE(testsupport::writeTwoLocalSources(dir_));
  for (const char* code : {"EN", "ES", "FR"}) {
    LangString::SetDefaultName(std::string("BVLang") + code + ".lng");
    run([&](CExtSrcMaint& dialog) {
      WGridReport& grid = *dialog.sourceGrid();
      EXPECT_EQ(grid.GetNumberRows(), 0);
      wxClientDC dc(grid.GetGridColLabelWindow());
      dc.SetFont(grid.GetLabelFont());
      for (int column = 0; column < grid.GetNumberCols(); ++column) {
        const wxString heading = grid.GetColLabelValue(column);
        // Each column must be strictly wider than its heading's text in the label font, in EN, ES
        // and FR.
        EXPECT_GT(grid.GetColSize(column), dc.GetTextExtent(heading).x) << code << ": " << heading;
      }
      dialog.OnCancel();
    });
  }
  LangString::SetDefaultName("BVLangEN.lng");
}

TEST_F(MaintenanceTest, ReportsGoToTheClipboard) {
  // Seeded so that a report which put nothing on the clipboard shows as "before".
  putOnClipboard("before");
  std::string summary, files, folders, all;
  run([&](CExtSrcMaint& dialog) {
    WGridReport& grid = *dialog.sourceGrid();
    grid.SetGridCursor(rowOf(dialog, "Alpha"), 1);
    // Reports act on the cursor row, so Alpha is selected first.
    dialog.runMenuCommand(ReportSummary);
    summary = clipboardText();
    dialog.runMenuCommand(ReportFiles);
    files = clipboardText();
    grid.SetGridCursor(rowOf(dialog, "Beta"), 1);
    dialog.runMenuCommand(ReportFiles);
    folders = clipboardText();
    // Hides the warnings from here on, so ReportAll shows no box.
    theApp.settings.setIsHideWarning(true);
    // By date, descending (false): Alpha (2021) comes first and Gamma (1985) last.
    dialog.setSort(CExtSrcMaint::ByDate, false);
    dialog.runMenuCommand(ReportAll);
    all = clipboardText();
    dialog.OnCancel();
  });
  // One warning before each report until they are hidden.
  EXPECT_EQ(boxes, (std::vector<std::string>{text(130), text(131), text(131)}));
  const auto lines = [](const std::string& text) {
    std::vector<std::string> split;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      split.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return split;
  };
  ASSERT_EQ(lines(summary).size(), 1u);
  // The summary gives the ISO date 2021-03-01 whatever the language's date form.
  EXPECT_EQ(summary.rfind("Alpha\t2021-03-01\t", 0), 0u) << summary;
  // The summary, then one line per file: its path on the medium and its size.
  std::vector<std::string> fileLines = lines(files);
  ASSERT_FALSE(fileLines.empty());
  EXPECT_EQ(fileLines.front() + "\n", summary);
  fileLines.erase(fileLines.begin());
  // Keeps the first field, the path, and the last field, the size: report.txt holds 17 bytes and
  // notes.txt 13.
  for (std::string& line : fileLines) line = line.substr(0, line.find('\t')) + " " + line.substr(line.rfind('\t') + 1);
  // Sorted because the report's file order is not part of the check.
  std::sort(fileLines.begin(), fileLines.end());
  EXPECT_EQ(fileLines, (std::vector<std::string>{"/alpha/report.txt 17", "/alpha/sub/notes.txt 13"})) << files;
  // Folders only: the summary alone.
  ASSERT_EQ(lines(folders).size(), 1u) << folders;
  EXPECT_EQ(folders.rfind("Beta\t2019-12-31\t", 0), 0u) << folders;
  const std::vector<std::string> allLines = lines(all);
  ASSERT_EQ(allLines.size(), 3u) << all;
  EXPECT_EQ(allLines[0].rfind("Alpha\t", 0), 0u);
  EXPECT_EQ(allLines[2].rfind("Gamma\t\t\t", 0), 0u);  // before 1990: no date or time
}

TEST_F(MaintenanceTest, AFileNameThatIsNotUtf8KeepsTheReportOnTheClipboard) {
  // A stick written elsewhere: a name in Latin-1.
  fs::create_directories(stick_ + "/latin");
  // The \xe9 byte on its own is not valid UTF-8.
  std::ofstream(stick_ + "/latin/caf\xe9.txt") << "coffee";
  std::ofstream(stick_ + "/latin/tea.txt") << "tea";
  addMedium("ext{L}", "latin", "Lat\xedn", kMarch2021, true);
  theApp.settings.setIsHideWarning(true);
  putOnClipboard("before");
  std::string onClipboard;
  run([&](CExtSrcMaint& dialog) {
    const int row = rowOf(dialog, "Lat\xedn");
    // The grid shows the invalid byte as a \xHH escape, giving Lat\xEDn.
    EXPECT_EQ(dialog.sourceGrid()->GetCellValue(row, 1), "Lat\\xEDn");
    dialog.sourceGrid()->SetGridCursor(row, 1);
    dialog.runMenuCommand(ReportFiles);
    onClipboard = clipboardText();
    dialog.OnCancel();
  });
  // Warnings are hidden, so no box at all is expected.
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(onClipboard.rfind("Lat\\xEDn\t2021-03-01\t", 0), 0u) << onClipboard;
  // The file names carry the same escapes, and the valid tea.txt still appears.
  EXPECT_NE(onClipboard.find("/latin/caf\\xE9.txt\t"), std::string::npos) << onClipboard;
  EXPECT_NE(onClipboard.find("/latin/tea.txt\t"), std::string::npos) << onClipboard;
}

TEST_F(MaintenanceTest, AReportPassesOverAnIndexThatNoLongerOpens) {
  theApp.settings.setIsHideWarning(true);
  std::string all;
  run([&](CExtSrcMaint& dialog) {
    // Spoils Beta's index after the dialog has opened it, so only the report's own reopening finds
    // it broken.
    std::ofstream(getIndexFilePath(keyOf("ext{B}"))) << "no longer an index";
    dialog.runMenuCommand(ReportAll);
    all = clipboardText();
    dialog.OnCancel();
  });
  // One box (917) for Beta, while the report still holds Alpha and Gamma.
  EXPECT_EQ(boxes, std::vector<std::string>{text(917)});
  EXPECT_EQ(all.find("Beta"), std::string::npos) << all;
  EXPECT_NE(all.find("Alpha\t"), std::string::npos) << all;
  EXPECT_NE(all.find("Gamma\t"), std::string::npos) << all;
}

TEST_F(MaintenanceTest, SortModesOrderTheRowsAndFollowHeadingClicks) {
  run([&](CExtSrcMaint& dialog) {
    auto ticks = [&] {
      std::vector<int> ticked;
      for (const CellMenuEntry& entry : dialog.cellMenu())
        if (entry.checked) ticked.push_back(entry.id);
      return ticked;
    };
    // The dialog starts sorted by name, ascending.
    EXPECT_EQ(ticks(), (std::vector<int>{SortByName, Ascending}));
    struct Case {
      int command;
      std::vector<std::string> order;
    };
    // Key and direction are separate ticks, and each command changes one and keeps the other; so
    // SortByName after Descending gives Gamma, Beta, Alpha.
    const Case cases[] = {
        // By the dates themselves, not by their texts.
        {SortByDate, {"Gamma", "Beta", "Alpha"}},
        {Descending, {"Alpha", "Beta", "Gamma"}},
        {SortByName, {"Gamma", "Beta", "Alpha"}},
        {Ascending, {"Alpha", "Beta", "Gamma"}},
    };
    for (const Case& c : cases) {
      dialog.runMenuCommand(c.command);
      EXPECT_EQ(names(dialog), c.order) << c.command;
    }
    dialog.OnCellClick(rowOf(dialog, "Alpha"), 0);  // not searched: last
    dialog.runMenuCommand(SortBySearched);
    // Searched rows come first, and Alpha, now not searched, goes last.
    EXPECT_EQ(names(dialog), (std::vector<std::string>{"Beta", "Gamma", "Alpha"}));
    EXPECT_EQ(ticks(), (std::vector<int>{SortBySearched, Ascending}));
    // A click on the date heading sorts by date.
    WGridReport& grid = *dialog.sourceGrid();
    wxUIActionSimulator input;
    // Aims at the middle of column 2's heading, in label-window coordinates turned into screen
    // coordinates.
    movePointer(input, grid.GetGridColLabelWindow()->ClientToScreen(
                           wxPoint(grid.CellToRect(0, 2).GetX() + grid.GetColSize(2) / 2, grid.GetColLabelSize() / 2)));
    input.MouseClick();
    settle(30);
    EXPECT_EQ(names(dialog), (std::vector<std::string>{"Gamma", "Beta", "Alpha"}));
    // The heading click switches the key to date and keeps the ascending tick.
    EXPECT_EQ(ticks(), (std::vector<int>{SortByDate, Ascending}));
    dialog.OnCancel();
  });
}

TEST_F(MaintenanceTest, AFailedSaveIsToldAndTheDialogStays) {
  bool stayed = false;
  run([&](CExtSrcMaint& dialog) {
    // The change to save: Alpha's toggle turned off.
    dialog.OnCellClick(0, 0);
    ::chmod(getDataFolder().c_str(), 0555);
    {
      OrdinaryPermissions user;
      // With the data folder read-only (0555) this save fails; it must report a box and keep the
      // dialog open with the change.
      dialog.OnSaveClose();
    }
    ::chmod(getDataFolder().c_str(), 0755);
    stayed = dialog.IsModal() && dialog.edit().isChanged();
    // With 0755 restored, the second save succeeds, ends the dialog and writes Alpha as off.
    dialog.OnSaveClose();
  });
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes.size(), 1u);
  // The box must begin with text 9385 filled with an empty value; anything after that is not
  // checked.
  EXPECT_EQ(boxes[0].rfind(fillInTexts(text(9385), {""}), 0), 0u) << boxes[0];
  EXPECT_FALSE(fileRecords().at("ext{A}"));
}

TEST_F(MaintenanceTest, WhileTheWizardRunsEachRowStillStandsForItsSource) {
  // The save before the wizard drops the removed source from the list, so
  // the places of the sources after it move.
  setSourceDialogMaker(SourceDialogKind::NewExternalSource,
                       [](wxWindow* parent) { return std::make_unique<CWarningDlg>(parent); });
  // Yes to removing Beta.
  answers = {IDYES};
  std::vector<std::string> rowsSeen, sourcesSeen;
  run([&](CExtSrcMaint& dialog) {
    dialog.sourceGrid()->SetGridCursor(rowOf(dialog, "Beta"), 1);
    dialog.OnRemoveSource();
    WhenShown<CWarningDlg> wizard([&](CWarningDlg& shown) {
      rowsSeen = names(dialog);
      for (int row = 0; row < static_cast<int>(rowsSeen.size()); ++row) {
        // positionOfRow maps a row to a place in the edited list. After the save drops Beta,
        // Gamma's place moves down by one, and each row must still find its own source.
        const DataSourceBase* source = dialog.edit().sourceAt(dialog.positionOfRow(row));
        sourcesSeen.push_back(source ? source->getName() : "none");
      }
      // Ends the wizard at once with IDOK.
      shown.EndDialog(IDOK);
    });
    dialog.OnAddSource();
    EXPECT_TRUE(wizard.done());
    dialog.OnCancel();
  });
  EXPECT_EQ(rowsSeen, (std::vector<std::string>{"Alpha", "Gamma"}));
  EXPECT_EQ(sourcesSeen, rowsSeen);
}

TEST_F(MaintenanceTest, AddRunsTheWizardOnTheSavedListAndShowsItsSource) {
  // No wizard in the program: nothing to add with.
  run([&](CExtSrcMaint& dialog) {
    // With no wizard maker installed, the Add button and the first cell-menu entry are disabled.
    EXPECT_FALSE(dialog.FindWindow(extmaintids::AddSource)->IsEnabled());
    EXPECT_FALSE(dialog.cellMenu().front().enabled);
    dialog.OnCancel();
  });

  setSourceDialogMaker(SourceDialogKind::NewExternalSource,
                       [](wxWindow* parent) { return std::make_unique<CWarningDlg>(parent); });
  std::map<std::string, bool> seenByWizard;
  EXPECT_EQ(run([&](CExtSrcMaint& dialog) {
    EXPECT_TRUE(dialog.FindWindow(extmaintids::AddSource)->IsEnabled());
    // Gamma is toggled off before Add, so the wizard must find it saved as unselected.
    dialog.OnCellClick(rowOf(dialog, "Gamma"), 0);
    WhenShown<CWarningDlg> wizard([&](CWarningDlg& shown) {
      seenByWizard = fileRecords();
      fs::create_directories(stick_ + "/delta");
      std::ofstream(stick_ + "/delta/d.txt") << "delta";
      // The wizard's work: a new medium written into the list file while the wizard is open.
      addMedium("ext{D}", "delta", "Delta", kMarch2021, true);
      shown.EndDialog(IDOK);
    });
    dialog.OnAddSource();
    EXPECT_TRUE(wizard.done());
    // After the wizard the grid reloads and shows Delta in name order.
    EXPECT_EQ(names(dialog), (std::vector<std::string>{"Alpha", "Beta", "Delta", "Gamma"}));
    // A close request while the wizard is open ends both.
    WhenShown<CWarningDlg> second([&](CWarningDlg&) {
      platform::WindowMessage close;
      close.message = UWM_CLOSE_CHILD_DIALOG;
      // The close message arriving while the second wizard is up ends both the wizard and the
      // dialog, so DoModal returns IDCANCEL.
      dialog.OnWindowMessage(close);
    });
    dialog.OnAddSource();
    EXPECT_TRUE(second.done());
  }), IDCANCEL);
  EXPECT_FALSE(seenByWizard.at("ext{G}"));
  // Alpha stays selected because nothing toggled it.
  EXPECT_TRUE(fileRecords().at("ext{A}"));
  // Delta is in the file because addMedium wrote it there, not the dialog.
  EXPECT_EQ(fileRecords().count("ext{D}"), 1u);
}

// Screenshots for a person to look at, in each language, into the folder
// BRISVANE_SHOTS names. Run with --gtest_also_run_disabled_tests.
TEST_F(MaintenanceTest, DISABLED_Screenshots) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  // Fails when the folder variable is unset.
  ASSERT_NE(folder, nullptr);
  // Draws with the header skin's colours; installSkinColours({}) at the end removes them.
  installSkinColours([] { return skinColoursOfHeader(Skin::image(534)); });
  for (const char* code : {"EN", "ES", "FR"}) {
    LangString::SetDefaultName(std::string("BVLang") + code + ".lng");
    run([&](CExtSrcMaint& dialog) {
      // Row 1 is toggled and the cursor sits on row 0, so each shot shows both states.
      dialog.OnCellClick(1, 0);
      dialog.sourceGrid()->SetGridCursor(0, 1);
      // Gives the dialog time to paint before the photograph.
      settle(60);
      EXPECT_TRUE(photographScreen(std::string(folder) + "/ext-maint-" + code + ".png"));
      dialog.OnCancel();
    });
  }
  LangString::SetDefaultName("BVLangEN.lng");
  installSkinColours({});
}

TEST_F(MaintenanceTest, ShiftF10OpensTheMenuOfTheFocusRow) {
  setSourceDialogMaker(SourceDialogKind::NewExternalSource,
                       [](wxWindow* parent) { return std::make_unique<CWarningDlg>(parent); });
  bool opened = false;
  run([&](CExtSrcMaint& dialog) {
    // The menu takes its first entry, Add: the wizard opens.
    MenuKeys choose(dialog, {{WXK_DOWN, WXK_RETURN}});
    WhenShown<CWarningDlg> wizard([](CWarningDlg& shown) { shown.EndDialog(IDOK); });
    wxUIActionSimulator input;
    // Shift+F10 opens the cell menu of the focus row; pumpUntil waits until the wizard has run.
    input.Char(WXK_F10, wxMOD_SHIFT);
    pumpUntil([&] { return wizard.done(); });
    EXPECT_TRUE(wizard.done());
    // choose.opened() counts the menus MenuKeys answered, and at least one must have opened.
    opened = choose.opened() > 0;
    dialog.OnCancel();
  });
  EXPECT_TRUE(opened);
}
