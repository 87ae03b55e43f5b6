// The pair options dialog run for a pair as the pairs dialog runs it: boxes
// and direction buttons clicked by the mouse, the values written back into
// the pair whatever closed the dialog.
#include "syncui/sync_pair_editing.h"
#include "syncui/sync_params_dlg.h"
#include "sync/sync_pair.h"
#include "tests/syncui/sync_dialogs_fixture.h"

using namespace syncparams;

namespace {

// SyncParams adds nothing to SyncDialogsTest; it only gives these tests their own suite name.
class SyncParams : public SyncDialogsTest {};

// Options as letters: A ask, D delete, F freshen, M move, S subfolders.
std::string optionLetters(const SyncFileRecord& pair) {
  // Letters are appended in the fixed order A, D, F, M, S, so a pair with ask, freshen and
  // subfolders set reads "AFS", the form the expected strings in the cases table use.
  std::string letters;
  if (pair.isAskUser()) letters += 'A';
  if (pair.isPermitDelete()) letters += 'D';
  if (pair.isFreshen()) letters += 'F';
  if (pair.isMoveFiles()) letters += 'M';
  if (pair.isSubdirs()) letters += 'S';
  return letters;
}

}  // namespace

TEST_F(SyncParams, ClicksAreWrittenBackWhateverClosedTheDialog) {
  struct Case {
    const char* name;
    const char* type;
    const char* options;
    std::vector<int> clicks;  // the last one closes, or the close box follows
    const char* storedType;
    const char* storedOptions;
    bool ok;
  };
  // In "newest clears delete and move", the pair starts as "ADFMS" and a single Newest click, with
  // no close box after it, stores type "Newest" and options "AFS". In the Escape case, ok comes
  // back false, yet the toggled "AS" is still stored.
  const Case cases[] = {
      {"freshen over delete", "S1-S2", "ADS", {Freshen, kCloseBoxId}, "S1-S2", "AFS", true},
      {"move over freshen", "S1-S2", "AFS", {MoveFiles, kCloseBoxId}, "S1-S2", "AMS", true},
      {"delete over freshen", "S2-S1", "AFS", {PermitDelete, kCloseBoxId}, "S2-S1", "ADS", true},
      {"move over delete", "S1-S2", "ADS", {MoveFiles, kCloseBoxId}, "S1-S2", "AMS", true},
      {"newest clears delete and move", "S1-S2", "ADFMS", {Newest}, "Newest", "AFS", true},
      {"a direction closes", "Newest", "S", {ToDevice}, "S2-S1", "S", true},
      {"never", "S2-S1", "AS", {Subdirs, Never}, "Never", "A", true},
      {"no direction closed by the box", "", "S", {AskUser, kCloseBoxId}, "Never", "AS", true},
      {"toggles kept after Escape", "S1-S2", "S", {AskUser, WXK_ESCAPE}, "S1-S2", "AS", false},
  };
  ASSERT_TRUE(startInstalled());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncFileRecord::Texts texts;
    texts.syncType = c.type;
    SyncFileRecord pair(texts);
    const std::string options = c.options;
    // Each option is set only by whether its letter appears anywhere in the case's string, so the
    // order of the letters there does not matter.
    pair.setAskUser(options.find('A') != std::string::npos);
    pair.setPermitDelete(options.find('D') != std::string::npos);
    pair.setFreshen(options.find('F') != std::string::npos);
    pair.setMoveFiles(options.find('M') != std::string::npos);
    pair.setSubdirs(options.find('S') != std::string::npos);
    // The clicks are played from the callback handed to WhenShown, and user.done() is checked only
    // after editPairOptions returns.
    WhenShown<SyncParamsDlg> user([&](SyncParamsDlg& dialog) {
      for (int id : c.clicks) {
        // Escape is a key, not a control id, so it goes out as a simulated keystroke, and settle()
        // runs before any later step.
        if (id == WXK_ESCAPE) {
          wxUIActionSimulator input;
          input.Char(WXK_ESCAPE);
          settle();
        } else {
          click(dialog, id);
        }
      }
    });
    CBVDialog* open = nullptr;
    // After the call, open must be back at nullptr and the returned flag must equal the case's ok.
    const bool ok = editPairOptions(pair, nullptr, &open);
    EXPECT_TRUE(user.done());
    EXPECT_EQ(open, nullptr);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(pair.getSyncType(), c.storedType);
    EXPECT_EQ(optionLetters(pair), c.storedOptions);
  }
}

TEST_F(SyncParams, TheBoxesShowTheOptionsAndTheDialogStaysOnTop) {
  ASSERT_TRUE(startInstalled());
  SyncParamsDlg dialog(nullptr);
  // In the boxes below, a true here gives bitmap 218 and a false gives 217, taken in the order
  // ask, delete, freshen, move, subfolders.
  dialog.setOptions({kSyncS1ToS2, true, false, true, false, true});
  ASSERT_TRUE(dialog.CreateDialog());
  dialog.Show();
  settle();
  const auto controls = dialog.listControls();
  const std::pair<int, int> boxes[] = {
      {AskUser, 218}, {PermitDelete, 217}, {Freshen, 218}, {MoveFiles, 217}, {Subdirs, 218}};
  // The id is streamed into the failure message, so a mismatch names its box.
  for (const auto& [id, bitmap] : boxes) EXPECT_EQ(findControl(controls, id)->bitmapId, bitmap) << id;
  EXPECT_TRUE(dialog.HasFlag(wxSTAY_ON_TOP));
  EXPECT_FALSE(findControl(controls, Title)->text.empty());
  dialog.Hide();
}
