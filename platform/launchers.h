// The desktop's launchers (desktop entry files) through GIO: the launchers a
// folder holds, and starting one with a list of files. A launcher gets its
// files as GIO hands them to the application's command (one argument per
// file, nothing formatted, no shell), so any byte a path may hold arrives
// as it stands.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct Launcher {
  std::string desktopFile;             // the launcher's file
  std::string name;                    // the name the desktop shows
  std::vector<std::string> iconNames;  // the icon theme's names of its icon, most specific first
  std::string iconFile;                // or the picture file of its icon
};

// The launchers among the "*.desktop" files of `folder` (links to them
// included), in the order of their names, then their files. A file GIO can't
// read as an application, or one marked hidden (removed), is left out; a
// missing folder has none.
std::vector<Launcher> launchersInFolder(const std::string& folder);

// Starts the launcher with `paths` as its files; false (with a reason in
// `error` when given) when it could not be read or started.
bool launchWithFiles(const std::string& desktopFile, const std::vector<std::string>& paths,
                     std::string* error = nullptr);

// Starts the application `appId` with `paths` as its files; false (with a
// reason in `error` when given) when it is unknown or could not start.
bool launchApplication(const std::string& appId, const std::vector<std::string>& paths,
                       std::string* error = nullptr);

}  // namespace platform
