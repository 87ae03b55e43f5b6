#include "sources/source_dialogs.h"

#include "sources/loc_src_data_wiz.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"

void installSourceDialogs() {
  CBrisvaneDlg::setCommandDialog(mainids::NewLocalSource,
                                 [](wxWindow* parent) { return std::make_unique<CLocSrcDataWiz>(parent); });
}

void removeSourceDialogs() { CBrisvaneDlg::setCommandDialog(mainids::NewLocalSource, {}); }
