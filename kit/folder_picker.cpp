#include "kit/folder_picker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/warning_box.h"
#include "kit/bv_dialog.h"
#include "kit/chooser_child.h"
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
  ChooserRequest request;
  request.kind = ChooserRequest::Kind::Folder;
  // The title is always the program's, in its language: the toolkit's own
  // would be English whatever the interface speaks.
  request.title = title.empty() ? LangString().Get(kTextFolderTitle) : title;
  request.start = start;
  const std::optional<std::vector<std::string>> chosen = chooseOnDesktop(owner, request);
  if (!chosen || chosen->empty()) return std::nullopt;
  return chosen->front();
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
