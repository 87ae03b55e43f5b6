#include "kit/system_tray.h"

#include <chrono>
#include <map>
#include <utility>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/taskbar.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "kit/balloon_window.h"
#include "kit/desktop_notification.h"

namespace {

constexpr std::size_t kTipCharacters = 127;
constexpr std::size_t kBalloonTextCharacters = 255;
constexpr std::size_t kBalloonTitleCharacters = 63;

std::optional<bool> trayAvailableForTests;

// Where each window sent to the tray stood. The window manager lets go of
// a withdrawn window by putting it back on the root, and a busy desktop
// may tell the toolkit of that move (to the corner) before the window is
// shown again; the window then came back in the corner.
std::map<const wxWindow*, wxPoint> placeBeforeTray;

// A window closed while in the tray leaves no place behind for a later
// window that happens to get the same address.
void forgetPlaceBeforeTray(wxWindowDestroyEvent& event) {
  event.Skip();
  if (event.GetEventObject() != event.GetWindow()) return;
  placeBeforeTray.erase(event.GetWindow());
}

std::string cutCharacters(const std::string& text, std::size_t characters) {
  const wxString wide = wxString::FromUTF8(text);
  return wide.length() <= characters ? text : std::string(wide.Left(characters).utf8_str());
}

// The icon's picture. Without the program's own (its skin folder missing or
// damaged) a plain mark of its own stands in: the icon stays there to be
// clicked, the window being reachable through it.
wxBitmapBundle trayPicture(const wxIcon& icon) {
  if (icon.IsOk()) return wxBitmapBundle::FromBitmap(wxBitmap(icon));
  constexpr int kSide = 22;
  wxImage mark(kSide, kSide);
  mark.SetRGB(wxRect(0, 0, kSide, kSide), 40, 90, 160);
  mark.SetRGB(wxRect(6, 6, kSide - 12, kSide - 12), 255, 255, 255);
  return wxBitmapBundle::FromBitmap(wxBitmap(mark));
}

// Where the program's icon shows in the tray (screen coordinates): the
// toolkit's status icon is a window of its own, docked in the tray.
std::optional<wxRect> trayIconRect() {
  std::optional<wxRect> found;
  GList* windows = gtk_window_list_toplevels();
  for (GList* each = windows; each; each = each->next) {
    GtkWidget* widget = GTK_WIDGET(each->data);
    if (std::string(G_OBJECT_TYPE_NAME(widget)) != "GtkTrayIcon" || !gtk_widget_get_mapped(widget)) continue;
    GdkWindow* window = gtk_widget_get_window(widget);
    int x = 0, y = 0;
    if (!window) continue;
    gdk_window_get_origin(window, &x, &y);
    found = wxRect(x, y, gdk_window_get_width(window), gdk_window_get_height(window));
  }
  g_list_free(windows);
  return found;
}

const char* notificationIcon(int iconKind) {
  return iconKind == NIIF_ERROR ? "dialog-error" : iconKind == NIIF_WARNING ? "dialog-warning" : "dialog-information";
}

// The desktop's tray: a wxTaskBarIcon (a status icon in the X11 tray) and
// desktop notifications for balloons, which work without a tray. Where no
// notification service answers, a balloon is a small window of the
// program's own by the icon.
class DesktopTray : public TrayBackend {
 public:
  DesktopTray() {
    // GTK reports a click on the status icon at its press, and may report
    // its release too; either way one click is one notification, sent once
    // the button is up, as the desktop's own menus open on the release: a
    // menu shown while the button is still held is closed by its release.
    icon_.Bind(wxEVT_TASKBAR_LEFT_DOWN, [this](wxTaskBarIconEvent&) { pressed(WM_LBUTTONUP); });
    icon_.Bind(wxEVT_TASKBAR_LEFT_UP, [this](wxTaskBarIconEvent&) { released(WM_LBUTTONUP); });
    icon_.Bind(wxEVT_TASKBAR_RIGHT_DOWN, [this](wxTaskBarIconEvent&) { pressed(WM_RBUTTONUP); });
    icon_.Bind(wxEVT_TASKBAR_RIGHT_UP, [this](wxTaskBarIconEvent&) { released(WM_RBUTTONUP); });
    releaseWatch_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { reportOnceReleased(); });
  }
  ~DesktopTray() override {
    releaseWatch_.Stop();
    withdrawBalloon();
    icon_.RemoveIcon();
    if (menuOwner_) menuOwner_->Destroy();
  }
  bool isAvailable() const override { return wxTaskBarIcon::IsAvailable(); }
  bool showIcon(const wxIcon& icon, const std::string& tip) override {
    shownIcon_ = trayPicture(icon);
    shownTip_ = wxString::FromUTF8(tip);
    // The program renews the tip while the menu shows (each tick of the
    // icon's animation, each click on the icon): it waits for the menu to
    // close.
    return isAvailable() && icon_.SetIcon(shownIcon_, shownMenu() ? wxString() : shownTip_);
  }
  bool removeIcon() override { return icon_.RemoveIcon(); }
  bool showBalloon(const std::string& title, const std::string& text, int iconKind) override {
    withdrawBalloon();
    const std::string shownTitle = title.empty() ? "Brisvane" : title;
    // The notification service answers later; the window stays live
    // meanwhile. A message that no service took is drawn by the program.
    note_.show(shownTitle, text, notificationIcon(iconKind), [this, shownTitle, text, iconKind](bool shown) {
      if (shown) return;
      balloon_ = new BalloonWindow(shownTitle, text, iconKind);
      balloon_->showBy(trayIconRect());
    });
    return true;
  }
  void withdrawBalloon() override {
    note_.close();
    if (balloon_) balloon_->Destroy();
    balloon_ = nullptr;
  }
  // The menu opens from a hidden dialog of the tray's own: the toolkit
  // drops the commands of a menu that no dialog opened while a modal
  // dialog runs, and the tray's commands are wanted then too (Quit while
  // the options show).
  void popupMenu(wxMenu& menu) override {
    if (!menuOwner_) menuOwner_ = new wxDialog(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(1, 1), 0);
    // The icon's tip (GTK's, over the icon's own window) would stay over
    // the open menu and cover an item: the icon has none while the menu
    // shows (the menu runs until it closes).
    if (icon_.IsIconInstalled()) icon_.SetIcon(shownIcon_, wxString());
    menuOwner_->PopupMenu(&menu);
    if (icon_.IsIconInstalled()) icon_.SetIcon(shownIcon_, shownTip_);
  }
  void closeMenu() override {
    if (wxMenu* menu = shownMenu(); menu && menu->m_menu) gtk_menu_popdown(GTK_MENU(menu->m_menu));
  }

 private:
  void pressed(std::int64_t mouseMessage) {
    pressedClick_ = mouseMessage;
    waitingClick_ = mouseMessage;
    reportOnceReleased();
  }
  // The release of a press already reported belongs to the same click.
  void released(std::int64_t mouseMessage) {
    if (std::exchange(pressedClick_, 0) == mouseMessage) return;
    waitingClick_ = mouseMessage;
    reportOnceReleased();
  }
  // The toolkit tells no release of a click it reported at the press: the
  // button's state is looked at again until it is up.
  void reportOnceReleased() {
    if (waitingClick_ == 0) return;
    const wxMouseState mouse = wxGetMouseState();
    if (waitingClick_ == WM_RBUTTONUP ? mouse.RightIsDown() : mouse.LeftIsDown()) {
      if (!releaseWatch_.IsRunning()) releaseWatch_.Start(kReleaseLook.count());
      return;
    }
    releaseWatch_.Stop();
    const std::int64_t mouseMessage = std::exchange(waitingClick_, 0);
    if (onMouse) onMouse(mouseMessage);
  }

  static constexpr std::chrono::milliseconds kReleaseLook{20};

  wxTaskBarIcon icon_;
  DesktopNotification note_;
  BalloonWindow* balloon_ = nullptr;  // shown while no notification service took the balloon
  wxDialog* menuOwner_ = nullptr;  // never shown
  wxBitmapBundle shownIcon_;
  wxString shownTip_;
  wxTimer releaseWatch_;
  std::int64_t pressedClick_ = 0;  // reported at its press, released since or not
  std::int64_t waitingClick_ = 0;  // to be reported once its button is up
};

}  // namespace

void TrayBackend::showMenu(wxMenu& menu) {
  // One menu at a time: the tray opens none while one shows.
  shownMenu_ = &menu;
  popupMenu(menu);
  shownMenu_ = nullptr;
}

int menuItemId(int command) {
  if (command == 0xE141) return wxID_EXIT;
  return command >= 0x7000 ? command - 0x7000 : command;
}

int commandOfMenuItem(int menuItemId) {
  if (menuItemId == wxID_EXIT) return 0xE141;
  return menuItemId >= 0x1000 && menuItemId < wxID_LOWEST ? menuItemId + 0x7000 : menuItemId;
}

std::unique_ptr<TrayBackend> makeDesktopTrayBackend() { return std::make_unique<DesktopTray>(); }

CSystemTray::CSystemTray(std::unique_ptr<TrayBackend> backend)
    : backend_(backend ? std::move(backend) : makeDesktopTrayBackend()), balloonTimer_(this, kTrayBalloonTimerId) {
  backend_->onMouse = [this](std::int64_t mouseMessage) { onBackendMouse(mouseMessage); };
  Bind(wxEVT_TIMER, &CSystemTray::onBalloonTimer, this, kTrayBalloonTimerId);
}

CSystemTray::~CSystemTray() {
  balloonTimer_.Stop();
  if (balloonShown_) backend_->withdrawBalloon();
  RemoveIcon();
  backend_->onMouse = nullptr;
}

bool CSystemTray::Create(platform::WindowHandle notifyWindow, std::uint32_t callbackMessage, const std::string& tip,
                         const wxIcon& icon, int id, bool hidden, const char* balloonText, const char* balloonTitle,
                         int balloonIcon, int balloonTimeout) {
  notifyWindow_ = notifyWindow;
  callbackMessage_ = callbackMessage;
  id_ = id;
  icon_ = icon;
  tip_ = cutCharacters(tip, kTipCharacters);
  if (!hidden) {
    const bool added = backend_->showIcon(icon_, tip_);
    hidden_ = removed_ = !added;
  }
  if (balloonText && *balloonText) ShowBalloon(balloonText, balloonTitle, balloonIcon, balloonTimeout);
  return !removed_;
}

bool CSystemTray::RemoveIcon() {
  if (!removed_) backend_->removeIcon();
  hidden_ = removed_ = true;
  return true;
}

bool CSystemTray::SetIcon(const wxIcon& icon) {
  icon_ = icon;
  if (hidden_) return true;  // kept for when the icon is shown again
  return backend_->showIcon(icon_, tip_);
}

wxIcon CSystemTray::GetIcon() const { return icon_; }

bool CSystemTray::SetTooltipText(const std::string& text) {
  tip_ = cutCharacters(text, kTipCharacters);
  if (hidden_) return true;
  return backend_->showIcon(icon_, tip_);
}

bool CSystemTray::ShowBalloon(const std::string& text, const char* title, int iconKind, int timeoutSeconds) {
  if (text.empty()) {
    if (balloonShown_) backend_->withdrawBalloon();
    balloonShown_ = false;
    return true;
  }
  const bool shown = backend_->showBalloon(cutCharacters(title ? title : "", kBalloonTitleCharacters),
                                           cutCharacters(text, kBalloonTextCharacters), iconKind);
  balloonShown_ = true;
  balloonTimer_.StartOnce(std::max(1, timeoutSeconds) * 1000);
  return shown;
}

void CSystemTray::onBalloonTimer(wxTimerEvent&) { ShowBalloon("", nullptr, NIIF_NONE, 10); }

void CSystemTray::SetDefaultMenuItem(int item, bool byPosition) {
  defaultItem_ = item;
  defaultByPosition_ = byPosition;
}

void CSystemTray::onBackendMouse(std::int64_t mouseMessage) {
  if (notifyWindow_ != 0 && callbackMessage_ != 0) {
    platform::postMessage(notifyWindow_, callbackMessage_, static_cast<std::uint64_t>(id_), mouseMessage);
  } else {
    OnTrayNotification(static_cast<std::uint64_t>(id_), mouseMessage);
  }
}

// The tray menu 140 as it stands before CustomizeMenu.
std::unique_ptr<wxMenu> CSystemTray::makeTemplateMenu() const {
  auto menu = std::make_unique<wxMenu>();
  menu->Append(menuItemId(32771), "Maximize");
  menu->Append(menuItemId(32773), "Start index");
  menu->Append(menuItemId(32774), "Cancel index");
  menu->AppendSeparator();
  menu->Append(menuItemId(0xE141), "Exit");
  return menu;
}

int CSystemTray::defaultCommand(const wxMenu& menu) const {
  if (!defaultByPosition_) return defaultItem_;
  const auto& items = menu.GetMenuItems();
  if (defaultItem_ < 0 || static_cast<std::size_t>(defaultItem_) >= items.size()) return 0;
  return commandOfMenuItem(items[static_cast<std::size_t>(defaultItem_)]->GetId());
}

int CSystemTray::OnTrayNotification(std::uint64_t wParam, std::int64_t lParam) {
  if (wParam != static_cast<std::uint64_t>(id_)) return 0;
  wxWindow* target = menuTarget_ ? menuTarget_ : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  if (!target) return 0;
  if (lParam == WM_RBUTTONUP) {
    // The desktop runs the menu until it closes, and a second click that
    // came in before it opened (a quick double click) is reported meanwhile:
    // the menu that shows stays the one shown, not freed under its run.
    if (backend_->shownMenu()) return 1;
    menu_ = makeTemplateMenu();
    CustomizeMenu(*menu_);
    // The desktop sends the chosen command to the tray; it goes on to the
    // target as the target's own menu command.
    menu_->Bind(wxEVT_MENU, [target](wxCommandEvent& event) {
      wxCommandEvent command(wxEVT_MENU, commandOfMenuItem(event.GetId()));
      wxPostEvent(target, command);
    });
    backend_->showMenu(*menu_);
  } else if (lParam == WM_LBUTTONUP) {
    auto menu = makeTemplateMenu();
    CustomizeMenu(*menu);
    if (const int command = defaultCommand(*menu)) {
      wxCommandEvent event(wxEVT_MENU, command);
      wxPostEvent(target, event);
    }
  }
  return 1;
}

void CSystemTray::CustomizeMenu(wxMenu&) {}

void CSystemTray::CloseMenu() {
  if (backend_->shownMenu()) backend_->closeMenu();
}

bool CSystemTray::isTrayAvailable() {
  if (trayAvailableForTests) return *trayAvailableForTests;
  return wxTaskBarIcon::IsAvailable();
}

void CSystemTray::setTrayAvailableForTests(std::optional<bool> available) { trayAvailableForTests = available; }

void CSystemTray::MinimizeToTray(wxTopLevelWindow* window, bool) {
  if (!window) return;
  // Without a tray a hidden window could not be reached again: it is
  // iconised instead (a window not shown yet is mapped as an icon).
  if (isTrayAvailable()) {
    if (window->IsShown() && !window->IsIconized()) {
      if (placeBeforeTray.insert_or_assign(window, window->GetPosition()).second)
        window->Bind(wxEVT_DESTROY, &forgetPlaceBeforeTray);
    }
    window->Hide();
  } else {
    window->Iconize(true);
    if (!window->IsShown()) window->Show();
  }
}

void CSystemTray::RestoreFromTray(wxTopLevelWindow* window, bool) {
  if (!window) return;
  if (window->IsIconized()) window->Iconize(false);
  if (const auto place = placeBeforeTray.find(window); place != placeBeforeTray.end()) {
    // A window may stand at -1 (left of or above the first monitor): that
    // is a place, not the toolkit's "keep this coordinate".
    if (!window->IsShown()) window->Move(place->second, wxSIZE_ALLOW_MINUS_ONE);
    placeBeforeTray.erase(place);
    window->Unbind(wxEVT_DESTROY, &forgetPlaceBeforeTray);
  }
  window->Show();
  window->Raise();
  window->Refresh();
}
