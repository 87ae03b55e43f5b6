// The sync pair wizard: how the user makes a new sync pair. Page 1
// (SyncWizDlg, template 691) offers the kinds of pair: App file exchange
// (both ways, the newer file wins), Backup PC to device, Backup device to PC
// and Manually. Page 2 (SyncWiz3Dlg, template 708) shows the two sides with
// the direction between them and lets the user choose each side's folder;
// Finish makes the pair once both are chosen, Back shows page 1 again.
// Manually picks the two folders directly, then the pair's options.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "kit/bv_dialog.h"

class CSyncFilesMaint;
class SyncFileRecord;

namespace syncwizard {

// Page 1.
inline constexpr int Briefcase = 1194;  // hidden, never shown
inline constexpr int Exchange = 1195;
inline constexpr int ToDevice = 1196;
inline constexpr int ToComputer = 1197;
inline constexpr int Manually = 1198;
inline constexpr int ClosedByBox = 8;
// Page 2.
inline constexpr int Heading = 1212;
inline constexpr int Side1Picture = 1213;
inline constexpr int DirectionPicture = 1214;
inline constexpr int Side2Picture = 1215;
inline constexpr int Side1Folder = 1216;
inline constexpr int Side2Folder = 1217;
inline constexpr int Back = 1218;
inline constexpr int Finish = 1219;

}  // namespace syncwizard

class SyncWizDlg : public CBVDialog {
 public:
  explicit SyncWizDlg(wxWindow* parent = nullptr);
  // The control id of the chosen kind, 8 for the close box, 0 when the page
  // ended otherwise (Escape, a close request).
  int getChoice() const { return choice_; }

  void setTexts() override;
  void setToolTips() override;

 protected:
  bool OnInitDialog() override;
  void layoutControls() override;
  // Its size follows the kinds' captions.
  bool sizesItselfToContent() const override { return true; }
  // The keys start on the first kind of pair.
  wxWindow* initialFocus() override;

 private:
  int choice_ = 0;
  bool cancelled_ = false;
};

class SyncWiz3Dlg : public CBVDialog {
 public:
  // Heading text, heading tip, side-1 tip, side-2 tip (text ids), then the
  // bitmaps (normal, hover) of the side-1 picture, the direction picture,
  // the side-2 picture, the side-1 folder button and the side-2 one.
  using Setup = std::array<int, 14>;

  explicit SyncWiz3Dlg(wxWindow* parent = nullptr);
  void setup(const Setup& numbers) { setup_ = numbers; }
  // -1 the close box, 0 nothing done, 1216 / 1217 after a folder was
  // chosen, 1218 Back, 1219 Finish.
  int getResult() const { return result_; }
  const std::string& getFolder1() const { return folder1_; }
  const std::string& getFolder2() const { return folder2_; }

  void setTexts() override;
  void setToolTips() override;

 protected:
  bool OnInitDialog() override;
  void layoutControls() override;
  // The keys start on the first folder button.
  wxWindow* initialFocus() override;

 private:
  void chooseFolder(int side);
  void showFolders();
  void showFinish();

  Setup setup_{};
  std::string folder1_, folder2_;
  int result_ = 0;
  bool cancelled_ = false;
};

// The page-2 setup of each named kind of page 1 (1195, 1196, 1197).
SyncWiz3Dlg::Setup syncWizardPageSetup(int choice);
// The syncType of a new pair of a named kind.
const char* syncWizardType(int choice);

// A new pair with the given folders and syncType and the defaults: made on
// this device and computer, AskUser and Subdirs on, the other options off,
// selected.
std::unique_ptr<SyncFileRecord> makeNewSyncPair(const std::string& sync1, const std::string& sync2,
                                                const std::string& syncType);

// The Add command's run of the wizard, repeated until a pair is made or the
// user closes it; the pair, or null. It stops at once when the dialog gets
// a close request.
std::unique_ptr<SyncFileRecord> runPairWizard(CSyncFilesMaint& dialog);
