// Starting the program with the user's session: the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/brisvane.desktop (~/.config when unset).
#pragma once

#include <string>

namespace platform {

std::string autostartFilePath();

// Writes the entry that starts `programPath` with "-minimize". False, with
// `error`, when it can't be written (the program path can't be put in an
// Exec line, or the file can't be written).
bool writeAutostartEntry(const std::string& programPath, std::string* error = nullptr);

// Removes the entry; true when it is gone (also when there was none).
bool removeAutostartEntry(std::string* error = nullptr);

bool autostartEntryExists();

// One argument of a desktop entry's Exec line, quoted and escaped as the
// Desktop Entry rules want; empty when the text can't be written there (a
// line break or a control character).
std::string desktopExecArgument(const std::string& argument);

}  // namespace platform
