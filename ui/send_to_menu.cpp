#include "ui/send_to_menu.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/wfstream.h>

#ifdef __WXGTK__
#include <glib-object.h>
#endif

#include <algorithm>

#include "core/app_paths.h"
#include "core/drive_list.h"
#include "core/send_to_drives.h"
#include "kit/shown_text.h"
#include "kit/text_wrap.h"
#include "platform/launchers.h"
#include "platform/medium_probe.h"
#include "platform/regular_file.h"
#include "wlib/fill_in_texts.h"
#include "wlib/langstring.h"

namespace {

constexpr int kTextNothingToSendTo = 9461;
constexpr const char* kLauncherFallbackIcon = "application-x-executable";
constexpr const char* kRemovableDriveIcon = "drive-removable-media";
constexpr const char* kRamDiskIcon = "drive-harddisk";

// The text of a menu entry shows a name as it is: an '&' would mark a
// mnemonic and a tab would start an accelerator.
wxString menuText(const std::string& name) {
  wxString text = shownLiterally(name);
  text.Replace("\t", " ");
  return text;
}

wxBitmapBundle themeIcon(const std::vector<std::string>& names, const std::string& fallback) {
  for (const std::string& name : names) {
    wxBitmapBundle icon = wxArtProvider::GetBitmapBundle(wxString::FromUTF8(name), wxART_MENU);
    if (icon.IsOk()) return icon;
  }
  return wxArtProvider::GetBitmapBundle(wxString::FromUTF8(fallback), wxART_MENU);
}

wxBitmapBundle launcherIcon(const platform::Launcher& launcher) {
  if (launcher.iconNames.empty() && !launcher.iconFile.empty()) {
    // Only a regular file is read, opened without waiting (this is the
    // window's thread).
    if (const int fd = platform::openRegularFile(launcher.iconFile); fd >= 0) {
      wxFileInputStream stream(fd);  // closes the descriptor
      wxImage picture;
      if (stream.IsOk() && wxImage::CanRead(stream) && picture.LoadFile(stream)) {
        const wxSize size = wxArtProvider::GetSizeHint(wxART_MENU);
        return wxBitmap(picture.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH));
      }
    }
  }
  return themeIcon(launcher.iconNames, kLauncherFallbackIcon);
}

// "STICK (/media/u/STICK)": the label, or the mount point's own name.
std::string driveName(const platform::VolumeInfo& volume) {
  std::string name = volume.label;
  if (name.empty()) name = volume.mountPoint.substr(volume.mountPoint.rfind('/') + 1);
  return name.empty() ? volume.mountPoint : name + " (" + volume.mountPoint + ")";
}

// GTK 3 hides the pictures of menu items unless an item asks to show its
// own; these entries are told apart by their icons, as the desktop's own
// "Open With" menus are.
void alwaysShowIcon([[maybe_unused]] wxMenuItem& entry) {
#ifdef __WXGTK__
  auto* widget = static_cast<GObject*>(static_cast<gpointer>(entry.GetMenuItem()));
  if (widget && g_object_class_find_property(G_OBJECT_GET_CLASS(widget), "always-show-image"))
    g_object_set(widget, "always-show-image", TRUE, nullptr);
#endif
}

// The hint in lines of at most kHintWidth pixels in the menus' font (a
// folder path wider than that is broken between its characters).
wxString wrappedHint(const std::string& hint) {
  wxBitmap scratch(1, 1);
  wxMemoryDC measure(scratch);
  measure.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  wxString shown = shownText(hint);
  shown.Replace("\t", " ");
  wxString text;
  for (const wxString& line : wrapTextLines(measure, shown, SendToMenu::kHintWidth)) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  text.Replace("&", "&&");
  return text;
}

void appendEntry(wxMenu& menu, const SendToMenu::Item& item, const wxBitmapBundle& icon) {
  auto* entry = new wxMenuItem(&menu, item.command, menuText(item.name));
  if (icon.IsOk()) entry->SetBitmap(icon);
  menu.Append(entry);
  alwaysShowIcon(*entry);
}

}  // namespace

SendToMenu::SendToMenu(int firstSendToId, int firstDriveId)
    : SendToMenu(firstSendToId, firstDriveId, sendToFolder()) {}

SendToMenu::SendToMenu(int firstSendToId, int firstDriveId, const std::string& launcherFolder)
    : menu_(std::make_unique<wxMenu>()) {
  build(firstSendToId, firstDriveId, launcherFolder);
}

SendToMenu::~SendToMenu() = default;

std::unique_ptr<wxMenu> SendToMenu::takeMenu() { return std::move(menu_); }

std::string SendToMenu::sendToFolder() { return getSendToFolder(); }

void SendToMenu::build(int firstSendToId, int firstDriveId, const std::string& launcherFolder) {
  const std::vector<platform::Launcher> launchers = platform::launchersInFolder(launcherFolder);
  for (const platform::Launcher& launcher : launchers) {
    if (static_cast<int>(sendToItems_.size()) == kMaxSendToItems) break;
    Item item{firstSendToId + static_cast<int>(sendToItems_.size()), launcher.name,
              launcher.iconNames.empty() ? std::string() : launcher.iconNames.front(), launcher.desktopFile,
              std::nullopt};
    appendEntry(*menu_, item, launcherIcon(launcher));
    sendToItems_.push_back(std::move(item));
  }
  for (const platform::VolumeInfo& volume : sendToDrives()) {
    if (static_cast<int>(driveItems_.size()) == kMaxDriveItems) break;
    const bool removable = (volume.driveType & platform::kDriveRemovable) != 0;
    // A stick that does not answer is no place to send to; its look must
    // not hold the menu (the window's thread) either.
    const std::string mountPoint = volume.mountPoint;
    const auto identity =
        platform::probePath(mountPoint, [mountPoint] { return platform::folderIdentity(mountPoint); });
    if (!identity) continue;
    Item item{firstDriveId + static_cast<int>(driveItems_.size()), driveName(volume),
              removable ? kRemovableDriveIcon : kRamDiskIcon, driveRootOf(volume.mountPoint), *identity};
    appendEntry(*menu_, item, themeIcon({item.iconName}, kRemovableDriveIcon));
    driveItems_.push_back(std::move(item));
  }
  // Nothing to send to: one greyed entry says how to get something, rather
  // than a submenu that opens empty.
  if (sendToItems_.empty() && driveItems_.empty()) {
    const std::string hint = fillInTexts(LangString().Get(kTextNothingToSendTo), {launcherFolder});
    menu_->Append(wxID_ANY, wrappedHint(hint))->Enable(false);
  }
}

const SendToMenu::Item* SendToMenu::find(const std::vector<Item>& items, int command) {
  const auto it = std::find_if(items.begin(), items.end(), [command](const Item& item) { return item.command == command; });
  return it == items.end() ? nullptr : &*it;
}

bool SendToMenu::isSendToCommand(int command) const { return find(sendToItems_, command) != nullptr; }

bool SendToMenu::isDriveCommand(int command) const { return find(driveItems_, command) != nullptr; }

bool SendToMenu::sendTo(int command, const std::vector<std::string>& paths) const {
  const Item* item = find(sendToItems_, command);
  return item && !paths.empty() && platform::launchWithFiles(item->target, paths);
}

std::optional<std::string> SendToMenu::driveRoot(int command) const {
  if (const Item* item = find(driveItems_, command)) return item->target;
  return std::nullopt;
}

std::optional<platform::FolderIdentity> SendToMenu::driveRootIdentity(int command) const {
  if (const Item* item = find(driveItems_, command)) return item->root;
  return std::nullopt;
}
