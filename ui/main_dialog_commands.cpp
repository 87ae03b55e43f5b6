// The main window's commands: the launchers of the other dialogs, the
// picture pages' buttons and the tray menu's commands.
#include <wx/treectrl.h>

#include "core/brisvane_app.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"

using namespace mainids;

bool CBrisvaneDlg::handleCommand(int id) { return handleTreeCommand(id) || handleSearchCommand(id); }

void CBrisvaneDlg::saveTreeWidths() {
  if (auto* tree = control<wxTreeCtrl>(SavedSearchTree); tree && savedSearchesShown_)
    theApp.settings.setWindowPositionFoldersTreeWidth(tree->GetSize().x);
  if (auto* tree = control<wxTreeCtrl>(FixedSelectionTree); tree && fixedSelectionsShown_)
    theApp.settings.setWindowPositionFixedSelTreeWidth(tree->GetSize().x);
}
