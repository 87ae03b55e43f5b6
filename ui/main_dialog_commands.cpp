// The main window's commands: the launchers of the other dialogs, the
// picture pages' buttons and the tray menu's commands.
#include <map>
#include <memory>

#include <wx/treectrl.h>

#include "core/brisvane_app.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"

using namespace mainids;

namespace {

std::map<int, CBrisvaneDlg::ChildDialogFactory>& commandDialogs() {
  static std::map<int, CBrisvaneDlg::ChildDialogFactory> dialogs;
  return dialogs;
}

}  // namespace

void CBrisvaneDlg::setCommandDialog(int commandId, ChildDialogFactory factory) {
  if (factory) commandDialogs()[commandId] = std::move(factory);
  else commandDialogs().erase(commandId);
}

bool CBrisvaneDlg::handleCommand(int id) {
  const auto found = commandDialogs().find(id);
  if (found != commandDialogs().end()) {
    if (std::unique_ptr<CBVDialog> child = found->second(this)) runChildDialog(*child);
    return true;
  }
  return handleTreeCommand(id) || handleSearchCommand(id);
}

void CBrisvaneDlg::saveTreeWidths() {
  if (auto* tree = control<wxTreeCtrl>(SavedSearchTree); tree && savedSearchesShown_)
    theApp.settings.setWindowPositionFoldersTreeWidth(tree->GetSize().x);
  if (auto* tree = control<wxTreeCtrl>(FixedSelectionTree); tree && fixedSelectionsShown_)
    theApp.settings.setWindowPositionFixedSelTreeWidth(tree->GetSize().x);
}
