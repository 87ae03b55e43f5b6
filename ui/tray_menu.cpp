/*
 * Turns the program's state into the tray menu's items, and the items into a wxMenu.
 * currentTrayMenuState samples the index thread, the app's settings and the main window.
 * buildTrayMenu maps that state to a list of items and separators, and fillTrayMenu replaces a
 * menu's contents with them. CBVSystemTray runs these in order each time its menu is customised.
 */
#include "ui/tray_menu.h"

#include <wx/menu.h>
#include <wx/toplevel.h>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/status_line.h"
#include "index/live/index_starters.h"
#include "wlib/langstring.h"

using namespace traycmd;

namespace {

constexpr std::size_t kMenuTextLength = 80;

}  // namespace

std::vector<TrayMenuItem> buildTrayMenu(const TrayMenuState& state) {
  std::vector<TrayMenuItem> items;
  const auto add = [&items](int command, int textId, bool ticked = false) {
    items.push_back({command, textId, ticked});
  };
  const auto separator = [&items] { items.push_back({}); };
  add(Restore, 114);
  items.back().enabled = state.windowInTray;
  separator();
  // While a build runs, only Cancel is offered, and not even that while its thread stops. The
  // wizards and the update appear only when no build runs.
  if (!state.indexBuildRunning) {
    if (state.updateDownloaded) {
      add(InstallUpdate, 756);
      separator();
    }
    if (!state.extSrcWizardOpen) {
      if (state.localIndexPresent) add(StartIndex, 116);
      add(ExternalSourceWizard, 117);
    }
    add(CdIndexWizard, 119);
  } else if (!state.indexThreadStopping) {
    add(CancelIndex, 115);
  }
  separator();
  add(IdleIndexing, 118, state.idleIndexingOn);
  separator();
  add(ForceQuit, 120);
  return items;
}

void fillTrayMenu(wxMenu& menu, const std::vector<TrayMenuItem>& items, const LangString& texts) {
  while (menu.GetMenuItemCount() > 0) menu.Destroy(menu.FindItemByPosition(0));
  for (const TrayMenuItem& item : items) {
    if (item.isSeparator()) {
      menu.AppendSeparator();
      continue;
    }
    const wxString text = wxString::FromUTF8(cutAtCharacter(texts.Get(static_cast<std::uint32_t>(item.textId)),
                                                            kMenuTextLength));
    if (item.command == IdleIndexing) {
      // Idle indexing is the only check item; `enabled` is applied to the plain items alone.
      menu.AppendCheckItem(menuItemId(item.command), text)->Check(item.ticked);
    } else {
      menu.Append(menuItemId(item.command), text)->Enable(item.enabled);
    }
  }
}

TrayMenuState currentTrayMenuState(bool updateDownloaded, const wxTopLevelWindow* window) {
  TrayMenuState state;
  // A window that is neither minimised nor shown is in the tray; with no window, the menu treats
  // it as not in the tray.
  state.windowInTray = window && !window->IsIconized() && !window->IsShown();
  state.indexBuildRunning = isIndexBuildRunning();
  state.indexThreadStopping = isIndexThreadStopping();
  state.updateDownloaded = updateDownloaded;
  state.extSrcWizardOpen = theApp.extSourceWizardOpen;
  state.localIndexPresent = indexFileExists(false);
  state.idleIndexingOn = theApp.settings.getIsIndexBuiltWhenIdle();
  return state;
}

CBVSystemTray::CBVSystemTray(std::unique_ptr<TrayBackend> backend, std::function<TrayMenuState()> state)
    : CSystemTray(std::move(backend)), state_(std::move(state)) {
  SetDefaultMenuItem(Restore, false);
}

void CBVSystemTray::CustomizeMenu(wxMenu& menu) {
  // Without a state function, the all-false state is used: Restore is disabled, there is no index
  // start, and idle indexing is unticked.
  fillTrayMenu(menu, buildTrayMenu(state_ ? state_() : TrayMenuState{}), LangString());
}
