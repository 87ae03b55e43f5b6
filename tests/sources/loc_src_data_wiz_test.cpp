/*
 * Drives the local-source editor CLocSrcDataWiz from inside its own modal loop and checks what it
 * shows, what it asks and what it writes. Each EditorTest starts from a source list of two local
 * folders, dir_/docs and dir_/music. The fixture's queues script the user: picks answers the
 * folder picker in order, answers answers warning boxes in order, and boxes and pickerStarts
 * record what was shown. A test's script acts on the shown editor and must end it with a close or
 * cancel call so that DoModal returns. Results are then read back from the editor, from the
 * recorded boxes or from the saved list on disk.
 */
#include "sources/loc_src_data_wiz.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/data_source_list.h"
#include "tests/core/list_file_test_support.h"
#include "tests/core/source_list_samples.h"
#include "tests/sources/sources_fixture.h"
#include "kit/wbutton.h"
#include "wlib/fill_in_texts.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readBytes;
using testsupport::sourceListPaths;

class EditorTest : public SourcesTest {
 protected:
  void SetUp() override {
    SourcesTest::SetUp();
    // A failed write stops the test here, so no test runs against a half-written list.
    ASSERT_TRUE(testsupport::writeTwoLocalSources(dir_));
  }
  // Runs the editor, `script` acting on it while it is shown; its answer.
  int run(std::function<void(CLocSrcDataWiz&)> script) {
    // The hook is made before DoModal because DoModal blocks until the script ends the dialog.
    // done() then fails the test if the dialog never showed and the script never ran.
    CLocSrcDataWiz editor;
    WhenShown<CLocSrcDataWiz> act([&](CLocSrcDataWiz& shown) { script(shown); });
    const int answer = editor.DoModal();
    EXPECT_TRUE(act.done());
    return answer;
  }
  // Looks the control up as a WButton, so it serves only for button ids.
  static bool shown(CLocSrcDataWiz& editor, int id) { return editor.control<WButton>(id)->IsShown(); }
};

}  // namespace

TEST_F(EditorTest, OpenAndCloseUnchangedWritesAndAsksNothing) {
  // The raw bytes are kept so that the check after closing is byte for byte, not just the same
  // sources.
  const std::string before = readBytes(getSourceListPath());
  EXPECT_EQ(run([&](CLocSrcDataWiz& editor) {
              EXPECT_EQ(editor.sourceGrid()->GetNumberRows(), 2);
              EXPECT_EQ(editor.sourceGrid()->table()->cellText(0, 1), dir_ + "/docs");
              // Image ids are compared as plain numbers; the later tests check that they change
              // when indexing or file types change.
              EXPECT_EQ(editor.sourceGrid()->table()->cellLook(0, 3).image, 42);
              EXPECT_EQ(editor.sourceGrid()->table()->cellLook(1, 2).image, 46);
              // With nothing edited yet, Undo and Save-and-close are hidden.
              EXPECT_FALSE(shown(editor, locids::Undo));
              EXPECT_FALSE(shown(editor, locids::SaveAndClose));
              editor.OnCloseButton();
            }),
            IDOK);
  EXPECT_EQ(readBytes(getSourceListPath()), before);
  // Closing without a change must show no warning box at all.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EditorTest, AddThenUndoHidesTheButtons) {
  // The second pick is dir_/docs with a trailing slash. The editor must treat it as the folder
  // already listed, so the row count stays at 3 and the box names the path.
  picks = {dir_ + "/other", dir_ + "/docs/"};
  // IDOK answers the box about the duplicate folder; IDYES answers the box that undo shows.
  answers = {IDOK, IDYES};
  run([&](CLocSrcDataWiz& editor) {
    editor.OnAddFolder();
    EXPECT_EQ(editor.sourceGrid()->GetNumberRows(), 3);
    EXPECT_TRUE(shown(editor, locids::Undo));
    EXPECT_TRUE(shown(editor, locids::SaveAndClose));
    editor.OnAddFolder();  // listed already: 308
    EXPECT_EQ(editor.sourceGrid()->GetNumberRows(), 3);
    // Undoing the one successful add brings back the opening state, so both buttons hide again.
    editor.OnUndo();
    EXPECT_EQ(editor.sourceGrid()->GetNumberRows(), 2);
    EXPECT_FALSE(shown(editor, locids::Undo));
    EXPECT_FALSE(shown(editor, locids::SaveAndClose));
    // Cancelling after the undo asks nothing, which is why exactly two boxes are recorded.
    editor.OnCancel();
  });
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find(dir_ + "/docs/"), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[1], text(305));
  EXPECT_EQ(sourceListPaths().size(), 2u);
}

// The removal is confirmed with IDYES. While the editor is open another writer adds "/" to the
// file, and the save on close must keep that entry rather than overwrite it with the editor's
// copy.
TEST_F(EditorTest, RemoveThenCloseSavesWithoutItAndKeepsWhatOthersWrote) {
  answers = {IDYES};
  run([&](CLocSrcDataWiz& editor) {
    // Row 0 holds dir_/docs, the folder removed here.
    editor.sourceGrid()->SetGridCursor(0, 1);
    editor.OnRemoveFolder();
    EXPECT_EQ(editor.sourceGrid()->GetNumberRows(), 1);
    // The external-source wizard adds a medium meanwhile.
    ASSERT_TRUE(testsupport::addExternalSource());
    editor.OnCloseButton();
  });
  // Only the removal question is shown; the save on close asks nothing more.
  EXPECT_EQ(boxes, std::vector<std::string>{fillInTexts(text(291), {dir_ + "/docs"})});
  EXPECT_EQ(sourceListPaths(), (std::vector<std::string>{dir_ + "/music", "/"}));
}

// Each column says what it shows: the folder, whether it is indexed, and
// the file types it is indexed for.
TEST_F(EditorTest, EachColumnHasAHeadingOfItsOwn) {
  run([&](CLocSrcDataWiz& editor) {
    const ReportTable& table = *editor.sourceGrid()->table();
    EXPECT_EQ(table.heading(1), text(301));
    EXPECT_EQ(table.heading(2), text(309));
    EXPECT_EQ(table.heading(3), text(9387));
    // Guards against two different text ids that happen to give the same heading.
    EXPECT_NE(table.heading(2), table.heading(3));
    editor.OnCloseButton();
  });
}

// Row 1 (dir_/music) is not indexed, so its menu ends with StartIndexing. Accepting the chooser
// with nothing ticked indexes the folder for ".*".
TEST_F(EditorTest, FileTypesOfAFolderNotIndexedIndexIt) {
  run([&](CLocSrcDataWiz& editor) {
    editor.sourceGrid()->SetGridCursor(1, 3);
    const std::vector<CellMenuEntry> menu = editor.cellMenu();
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.back().id, cellmenu::StartIndexing);
    WhenShown<CExtensionsWin> choose([](CExtensionsWin& chooser) {
      // A folder that is not indexed opens the chooser with an empty extension list.
      EXPECT_EQ(chooser.getExtensions(), "");
      chooser.OnAccept();
    });
    editor.runMenuCommand(cellmenu::ChooseExtensions);
    EXPECT_TRUE(choose.done());
    EXPECT_EQ(editor.sourceGrid()->table()->cellLook(1, 2).image, 45);
    EXPECT_EQ(editor.sourceGrid()->table()->cellLook(1, 3).image, 42);
    editor.OnCloseButton();
  });
  // The list is reloaded from disk to prove that the close saved the change without asking.
  DataSourceList file;
  file.load(getSourceListPath());
  EXPECT_TRUE(file.sourceAt(1)->isIndexed());
  EXPECT_EQ(file.sourceAt(1)->getFileTypes(), ".*");
}

// Real pointer clicks on each column. Column 1 opens the picker at the row's folder and puts the
// pick in place. Column 2 switches indexing. Column 3 opens the chooser, whose changes IDYES
// keeps.
TEST_F(EditorTest, ClicksChangeTheFolderSwitchIndexingAndRunTheChooser) {
  picks = {dir_ + "/other"};
  answers = {IDYES};  // keep the chooser's changes
  run([&](CLocSrcDataWiz& editor) {
    WGridReport& grid = *editor.sourceGrid();
    clickCell(grid, 0, 1);
    EXPECT_EQ(pickerStarts, std::vector<std::string>{dir_ + "/docs"});
    EXPECT_EQ(grid.table()->cellText(0, 1), dir_ + "/other");
    clickCell(grid, 1, 2);
    EXPECT_EQ(grid.table()->cellLook(1, 2).image, 45);
    WhenShown<CExtensionsWin> choose([](CExtensionsWin& chooser) {
      chooser.OnCellClick(0, kTickColumn);  // '.doc' unticked: the others stay
      chooser.OnCloseButton();
    });
    clickCell(grid, 1, 3);
    // The chooser opened by a click runs from the event loop, not from this call, so the test
    // pumps events until its hook has run.
    pumpUntil([&] { return choose.done(); });
    EXPECT_EQ(grid.table()->cellLook(1, 3).image, 37);
    // Entry 4 is the checked entry of the cell menu, as SourceCellMenu shows for an indexed
    // source.
    EXPECT_EQ(editor.cellMenu()[4].checked, true);
    editor.OnCancel();  // Escape drops the changes
  });
  // After the cancel the file still lists the two original folders, so none of the three clicks
  // was saved.
  EXPECT_EQ(sourceListPaths(), (std::vector<std::string>{dir_ + "/docs", dir_ + "/music"}));
}

TEST_F(EditorTest, AFailedSaveIsShownAndTheEditorStays) {
  answers = {IDYES};
  bool stayed = false;
  run([&](CLocSrcDataWiz& editor) {
    // Removes row 0 (dir_/docs), leaving only dir_/music to save.
    editor.sourceGrid()->SetGridCursor(0, 0);
    editor.OnRemoveFolder();
    {
      // While this object lives, writing files fails. The scope ends before the second close, so
      // only the first save fails.
      testsupport::NoRoomForFiles full;
      editor.OnCloseButton();
    }
    // Read after the failed close: the editor must still be modal, and Save-and-close must still
    // show the unsaved change.
    stayed = editor.IsModal() && shown(editor, locids::SaveAndClose);
    editor.OnCloseButton();
  });
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes.size(), 2u);
  // rfind at position 0 checks that the second box begins with text 9322 filled with an empty
  // string.
  EXPECT_EQ(boxes[1].rfind(fillInTexts(text(9322), {""}), 0), 0u) << boxes[1];
  // The second close saves, leaving only dir_/music.
  EXPECT_EQ(sourceListPaths(), std::vector<std::string>{dir_ + "/music"});
}

TEST_F(EditorTest, ALocalIndexBringsTheUpdateQuestion) {
  // A one-byte file is enough for the local index to exist.
  std::ofstream(getIndexFilePath(getLocalIndexBase())) << "x";
  theApp.settings.setIsIndexBuiltAuto(true);
  theApp.settings.setIndexBuildHour(23000);
  // IDNO answers the one box shown, the update question; toggling indexing by the cell click asks
  // nothing.
  answers = {IDNO};
  run([&](CLocSrcDataWiz& editor) {
    editor.OnCellClick(1, 2);
    editor.OnCloseButton();
  });
  ASSERT_EQ(boxes.size(), 1u);
  // The question must contain the time formed from the stored build hour.
  EXPECT_NE(boxes[0].find("2:30"), std::string::npos) << boxes[0];
}

// This handler replaces the fixture's, so boxes and answers are not used here. Any box whose title
// is not 293 gets IDYES; the box with title 293 records the folder that each row maps to, then
// answers IDNO.
TEST_F(EditorTest, WhileTheUpdateQuestionShowsEachRowStillStandsForItsFolder) {
  // The save drops the removed folder from the list, so the places of the
  // folders after it move while the question shows.
  std::ofstream(getIndexFilePath(getLocalIndexBase())) << "x";
  std::vector<std::string> rowsSeen;
  CLocSrcDataWiz* open = nullptr;
  installWarningBox([&](const WarningRequest& request, bool*) {
    if (request.titleId != 293) return IDYES;  // the removal
    // open is set by the script before any box can show, so it is not null here.
    for (int row = 0; row < open->sourceGrid()->GetNumberRows(); ++row) {
      const DataSourceBase* source = open->edit().sourceAt(open->positionOfRow(row));
      rowsSeen.push_back(source ? source->getPath() : "none");
    }
    return IDNO;
  });
  run([&](CLocSrcDataWiz& editor) {
    open = &editor;
    editor.sourceGrid()->SetGridCursor(0, 1);
    editor.OnRemoveFolder();
    editor.OnCloseButton();
  });
  // Only one row is left, and it must map to dir_/music, not to the removed folder's old position.
  EXPECT_EQ(rowsSeen, std::vector<std::string>{dir_ + "/music"});
}

TEST_F(EditorTest, TabLeavesTheGridForTheButtons) {
  picks = {dir_ + "/other"};
  run([&](CLocSrcDataWiz& editor) {
    wxUIActionSimulator input;
    editor.sourceGrid()->SetGridCursor(0, 2);
    editor.sourceGrid()->SetFocus();
    // Lets the focus change be delivered before a key is simulated.
    settle();
    // Tab from the grid must move the focus to AddFolder, not to another grid cell. Space then
    // presses that button, which picks dir_/other and adds a third row.
    input.Char(WXK_TAB);
    settle(30);
    EXPECT_EQ(wxWindow::FindFocus(), editor.FindWindow(locids::AddFolder));
    input.Char(WXK_SPACE);
    settle(30);
    EXPECT_EQ(editor.sourceGrid()->GetNumberRows(), 3);
    editor.OnCancel();
  });
}

// In each language, at the least width the editor allows and after it is
// widened again, the four bottom buttons keep the width their pictures and
// texts need and stand side by side inside the window.
TEST_F(EditorTest, TheBottomButtonsKeepTheirWidthsAtEveryWidthInEachLanguage) {
  // The expected left-to-right order of the buttons.
  const int ids[] = {locids::AddFolder, locids::RemoveFolder, locids::Undo, locids::SaveAndClose};
  for (const char* code : {"EN", "ES", "FR"}) {
    SCOPED_TRACE(code);
    // Each language has its own button texts, so the needed widths change with it.
    setUILanguage(code);
    run([&](CLocSrcDataWiz& editor) {
      // One change makes all four buttons show, so the whole row is measured.
      editor.OnCellClick(0, 2);  // a change: Undo and Save show
      ASSERT_TRUE(shown(editor, locids::SaveAndClose));
      const auto expectRowWhole = [&](const char* when) {
        SCOPED_TRACE(when);
        int right = 0;
        for (int id : ids) {
          auto* button = editor.control<WButton>(id);
          const wxRect rect = button->GetRect();
          // The width given by the layout must be at least what the button's picture and text
          // need.
          EXPECT_GE(rect.width, button->SizeToContent(false).width) << "button " << id << " is cut";
          // A strict comparison: each button must start right of the previous button's right edge.
          // right starts at 0, so the first button may not sit at x 0.
          EXPECT_GT(rect.x, right) << "button " << id << " covers the one before it";
          right = rect.GetRight();
        }
        EXPECT_LT(right, editor.GetClientSize().x) << "the last button leaves the window";
      };
      const wxSize start = editor.GetSize();
      expectRowWhole("at the start");
      // Asking for 1 by 1 must clamp the editor to its minimum size, which is at least 550 wide.
      editor.SetSize(1, 1);
      settle();
      EXPECT_EQ(editor.GetSize(), editor.GetMinSize());
      EXPECT_GE(editor.GetSize().x, 550);
      expectRowWhole("at the least size");
      // Restoring the first size must lay the row out again and give back exactly that size.
      editor.SetSize(start);
      settle();
      expectRowWhole("widened again");
      EXPECT_EQ(editor.GetSize(), start);
      editor.OnCancel();
    });
  }
  // Puts the language back for the tests that follow.
  setUILanguage("EN");
}

// The cell menu is built from two flags. With both true, the ids come in the listed order and
// entry 4 is checked; with both false, entry 4 is unchecked and the menu ends with id 11159 and
// text 317.
TEST(SourceCellMenu, EntriesFollowTheSource) {
  const std::vector<CellMenuEntry> indexed = sourceCellMenu(true, true);
  std::vector<int> ids;
  for (const CellMenuEntry& entry : indexed) ids.push_back(entry.id);
  EXPECT_EQ(ids, (std::vector<int>{11150, 11151, 11152, 0, 11161, 0, 11160}));
  EXPECT_TRUE(indexed[4].checked);
  const std::vector<CellMenuEntry> plain = sourceCellMenu(false, false);
  EXPECT_FALSE(plain[4].checked);
  EXPECT_EQ(plain.back().id, 11159);
  EXPECT_EQ(plain.back().textId, 317);
}

// The picker loops until a folder passes or the user cancels. A missing folder and a dangling link
// are each refused with a box, then the existing folder is returned.
TEST_F(SourcesTest, ThePickerRefusesUnusableFoldersAndFoldersOffTheDrive) {
  fs::create_directories(dir_ + "/good");
  fs::create_directories(stick_ + "/inside");
  ::symlink((dir_ + "/nowhere").c_str(), (dir_ + "/dangling").c_str());
  picks = {dir_ + "/missing", dir_ + "/dangling", dir_ + "/good"};
  EXPECT_EQ(browseForFolder(nullptr, "", false), dir_ + "/good");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], fillInTexts(text(9320), {dir_ + "/missing"}));
  // With an empty start folder, the picker opens at the current directory.
  EXPECT_EQ(pickerStarts.front(), fs::current_path().string());

  boxes.clear();
  // With the flag true and a start folder on stick_, a folder off stick_ is refused with text 9321
  // naming it and stick_, and a folder inside stick_ is taken.
  picks = {dir_ + "/good", stick_ + "/inside"};
  EXPECT_EQ(browseForFolder(nullptr, stick_ + "/BV", true), stick_ + "/inside");
  EXPECT_EQ(boxes, std::vector<std::string>{fillInTexts(text(9321), {dir_ + "/good", stick_})});

  // A nullopt pick stands for the user cancelling, and the call returns nullopt.
  picks = {std::nullopt};
  EXPECT_EQ(browseForFolder(nullptr, dir_, false), std::nullopt);
}
