/*
 * Registers one lambda that makes the local-source editor in two places: as the main window's
 * command dialog and as the popup's LocalSources maker. removeSourceDialogs clears both by passing
 * empty makers.
 */
#include "sources/source_dialogs.h"

#include "sources/loc_src_data_wiz.h"
#include "sources/source_dialog_launchers.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"

void installSourceDialogs() {
  const auto makeEditor = [](wxWindow* parent) -> std::unique_ptr<CBVDialog> {
    return std::make_unique<CLocSrcDataWiz>(parent);
  };
  CBrisvaneDlg::setCommandDialog(mainids::NewLocalSource, makeEditor);
  setSourceDialogMaker(SourceDialogKind::LocalSources, makeEditor);
}

void removeSourceDialogs() {
  CBrisvaneDlg::setCommandDialog(mainids::NewLocalSource, {});
  setSourceDialogMaker(SourceDialogKind::LocalSources, {});
}
