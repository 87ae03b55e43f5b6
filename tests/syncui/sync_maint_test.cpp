// The sync pairs dialog over a real pairs file: cells clicked by the mouse
// change their pair and its pictures and write the file; Remove, the close
// button and Escape; foreign pairs in portable mode; the layout's limits.

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/listctrl.h>

#include "core/machine_identity.h"
#include "core/run_mode.h"
#include "sources/extensions_win.h"
#include "syncui/sync_params_dlg.h"
#include "sync/sync_grid_images.h"
#include "tests/syncui/sync_maint_fixture.h"
#include "tests/test_support.h"
#include "wlib/fill_in_texts.h"

// Last: GTK's headers after the program's.
#include "tests/kit/desktop_text_setting.h"

using namespace syncmaint;

namespace {

// Starts the installed application before each test. Tests then open the dialog with open() over
// the fixture's pairs file.
class SyncMaint : public SyncMaintTest {
 protected:
  void SetUp() override {
    SyncMaintTest::SetUp();
    ASSERT_TRUE(startInstalled());
  }
  // The dialog in the language `code`, made as narrow as it may be.
  CSyncFilesMaint& openAtTheLeastWidth(const char* code) {
    setUILanguage(code);
    CSyncFilesMaint& dialog = open();
    dialog.SetSize(1, 1);
    settle();
    return dialog;
  }
};

}  // namespace

// One click on column 0 changes all five checked pictures and greys the other cells' text, leaving
// the selection cell at its default colour. The file is written at once, and a second click
// restores every one of these.
TEST_F(SyncMaint, TheSelectionCellGreysTheRowWritesTheFileAndBack) {
  writePairs(pairElement("/dev/a", "/pc/a", "S1-S2"));
  CSyncFilesMaint& dialog = open();
  ASSERT_EQ(dialog.table().rowCount(), 1);
  // rowImages reads pictures 0, 2, 3, 4 and 5 of the row, skipping picture 1.
  EXPECT_EQ(rowImages(0), (std::vector<int>{45, 49, 55, 57, 42}));
  clickCell(0, 0);
  EXPECT_EQ(rowImages(0), (std::vector<int>{46, 50, 56, 58, 43}));
  EXPECT_EQ(dialog.table().cellLook(0, 1).text, wxColour(0xA0, 0xA0, 0xA0));
  EXPECT_FALSE(dialog.table().cellLook(0, 0).text.has_value());
  EXPECT_FALSE(saved()->pairAt(0)->isSelected());
  clickCell(0, 0);
  EXPECT_EQ(rowImages(0), (std::vector<int>{45, 49, 55, 57, 42}));
  EXPECT_EQ(dialog.table().cellLook(0, 6).text, *wxBLACK);
  EXPECT_TRUE(saved()->pairAt(0)->isSelected());
}

TEST_F(SyncMaint, NewestShowsNoDeleteOptionsAndAskTogglesInTheFile) {
  // PermitDelete and MoveFiles are set in the file, yet the Newest type shows the no-options
  // picture for them.
  writePairs(pairElement("/dev/a", "/pc/a", "Newest", "AskUser=\"Y\" PermitDelete=\"Y\" MoveFiles=\"Y\" Subdirs=\"Y\""));
  CSyncFilesMaint& dialog = open();
  EXPECT_EQ(rowImages(0)[3], kSyncImageNoOptions);
  // Column 3 toggles AskUser, seen in rowImages index 2, which is picture 3. Neither the type nor
  // the row count changes.
  clickCell(0, 3);
  EXPECT_EQ(rowImages(0)[2], 57);
  EXPECT_FALSE(saved()->pairAt(0)->isAskUser());
  EXPECT_EQ(saved()->pairAt(0)->getSyncType(), "Newest");
  EXPECT_EQ(dialog.table().rowCount(), 1);
}

TEST_F(SyncMaint, TheDirectionCellRunsTheOptionsAndWritesAChange) {
  writePairs(pairElement("/dev/a", "/pc/a", "S1-S2"));
  open();
  // The script's timer acts inside the modal options loop that the cell click starts. Without it,
  // clickCell would not return.
  Script user({on<SyncParamsDlg>([](SyncParamsDlg& options) {
    click(options, syncparams::Freshen);
    click(options, kCloseBoxId);
  })});
  clickCell(0, 2);
  // The wait lasts until both the script has run and the file, read again, has Freshen set.
  ASSERT_TRUE(pumpUntil([&] { return user.done() && !saved()->pairAt(0)->getSyncType().empty() &&
                                     saved()->pairAt(0)->isFreshen(); }));
  EXPECT_EQ(rowImages(0), (std::vector<int>{45, 49, 55, 57, 42}));  // only Freshen changed
  // The direction cell opens the same options dialog; choosing ToDevice is written as "S2-S1" and
  // changes picture 2.
  Script direction({on<SyncParamsDlg>([](SyncParamsDlg& options) { click(options, syncparams::ToDevice); })});
  clickCell(0, 4);
  ASSERT_TRUE(pumpUntil([&] { return direction.done() && saved()->pairAt(0)->getSyncType() == "S2-S1"; }));
  EXPECT_EQ(rowImages(0)[1], 47);
}

TEST_F(SyncMaint, FolderCellsAndANewExtensionListThatWaitsForTheNextSave) {
  writePairs(pairElement("/dev/a", "/pc/a", "S1-S2", "AskUser=\"Y\" Subdirs=\"Y\"", ".TXT."));
  CSyncFilesMaint& dialog = open();
  EXPECT_EQ(rowImages(0)[4], 37);
  picks_ = {temp_ / "chosen"};
  // The picker starts at the clicked side's folder: column 6 is Sync2. The pick is written at once
  // and shown in the cell.
  clickCell(0, 6);
  EXPECT_EQ(pickerStarts_, (std::vector<std::string>{"/pc/a"}));
  EXPECT_EQ(saved()->pairAt(0)->getSync2(), temp_ / "chosen");
  EXPECT_EQ(dialog.table().cellText(0, 6), temp_ / "chosen");
  // The fixture's picker turns an empty pick into no choice.
  picks_ = {""};  // cancelled: nothing changes
  clickCell(0, 1);
  EXPECT_EQ(saved()->pairAt(0)->getSync1(), "/dev/a");

  // The extension chooser: everything ticked is the empty list (all types).
  CExtensionsWin::setCatalogue([] {
    return std::vector<ExtensionRow>{{".txt", "text", "Plain text"}, {".doc", "application", "Word"}};
  });
  Script user({on<CExtensionsWin>([&](CExtensionsWin& chooser) {
    // While the chooser is shown, the dialog holds it in its open-child slot.
    EXPECT_EQ(*dialog.openChildSlot(), &chooser);
    chooser.OnSelectAll();
    chooser.OnAccept();
  })});
  clickCell(0, 5);
  // Only the row's picture changes here; the file still holds the old list until another change
  // saves the pair.
  ASSERT_TRUE(pumpUntil([&] { return user.done() && rowImages(0)[4] == 42; }));
  CExtensionsWin::setCatalogue({});
  EXPECT_EQ(saved()->pairAt(0)->getFileTypes(), ".TXT.");  // not written yet
  clickCell(0, 3);                                         // the next change writes it too
  EXPECT_EQ(saved()->pairAt(0)->getFileTypes(), "");
}

TEST_F(SyncMaint, RemoveThenCloseDropsThePairRemoveThenEscapeKeepsIt) {
  // Runs twice over a fresh file. The close button keeps the removal, leaving 1 pair, and Escape
  // discards it, leaving 2.
  for (const bool close : {true, false}) {
    SCOPED_TRACE(close ? "close button" : "Escape");
    writePairs(pairElement("/dev/a", "/pc/a", "S1-S2") + pairElement("/dev/b", "/pc/b", "S2-S1"));
    CSyncFilesMaint& dialog = open();
    // picks_ is empty, so the folder picker that this click opens returns no choice and only the
    // focus moves.
    clickCell(1, 1);  // the focus cell; the folder picker is cancelled
    // Answers the confirmation box that Remove shows.
    answers_ = {IDYES};
    click(dialog, Remove);
    ASSERT_EQ(dialog.table().rowCount(), 1);
    EXPECT_EQ(boxes_.back(), "Remove the sync pair /dev/b?");
    EXPECT_EQ(saved()->GetCount(), 2);  // not written by Remove itself
    if (close) {
      click(dialog, kCloseBoxId);
    } else {
      wxUIActionSimulator input;
      input.Char(WXK_ESCAPE);
      settle();
    }
    // Either way of leaving destroys the dialog, so no top-level window remains.
    EXPECT_TRUE(pumpUntil([] { return wxTopLevelWindows.empty(); })) << topLevelWindowsLeft();
    EXPECT_EQ(saved()->GetCount(), close ? 1 : 2);
  }
}

TEST_F(SyncMaint, TheMenuRemovesAndSavesAndClosesAndNoFocusRemovesNothing) {
  writePairs(pairElement("/dev/a", "/pc/a", "S1-S2"));
  CSyncFilesMaint& dialog = open();
  // The right click opens the pair menu. The fixture's chooser answers Remove, and the box is
  // answered Yes.
  menuAnswer_ = MenuRemove;
  answers_ = {IDYES};
  clickCell(0, 6, true);
  EXPECT_EQ(dialog.table().rowCount(), 0);
  // With the only row gone there is no focus cell, so nothing is asked: boxes_ still holds one
  // entry.
  dialog.OnRemovePair();  // no focus cell any more
  EXPECT_EQ(boxes_.size(), 1u);
  menuAnswer_ = MenuSaveAndClose;
  dialog.showPairMenu();
  EXPECT_TRUE(pumpUntil([] { return wxTopLevelWindows.empty(); })) << topLevelWindowsLeft();
  // Save and close writes the now empty list.
  EXPECT_EQ(saved()->GetCount(), 0);
}

TEST_F(SyncMaint, AFailedSaveOnCloseIsToldOnceAndTheDialogCloses) {
  writePairs(pairElement("/dev/a", "/pc/a", "S1-S2"));
  const std::string before = readFile(pairsFile_);
  CSyncFilesMaint& dialog = open();
  // From here on writes fail, as on a full disk.
  const testsupport::NoRoomForFiles full(16);
  // The cell's save fails and shows one box. The close button's save fails and shows a second box
  // that says the file keeps its previous contents.
  clickCell(0, 0);
  click(dialog, kCloseBoxId);
  ASSERT_EQ(boxes_.size(), 2u);  // the cell's save and the close button's
  EXPECT_NE(boxes_.back().find("could not be saved"), std::string::npos) << boxes_.back();
  EXPECT_NE(boxes_.back().find("keeps its previous contents"), std::string::npos) << boxes_.back();
  EXPECT_TRUE(pumpUntil([] { return wxTopLevelWindows.empty(); })) << topLevelWindowsLeft();
  // After closing, no third box appears and the file's bytes are unchanged.
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(readFile(pairsFile_), before);
}

TEST_F(SyncMaint, TheDialogKeepsItsLeastSizeAndItsButtonsBottomLeft) {
  writePairs(pairElement("/dev/a", "/pc/a", "S1-S2"));
  CSyncFilesMaint& dialog = open();
  // Measured at the opening size to compare after the resize.
  const wxRect add = dialog.FindWindow(Add)->GetRect();
  const wxSize client = dialog.GetClientSize();
  settle();
  EXPECT_GE(dialog.GetSize().x, kSyncMaintMinWidth);
  EXPECT_GE(dialog.GetSize().y, kSyncMaintMinHeight);
  dialog.SetSize(1100, 700);
  settle();
  const wxRect moved = dialog.FindWindow(Add)->GetRect();
  // The Add button keeps its left edge and its distance from the bottom, so it is anchored
  // bottom-left.
  EXPECT_EQ(moved.x, add.x);
  EXPECT_EQ(dialog.GetClientSize().y - moved.y, client.y - add.y);
  EXPECT_GT(dialog.pairsGrid()->GetSize().x, 900);
  const wxRect log = dialog.FindWindow(Log)->GetRect();
  // At a width of 1100 the bound is about 950, so Log does not follow the right edge.
  EXPECT_LT(log.GetRight(), dialog.GetClientSize().x / 2 + 400);
}

// At the least width, in each language, the buttons at the top right and
// the hidden Cancel stay inside the window, clear of the title.
TEST_F(SyncMaint, AtTheLeastWidthEveryButtonStaysInsideTheWindow) {
  writePairs("");
  for (const char* code : {"EN", "ES", "FR"}) {
    SCOPED_TRACE(code);
    CSyncFilesMaint& dialog = openAtTheLeastWidth(code);
    // SetSize(1, 1) was clamped to exactly the minimum width.
    ASSERT_EQ(dialog.GetSize().x, kSyncMaintMinWidth);
    const wxRect client(dialog.GetClientSize());
    // The int() casts give the initializer list a single element type.
    for (int id : {kCloseBoxId, int(Options), int(CancelButton), int(Add), int(Log)}) {
      EXPECT_TRUE(client.Contains(dialog.FindWindow(id)->GetRect())) << "control " << id;
    }
    // Options starts to the right of the title's right edge, so the two do not overlap.
    EXPECT_GT(dialog.FindWindow(Options)->GetRect().x, dialog.FindWindow(Title)->GetRect().GetRight());
    // Each language's dialog is destroyed and settled before the next open() makes a new one.
    dialog.Destroy();
    settle();
  }
  setUILanguage("EN");
}

// With both a 15-point font and text scaled by half again, the bottom row's
// buttons stay inside the window and apart at the least width, in each
// language: a caption the row cannot hold whole shows whole in its tip.
TEST_F(SyncMaint, OnLargeTextDesktopsTheBottomButtonsStayInsideTheWindow) {
  writePairs("");
  // 144 dpi is 1.5 × 96. The setting lasts until `desktop` leaves scope.
  const DesktopTextSetting desktop("Sans 15", 144);
  for (const char* code : {"EN", "ES", "FR"}) {
    SCOPED_TRACE(code);
    CSyncFilesMaint& dialog = openAtTheLeastWidth(code);
    const wxRect client(dialog.GetClientSize());
    const int row[] = {Add, Remove, SyncNow, Preview, Log};
    // Each button lies inside the client area, and each right edge lies left of the next button's
    // x, so neighbours never touch.
    for (std::size_t i = 0; i < std::size(row); ++i) {
      const wxRect r = dialog.FindWindow(row[i])->GetRect();
      EXPECT_TRUE(client.Contains(r)) << "control " << row[i] << " at " << r.x << " " << r.width << "x" << r.height
                                      << " in " << client.width;
      if (i + 1 < std::size(row)) {
        EXPECT_LT(r.GetRight(), dialog.FindWindow(row[i + 1])->GetRect().x);
      }
    }
    for (const ControlInfo& c : dialog.listControls()) {
      if (std::find(std::begin(row), std::end(row), c.id) == std::end(row)) continue;
      // A caption that does not fit passes only if its tip is the caption, or the caption followed
      // by a blank line.
      const bool inTip = c.toolTip == c.text || c.toolTip.starts_with(c.text + "\n\n");
      EXPECT_TRUE(c.textFits() || inTip) << "\"" << c.text << "\" needs " << c.textNeeded.x << ", has "
                                         << c.textRoom.x;
    }
    dialog.Destroy();
    settle();
  }
  setUILanguage("EN");
}

namespace {

// Every column of `grid` is wider than its heading.
void expectHeadingsWhole(WGridReport& grid, const char* code) {
  // Text is measured on the label window with the label font, so extents match what is drawn.
  wxClientDC dc(grid.GetGridColLabelWindow());
  dc.SetFont(grid.GetLabelFont());
  for (int column = 0; column < grid.GetNumberCols(); ++column) {
    const wxString heading = grid.GetColLabelValue(column);
    // Columns without heading text are skipped.
    if (heading.empty()) continue;
    EXPECT_GT(grid.GetColSize(column), dc.GetTextExtent(heading).x) << code << " " << heading;
  }
}

}  // namespace

// Before the first pair the headings show whole, in each language.
TEST_F(SyncMaint, WithoutPairsTheHeadingsFitTheirColumns) {
  writePairs("");
  for (const char* code : {"EN", "ES", "FR"}) {
    setUILanguage(code);
    CSyncFilesMaint& dialog = open();
    WGridReport& grid = *dialog.pairsGrid();
    ASSERT_EQ(grid.GetNumberRows(), 0);
    expectHeadingsWhole(grid, code);
    dialog.Destroy();
    settle();
  }
  setUILanguage("EN");
}

// With pairs, on a large-text desktop, the dialog squeezed to its least
// width squeezes no column below its heading: the grid scrolls sideways.
TEST_F(SyncMaint, SqueezedWithPairsOnALargeTextDesktopTheHeadingsStayWhole) {
  // Long folder paths make the columns ask for width.
  writePairs(pairElement("/media/robin/STICK/Documents", "/home/robin/Documents", "S1-S2"));
  const DesktopTextSetting desktop("Sans 15", 144);
  for (const char* code : {"EN", "ES", "FR"}) {
    CSyncFilesMaint& dialog = openAtTheLeastWidth(code);
    WGridReport& grid = *dialog.pairsGrid();
    ASSERT_GT(grid.GetNumberRows(), 0);
    expectHeadingsWhole(grid, code);
    dialog.Destroy();
    settle();
  }
  setUILanguage("EN");
}

TEST(SyncMaintSort, FoldersByTextOthersByPicture) {
  // A table over a bare store, with no dialog. Rows are made one per stored pair by makeRow.
  SyncFileListStore pairs;
  SyncPairsTable table(pairs);
  for (const char* folder : {"/b", "/C", "/a"}) {
    SyncFileRecord::Texts texts;
    texts.sync1 = folder;
    // Only "/a" gets "Newest"; the others get "S1-S2".
    texts.syncType = folder[1] == 'a' ? "Newest" : "S1-S2";
    pairs.Insert(nullptr, new SyncFileRecord(texts));
  }
  for (int position = 0; position < 3; ++position) table.rows().push_back(table.makeRow(position));
  auto order = [&] {
    std::string folders;
    for (int row = 0; row < table.rowCount(); ++row) folders += table.cellText(row, 1);
    return folders;
  };
  table.sortRows(1, true);
  // Ascending by text, byte by byte: 'C' (0x43) sorts before 'a' (0x61).
  EXPECT_EQ(order(), "/C/a/b");  // case-sensitive
  table.sortRows(2, false);
  // Sorting column 2 with false puts the "Newest" pair first.
  EXPECT_EQ(order(), "/a/C/b");  // "Newest" has the larger picture
}

using SyncMaintPortable = SyncMaintTest;

TEST_F(SyncMaintPortable, AForeignPairIsHiddenAndWrittenBackUnchanged) {
  ASSERT_TRUE(startPortable());
  // A pair is ours when s1 is this device's serial and s2 this computer's product ID. The second
  // pair carries other values.
  const std::string own = "s1=\"" + getPortableDeviceSerial() + "\" s2=\"" + getWindowsProductId() + "\"";
  writePairs(pairElement("/dev/own", "/pc/own", "S1-S2", "AskUser=\"Y\" Subdirs=\"Y\"", "", own) +
             pairElement("/dev/foreign", "/pc/foreign", "S2-S1", "AskUser=\"N\" PermitDelete=\"Y\" Subdirs=\"N\"",
                         ".DOC.", "s1=\"OTHER-STICK\" s2=\"other-computer\""));
  CSyncFilesMaint& dialog = open();
  // Only the own pair is shown, and the headings name both identities.
  ASSERT_EQ(dialog.table().rowCount(), 1);
  EXPECT_EQ(dialog.table().cellText(0, 1), "/dev/own");
  EXPECT_EQ(dialog.table().heading(1), "Portable device: " + getPortableDeviceSerial());
  EXPECT_EQ(dialog.table().heading(6), "PC: " + getWindowsProductId());
  clickCell(0, 0);  // writes the file
  const auto file = saved();
  ASSERT_EQ(file->GetCount(), 2);
  EXPECT_FALSE(file->pairAt(0)->isSelected());
  // The hidden pair is written back with its identity, type, selection, options and file types as
  // read.
  const SyncFileRecord* foreign = file->pairAt(1);
  EXPECT_EQ(foreign->getSync1(), "/dev/foreign");
  EXPECT_EQ(foreign->getS1(), "OTHER-STICK");
  EXPECT_EQ(foreign->getSyncType(), "S2-S1");
  EXPECT_TRUE(foreign->isSelected());
  EXPECT_TRUE(foreign->isPermitDelete());
  EXPECT_FALSE(foreign->isSubdirs());
  EXPECT_EQ(foreign->getFileTypes(), ".DOC.");
}

TEST_F(SyncMaint, AFolderCellRefusesTheOtherSidesFolderOrOneAroundIt) {
  const std::string device = temp_ / "stick/docs", computer = temp_ / "pc";
  // The folders are created on disk, so the check compares real folders.
  for (const std::string& folder : {device, computer}) std::filesystem::create_directories(folder);
  writePairs(pairElement(device, computer, "S1-S2"));
  open();
  // The first pick holds the device folder, so it is refused with a box. The second, empty pick
  // cancels the picker it opens again.
  picks_ = {temp_ / "stick", ""};  // holds the other side's folder; then cancelled
  clickCell(0, 6);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("are the same folder, or one lies inside the other"), std::string::npos) << boxes_[0];
  // Sync2 keeps its old folder.
  EXPECT_EQ(saved()->pairAt(0)->getSync2(), computer);
}
