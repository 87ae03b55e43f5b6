// The Send To submenu of the results menu: the user's launchers (the
// desktop files in the data folder's "SendTo" folder), then the removable
// drives. A launcher item opens the chosen results in that application; a
// drive item hands its root back to the results menu, which copies the
// chosen results there. With neither, the submenu holds one greyed entry
// that says how to get some.
//
// One SendToMenu lives for one showing of the results menu: it lists what is
// there when it is made, and the command ids it hands out mean something
// only until it is destroyed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/numbered_copy.h"

class wxMenu;

class SendToMenu {
 public:
  // The results menu has room for this many entries of each kind (its
  // commands 6 to 106 and 107 to 133); further launchers or drives are left
  // out, so that no command of one range falls into the other.
  static constexpr int kMaxSendToItems = 101;
  static constexpr int kMaxDriveItems = 27;
  // The greyed hint wraps at this width (pixels), so that the submenu stays
  // narrow enough to open beside the results menu on a small screen.
  static constexpr int kHintWidth = 400;

  // One entry of the menu.
  struct Item {
    int command = 0;
    std::string name;      // as the menu shows it
    std::string iconName;  // the icon theme's name of its icon
    std::string target;    // a launcher's desktop file, or a drive's root (ending in '/')
    std::optional<platform::FolderIdentity> root;  // a drive's root folder when the menu was made
  };

  // Lists the launchers of the user's Send To folder (sendToFolder()) and
  // the drives, and builds the submenu from them.
  SendToMenu(int firstSendToId, int firstDriveId);
  // The same with the launchers of another folder.
  SendToMenu(int firstSendToId, int firstDriveId, const std::string& launcherFolder);
  SendToMenu(const SendToMenu&) = delete;
  SendToMenu& operator=(const SendToMenu&) = delete;
  ~SendToMenu();

  // The submenu, while this object still owns it (null once taken).
  wxMenu* menu() const { return menu_.get(); }
  // Hands the submenu over: the menu it is inserted into owns and destroys
  // it. The items' commands stay known here.
  std::unique_ptr<wxMenu> takeMenu();

  bool isSendToCommand(int command) const;
  bool isDriveCommand(int command) const;

  // Opens `paths` (whole file paths) in the launcher of a Send To command,
  // as one list; false when the command is no Send To item or the
  // application could not be started.
  bool sendTo(int command, const std::vector<std::string>& paths) const;
  // The root of a drive command's drive (its mount point ending in '/');
  // nothing when the command is no drive item.
  std::optional<std::string> driveRoot(int command) const;
  // Which folder that root was when the menu was made.
  std::optional<platform::FolderIdentity> driveRootIdentity(int command) const;

  const std::vector<Item>& sendToItems() const { return sendToItems_; }
  const std::vector<Item>& driveItems() const { return driveItems_; }

  // The user's Send To folder (getSendToFolder): never the current
  // folder, nor a disc's.
  static std::string sendToFolder();

 private:
  void build(int firstSendToId, int firstDriveId, const std::string& launcherFolder);
  static const Item* find(const std::vector<Item>& items, int command);

  std::unique_ptr<wxMenu> menu_;
  std::vector<Item> sendToItems_;
  std::vector<Item> driveItems_;
};
