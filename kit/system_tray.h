// CSystemTray: the program's icon in the desktop's tray. It shows the icon
// and its tip, shows balloon messages (desktop notifications, else windows
// of its own by the icon) and withdraws them through its own timer, turns
// a left click into the default menu item's command and a right click into
// the tray menu, and hides a window into the tray and back. Where the
// desktop has no tray, hiding a window iconises it instead, so it never
// ends out of reach.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/event.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include "platform/message_bus.h"

class wxTopLevelWindow;

// Mouse messages of a tray notification (lParam).
inline constexpr std::int64_t WM_LBUTTONUP = 0x0202;
inline constexpr std::int64_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::int64_t WM_RBUTTONUP = 0x0205;

// Balloon icon kinds.
inline constexpr int NIIF_NONE = 0, NIIF_INFO = 1, NIIF_WARNING = 2, NIIF_ERROR = 3;

// Timer ids of the tray.
inline constexpr int kTrayAnimationTimerId = 4567;
inline constexpr int kTrayBalloonTimerId = 4568;

// The program's menu commands (32771 and up, 0xE141 for exit) lie beyond
// the ids a menu item may have here: menu items carry menuItemId(command)
// and their events are turned back into the command.
int menuItemId(int command);
int commandOfMenuItem(int menuItemId);

// What the tray needs of the desktop. The real one is a wxTaskBarIcon with
// desktop notifications for balloons (a window of the program's own where
// no notification service answers); tests put in a fake.
class TrayBackend {
 public:
  virtual ~TrayBackend() = default;
  virtual bool isAvailable() const = 0;
  virtual bool showIcon(const wxIcon& icon, const std::string& tip) = 0;
  virtual bool removeIcon() = 0;
  virtual bool showBalloon(const std::string& title, const std::string& text, int iconKind) = 0;
  virtual void withdrawBalloon() = 0;
  // Runs the menu until it closes (popupMenu); it is the shown menu
  // meanwhile.
  void showMenu(wxMenu& menu);
  // The menu whose run goes on, null when none shows: the one mark of an
  // open tray menu, for the tray and for the backend.
  wxMenu* shownMenu() const { return shownMenu_; }
  // Closes the shown menu, whose run then returns.
  virtual void closeMenu() {}
  // Set by the tray: the backend reports WM_LBUTTONUP or WM_RBUTTONUP.
  std::function<void(std::int64_t mouseMessage)> onMouse;

 protected:
  // The desktop's run of the menu; returns once it has closed.
  virtual void popupMenu(wxMenu& menu) = 0;

 private:
  wxMenu* shownMenu_ = nullptr;
};

// The desktop's tray, or null when the desktop has none.
std::unique_ptr<TrayBackend> makeDesktopTrayBackend();

class CSystemTray : public wxEvtHandler {
 public:
  // Without a backend the desktop's is used.
  explicit CSystemTray(std::unique_ptr<TrayBackend> backend = nullptr);
  ~CSystemTray() override;

  // Adds the icon. Mouse notifications are posted to `notifyWindow` as
  // `callbackMessage` (wParam the icon id, lParam the mouse message); its
  // handler passes them to OnTrayNotification. The balloon, when given, is
  // withdrawn after `balloonTimeout` seconds.
  bool Create(platform::WindowHandle notifyWindow, std::uint32_t callbackMessage, const std::string& tip,
              const wxIcon& icon, int id, bool hidden, const char* balloonText = nullptr,
              const char* balloonTitle = nullptr, int balloonIcon = NIIF_NONE, int balloonTimeout = 10);
  bool RemoveIcon();
  bool SetIcon(const wxIcon& icon);
  wxIcon GetIcon() const;
  // Cut to 127 characters.
  bool SetTooltipText(const std::string& text);
  std::string GetTooltipText() const { return tip_; }
  // Text up to 255 characters, title up to 63; an empty text withdraws the
  // shown balloon and starts no timer.
  bool ShowBalloon(const std::string& text, const char* title, int iconKind, int timeoutSeconds);
  bool isBalloonShown() const { return balloonShown_; }

  // The window whose wxEVT_MENU handlers get the menu's commands.
  void SetMenuTarget(wxWindow* target) { menuTarget_ = target; }
  wxWindow* GetMenuTarget() const { return menuTarget_; }
  // The default item by position (true) or by command id.
  void SetDefaultMenuItem(int item, bool byPosition);

  // From the notify window's handler of the callback message: a right
  // button up shows the menu after CustomizeMenu; a left button up sends
  // the default item's command to the menu target. 1 when handled.
  virtual int OnTrayNotification(std::uint64_t wParam, std::int64_t lParam);
  // Rebuilds the menu before it is shown (items by menuItemId); the base
  // keeps the template.
  virtual void CustomizeMenu(wxMenu& menu);
  // Closes the menu if it shows: the program cannot end while the menu's
  // run goes on.
  void CloseMenu();

  // Hides the window from the taskbar into the tray, or iconises it where
  // there is no tray; RestoreFromTray shows and raises it again.
  static void MinimizeToTray(wxTopLevelWindow* window, bool forceAnimation = false);
  static void RestoreFromTray(wxTopLevelWindow* window, bool forceAnimation = false);
  // Whether the desktop has a tray (tests may say it hasn't).
  static bool isTrayAvailable();
  static void setTrayAvailableForTests(std::optional<bool> available);

  TrayBackend* backend() const { return backend_.get(); }

 private:
  void onBackendMouse(std::int64_t mouseMessage);
  void onBalloonTimer(wxTimerEvent& event);
  std::unique_ptr<wxMenu> makeTemplateMenu() const;
  int defaultCommand(const wxMenu& menu) const;

  std::unique_ptr<TrayBackend> backend_;
  bool hidden_ = true;
  bool removed_ = true;
  platform::WindowHandle notifyWindow_ = 0;
  std::uint32_t callbackMessage_ = 0;
  int id_ = 0;
  wxIcon icon_;
  std::string tip_;
  wxWindow* menuTarget_ = nullptr;
  int defaultItem_ = 0;
  bool defaultByPosition_ = true;
  bool balloonShown_ = false;
  wxTimer balloonTimer_;
  std::unique_ptr<wxMenu> menu_;  // the last menu made, kept while the desktop shows it
};
