// browseForFolder: the one folder chooser of the program (the source
// editor, the CD/DVD wizard and the sync dialogs use it). It runs the
// desktop's folder dialog at a start folder; a choice that is no usable
// folder (missing, not a folder, a link to nothing) or, when the chooser is
// held to the start folder's drive, a folder on another volume, is refused
// with a message and the dialog opens again.
#pragma once

#include <functional>
#include <optional>
#include <string>

class wxWindow;

// Why a chosen folder is refused.
enum class FolderRefusal { None, Unusable, OffDrive };

// Checks a choice: usable (an existing folder, links followed), and when
// `driveRoot` is given, on the volume mounted there.
FolderRefusal checkChosenFolder(const std::string& path, const std::optional<std::string>& driveRoot);

// The dialog itself: the chosen folder, or nothing when cancelled. Tests
// put their own in place of the desktop's (empty restores it).
using FolderChooser = std::function<std::optional<std::string>(wxWindow* owner, const std::string& start)>;
void setFolderChooser(FolderChooser chooser);

// Runs the chooser at `initialPath` (empty: the current folder) until a
// usable folder is chosen or the user cancels. With `rootAtDrive` the choice
// must lie on the volume of the start folder. `title` says what the folder
// is for (empty: "Choose a folder" in the interface language).
std::optional<std::string> browseForFolder(wxWindow* owner, const std::string& initialPath, bool rootAtDrive,
                                           const std::string& title = {});
