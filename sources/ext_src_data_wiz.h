// CExtSrcDataWiz: the external-source wizard (template 160). The user picks a
// removable or CD drive, names the new source, chooses its file types and
// presses Build: the medium is indexed on a worker (ExtSourceBuild) into an
// index file of its own, and the new source 'E' is added to the source
// list. Then, each as its option says, the done sound plays, a CD is
// ejected, the running number of source names advances and the wizard
// closes. The options are stored as soon as they change.
//
// The drive part follows the drives as they come and go (the media poller
// posts UWM_MEDIA_CHANGED); the chosen drive is kept by its root. While a
// build runs the drive, the file types and eject are disabled; a second
// press of Build, the close box, Escape or the main window's close stop it,
// and the wizard ends only after its worker, or once the worker is given
// up: still going kBuildGiveUpDelay after the stop, it is held by a medium
// that does not answer, and is never waited for.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "sources/ext_source_build.h"
#include "kit/bv_dialog.h"

class CExtensionsWin;
class CWarningDlg;
class MediaPoller;
class WCombo;

namespace extwizids {
inline constexpr int Title = 1054, DriveLabel = 1016, DriveCombo = 1028, DriveText = 1018, Eject = 1131,
                     KnownSign = 1021, NameLabel = 1015, Name = 1029, TypesLabel = 1017, ChooseTypes = 1025,
                     TypesText = 1071, EjectWhenDone = 1074, CloseWhenDone = 1076, SoundWhenDone = 1078,
                     ChooseSound = 1130, Numbering = 1158, NumberLabel = 1159, NextNumber = 1160, Build = 1102,
                     Status = 1047, Progress = 1056;
}

class CExtSrcDataWiz : public CBVDialog {
 public:
  // Stand-ins for the desktop, set by tests: the sound file dialog
  // (nothing: cancelled) and the sound's playing.
  using SoundChooser = std::function<std::optional<std::string>(wxWindow* parent, const std::string& start)>;
  using SoundPlayer = std::function<void(const std::string& path)>;
  static void setSoundChooser(SoundChooser chooser);
  static void setSoundPlayer(SoundPlayer player);

  explicit CExtSrcDataWiz(wxWindow* parent = nullptr);
  ~CExtSrcDataWiz() override;

  void OnBuildIndex();
  void OnFileTypes();
  void OnSoundFile();
  void OnEject();
  void OnEjectWhenDone();
  void OnCloseWhenDone();
  void OnPlaySoundWhenDone();
  void OnNextSeqNumChk();
  // The close box, Escape and the program's close: a running build is
  // stopped and the wizard ends once it has.
  void OnOK() override { OnCloseButton(); }
  void OnCancel() override { OnCloseButton(); }
  void OnCloseButton();
  std::uint32_t OnWindowMessage(const platform::WindowMessage& message) override;
  // Reads the drives again and proposes the name (UWM_MEDIA_CHANGED).
  void OnMediaChanged();

  // What the wizard shows and holds, for its users and tests.
  bool isBuilding() const { return build_.isRunning(); }
  bool isMediaPresent() const { return mediaPresent_; }
  bool isKnownMedium() const { return known_; }
  const std::string& chosenRoot() const { return root_; }
  const std::string& fileTypes() const { return fileTypes_; }
  std::string nameText() const;
  // The roots offered, in the order shown.
  std::vector<std::string> offeredRoots() const;

 protected:
  bool OnInitDialog() override;
  wxWindow* initialFocus() override;
  void setTexts() override;
  void setToolTips() override;
  void initControls() override;

 private:
  struct Drive {
    std::string root;
    std::string description;
    bool mediaPresent = false;
  };

  void onButton(wxCommandEvent& event);
  void sizeControls();
  void onDriveChanged();
  void selectDrive();
  void showBuildLook();
  void showFileTypes();
  void showStatus(const std::string& text);
  void setBuildingControls(bool building);
  void onBuildProgress(const platform::WindowMessage& message);
  void onBuildEnded();
  // A stop asked for: the build is given up if it has not ended in time.
  void noteStopAsked();
  void onStopTimer(wxTimerEvent& event);
  // Ends the wizard's part of a build whose worker is given up.
  void giveUpBuild();
  void runDoneActions();
  int box(int textId, int kind, const std::string& text = {});
  bool endIfCloseRequested();

  std::string name_;
  std::string root_;
  std::string lastRoot_;
  std::string proposed_;  // the name last proposed, not typed by the user
  std::string nextSeqNum_;
  std::string fileTypes_;
  std::string soundPath_;
  std::vector<Drive> drives_;
  bool mediaPresent_ = false;
  bool known_ = false;
  int typeMask_ = 0;
  bool ejectWhenDone_ = false, closeWhenDone_ = false, soundWhenDone_ = false;
  std::unique_ptr<MediaPoller> poller_;
  ExtSourceBuild build_;
  // What the running build is about: the medium's drive and the source a
  // Yes to question 278 replaces.
  std::string builtRoot_;
  int builtTypeMask_ = 0;
  std::string replacedKey_;
  int32_t fileCount_ = 0;
  CWarningDlg* box_ = nullptr;
  CExtensionsWin* chooser_ = nullptr;
  bool closeRequested_ = false;
  bool ending_ = false;
  wxTimer stopTimer_;
  std::chrono::steady_clock::time_point giveUpAt_;
};
