#include "kit/folder_picker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <wx/dirdlg.h>

#include "core/warning_box.h"
#include "kit/bv_dialog.h"
#include "kit/desktop_chooser.h"
#include "kit/toolkit_dialog_language.h"
#include "platform/medium_probe.h"
#include "platform/volumes.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

namespace {

constexpr int kTextUnusableFolder = 9320;
constexpr int kTextOffDrive = 9321;
constexpr int kTextFolderTitle = 9323;

FolderChooser& chooser() {
  static FolderChooser installed;
  return installed;
}

std::optional<std::string> desktopChooser(wxWindow* owner, const std::string& start, const std::string& title) {
  // The title is always the program's, in its language: the toolkit's own
  // would be English whatever the interface speaks.
  const std::string shown = title.empty() ? LangString().Get(kTextFolderTitle) : title;
  // Its own texts (places, buttons) in the interface language as well.
  const ToolkitDialogLanguage language;
  wxDirDialog dialog(owner, wxString::FromUTF8(shown), wxString(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  // Names as bytes, in and out: a folder not named in UTF-8 is chosen as it is.
  startChooserIn(dialog, start);
  if (CBVDialog::RunToolkitDialog(dialog) != wxID_OK) return std::nullopt;
  return chosenName(dialog);
}

std::string currentFolder() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string("/") : here.string();
}

}  // namespace

FolderRefusal checkChosenFolder(const std::string& path, const std::optional<std::string>& driveRoot) {
  // stat follows links: a dangling one, like a missing folder, fails here.
  // A folder on a medium that does not answer is no usable one either: the
  // look must not hold the window.
  const bool folder = !path.empty() && platform::probePath(path, [path] {
                                         struct stat status {};
                                         return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
                                       }).value_or(false);
  if (!folder) return FolderRefusal::Unusable;
  if (driveRoot) {
    const auto volume = platform::volumeOfPath(path);
    if (!volume || volume->mountPoint != *driveRoot) return FolderRefusal::OffDrive;
  }
  return FolderRefusal::None;
}

void setFolderChooser(FolderChooser installed) { chooser() = std::move(installed); }

std::optional<std::string> browseForFolder(wxWindow* owner, const std::string& initialPath, bool rootAtDrive,
                                           const std::string& title) {
  const std::string start = initialPath.empty() ? currentFolder() : initialPath;
  std::optional<std::string> driveRoot;
  if (rootAtDrive) {
    // The desktop's dialog can't be held to one volume: a choice elsewhere is
    // refused afterwards. A start folder on no known volume holds nothing.
    if (const auto volume = platform::volumeOfPath(start)) driveRoot = volume->mountPoint;
  }
  std::string at = start;
  for (;;) {
    const std::optional<std::string> chosen = chooser() ? chooser()(owner, at) : desktopChooser(owner, at, title);
    if (!chosen) return std::nullopt;
    const FolderRefusal refusal = checkChosenFolder(*chosen, driveRoot);
    if (refusal == FolderRefusal::None) return chosen;
    const LangString texts;
    const std::string message = refusal == FolderRefusal::Unusable
                                    ? fillInTexts(texts.Get(kTextUnusableFolder), {*chosen})
                                    : fillInTexts(texts.Get(kTextOffDrive), {*chosen, *driveRoot});
    showWarningDlg(kNoTextId, kTextFolderTitle, 3, nullptr, message.c_str(), nullptr, nullptr, nullptr);
    // The program (or the dialog that asked) ending closed the box: no
    // chooser opens again.
    if (CBVDialog::anEndWaits()) return std::nullopt;
    if (refusal == FolderRefusal::OffDrive) at = *driveRoot;
  }
}
