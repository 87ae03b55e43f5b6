// CIndexCDWiz: the CD/DVD index wizard (template 238). The user chooses the
// folder that holds what is to be burnt, names the disc and chooses the file
// types; Build writes the disc's index "BVindex.bvt" into that folder (see
// CdIndexBuild), so that the CD viewer opens it from the burnt disc. The
// build runs on a worker: the window stays live, shows its progress, and a
// second Build, the close box, Escape or a close request stops it; the
// wizard ends only once its worker has ended. Nothing is added to the
// user's source list.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sources/cd_index_build.h"
#include "kit/bv_dialog.h"

class CExtensionsWin;

namespace cdids {
inline constexpr int Title = 1054, FolderLabel = 1016, Folder = 1013, ChooseFolder = 1105, NameLabel = 1015,
                     Name = 1029, TypesLabel = 1017, ChooseTypes = 1025, Build = 1102, Status = 1019;
}

class CIndexCDWiz : public CBVDialog {
 public:
  explicit CIndexCDWiz(wxWindow* parent = nullptr);
  ~CIndexCDWiz() override;

  // How the builds of every wizard read the files' text: the text handlers
  // unless set (tests hold a build at a file; empty restores it).
  static void setTextOpener(TextSourceOpener opener);

  void OnChooseFolder();
  void OnFileTypes();
  // Starts the build, or asks a running one to stop.
  void OnBuildIndex();
  // The close box, Escape and the window's close: a running build is
  // stopped first and the wizard ends when it has ended.
  void OnOK() override;
  void OnCancel() override;
  std::uint32_t OnWindowMessage(const platform::WindowMessage& message) override;

  const std::string& folder() const { return folder_; }
  const std::string& name() const { return name_; }
  // The chooser's list: none before it ran, "" for every type.
  const std::optional<std::string>& fileTypes() const { return fileTypes_; }
  bool isBuilding() const { return build_ != nullptr; }
  // The outcome of the last build that ended; none before.
  const std::optional<IndexBuildResult>& lastResult() const { return lastResult_; }
  // The text under the fields (progress and outcome).
  std::string statusText() const;

 protected:
  void setTexts() override;
  void setToolTips() override;
  void initControls() override;
  bool OnInitDialog() override;
  wxWindow* initialFocus() override;

 private:
  void onButton(wxCommandEvent& event);
  void onBuildEnded();
  void endAfterBuild(int result);
  void showStatus(const std::string& text);
  void showTypesButton();
  void sizeButtons();
  void enableInputs(bool on);

  std::string name_;
  std::string folder_;
  std::optional<std::string> fileTypes_;
  std::unique_ptr<CdIndexBuild> build_;
  std::optional<IndexBuildResult> lastResult_;
  CExtensionsWin* chooser_ = nullptr;
  // The answer the wizard ends with once its build has ended.
  std::optional<int> pendingEnd_;
};
