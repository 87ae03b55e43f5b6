// The editing of one sync pair that the pairs dialog, its grid cells and the
// pair wizard share: choosing the folder of a side with the folder picker,
// editing the direction and options in the pair options dialog, and
// choosing the file types with the extension chooser. The pickers are
// reached through replaceable functions, so tests can answer for the user.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class CBVDialog;
class SyncFileRecord;
class wxWindow;

// The folder picker: the chosen folder, nothing when cancelled. With
// `rootAtDrive` the choice must stay on the start folder's volume; `title`
// names the side of the pair the folder is for.
using SyncFolderPicker = std::function<std::optional<std::string>(wxWindow* owner, const std::string& start,
                                                                  bool rootAtDrive, const std::string& title)>;
void setSyncFolderPicker(SyncFolderPicker picker);  // empty: the program's own

// The extension chooser, recorded in `openChild` while it runs: the chosen
// list, nothing when cancelled.
using SyncExtensionChooser =
    std::function<std::optional<std::string>(wxWindow* owner, const std::string& list, CBVDialog** openChild)>;
void setSyncExtensionChooser(SyncExtensionChooser chooser);  // empty: the program's own

// Lets the user choose the folder of side 1 (device) or 2 (computer): of
// `pair` when given, else into `text`. The choice starts at the side's
// folder; without one, at the device's root for side 1 in U3 and portable
// mode, else at the Documents folder. A folder that is the other side's
// (the pair's, else `otherFolder`), or lies inside it or around it, is
// refused with a box and the picker opens again. Whether a folder was
// chosen.
bool chooseSyncFolder(int side, SyncFileRecord* pair, std::string* text, wxWindow* owner, bool rootAtDrive,
                      std::string_view otherFolder = {});

// Runs the pair options dialog for `pair`, recorded in `openChild` while it
// runs, and stores its values into the pair whatever closed it. Whether it
// ended with OK.
bool editPairOptions(SyncFileRecord& pair, wxWindow* owner, CBVDialog** openChild = nullptr);

// Runs the extension chooser on the pair's list; the new list when the user
// chose one that differs, else nothing.
std::optional<std::string> chooseSyncExtensions(const SyncFileRecord& pair, wxWindow* owner,
                                                CBVDialog** openChild = nullptr);
