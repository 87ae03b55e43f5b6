// The menu of the main window's tray icon. It is rebuilt from the state of
// the program every time it is about to show: buildTrayMenu decides its
// items (a pure function, so every state can be checked without a desktop),
// fillTrayMenu turns them into a wxMenu, and CBVSystemTray does both in its
// CustomizeMenu. The same menu opens from the main window's header band on
// a desktop without a tray.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/system_tray.h"

class LangString;
class wxMenu;
class wxTopLevelWindow;

// Commands of the tray menu.
namespace traycmd {
inline constexpr int Restore = 32771, StartIndex = 32773, CancelIndex = 32774;
inline constexpr int IdleIndexing = 32780, ExternalSourceWizard = 32781, CdIndexWizard = 32782;
inline constexpr int InstallUpdate = 32785, ForceQuit = 32786;
}  // namespace traycmd

// What the menu depends on.
struct TrayMenuState {
  bool indexBuildRunning = false;    // a full build of the local index
  bool indexThreadStopping = false;  // ... which is being stopped
  bool updateDownloaded = false;     // a program update waits to be installed
  bool extSrcWizardOpen = false;
  bool localIndexPresent = false;
  bool idleIndexingOn = false;  // the setting IsIndexBuiltWhenIdle
  bool windowInTray = false;    // the main window is neither minimised nor shown
};

// One line of the menu: a command with its text, or a separator (command 0).
struct TrayMenuItem {
  int command = 0;
  int textId = 0;
  bool ticked = false;
  bool enabled = true;
  bool isSeparator() const { return command == 0; }
  bool operator==(const TrayMenuItem&) const = default;
};

// The menu for `state`; its first item (Restore) is the default one, and
// can be chosen only while the window is in the tray.
std::vector<TrayMenuItem> buildTrayMenu(const TrayMenuState& state);

// Empties `menu` and fills it with `items` (texts of at most 80 bytes from
// `texts`; item ids by menuItemId).
void fillTrayMenu(wxMenu& menu, const std::vector<TrayMenuItem>& items, const LangString& texts);

// The state of the program as the menu sees it now, with the main window
// `window` (none: not in the tray).
TrayMenuState currentTrayMenuState(bool updateDownloaded, const wxTopLevelWindow* window);

// The main window's tray icon: its menu comes from `state` at each showing.
// GTK menus have no bold default item; a left click still sends Restore.
class CBVSystemTray : public CSystemTray {
 public:
  CBVSystemTray(std::unique_ptr<TrayBackend> backend, std::function<TrayMenuState()> state);
  void CustomizeMenu(wxMenu& menu) override;

 private:
  std::function<TrayMenuState()> state_;
};
