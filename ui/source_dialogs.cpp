/*
 * Registers the makers of the source dialogs with the main window's command table and with the
 * source-dialog kinds, several makers serving both a command and a kind; removeSourceDialogs
 * registers empty makers for every command and kind that installSourceDialogs fills. The
 * data-sources popup's maker also places the popup: it takes the screen rectangles of the button
 * and of the main window, makes both relative to the button's display, lets sourcesMenuRect choose
 * the place, and moves that place back to desktop coordinates.
 */
#include "ui/source_dialogs.h"

#include <wx/display.h>

#include "core/brisvane_app.h"
#include "sources/data_sources_menu_dlg.h"
#include "sources/ext_src_data_wiz.h"
#include "sources/ext_src_maint.h"
#include "sources/index_cd_wiz.h"
#include "sources/index_options_dlg.h"
#include "sources/loc_src_data_wiz.h"
#include "sources/source_dialog_launchers.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "ui/sources_menu_placement.h"
#include "ui/tray_menu.h"

namespace {

// The popup under the main window's data-sources button, kept on the
// screen that shows the button and inside the window.
std::unique_ptr<CBVDialog> makeSourcesMenu(wxWindow* parent) {
  auto menu = std::make_unique<DataSourcesMenuDlg>(parent);
  // Without a parent or its sources button, setWindowRect is not called.
  if (wxWindow* button = parent ? parent->FindWindow(mainids::SourcesMenu) : nullptr) {
    const int display = wxDisplay::GetFromWindow(button);
    // A button on no known display is placed against display 0.
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetGeometry();
    wxRect onScreen = button->GetScreenRect();
    // sourcesMenuRect works with the display's top-left corner as 0,0: a display at x=1920 and a
    // button at x=2000 give 80.
    onScreen.Offset(-screen.GetPosition());
    wxRect window = parent->GetScreenRect();
    window.Offset(-screen.GetPosition());
    wxRect place = sourcesMenuRect(onScreen, screen.GetSize(), window);
    place.Offset(screen.GetPosition());
    // wxRect's right and bottom are inclusive, hence the +1: a menu at x=80 with width 424 has 503
    // as its right edge and is passed 504.
    menu->setWindowRect(place.GetLeft(), place.GetTop(), place.GetRight() + 1, place.GetBottom() + 1);
  }
  return menu;
}

}  // namespace

void installSourceDialogs() {
  const auto makeEditor = [](wxWindow* parent) -> std::unique_ptr<CBVDialog> {
    return std::make_unique<CLocSrcDataWiz>(parent);
  };
  CBrisvaneDlg::setCommandDialog(mainids::NewLocalSource, makeEditor);
  setSourceDialogMaker(SourceDialogKind::LocalSources, makeEditor);
  const auto makeMaintenance = [](wxWindow* parent) -> std::unique_ptr<CBVDialog> {
    return std::make_unique<CExtSrcMaint>(parent);
  };
  CBrisvaneDlg::setCommandDialog(mainids::ExternalSources, makeMaintenance);
  setSourceDialogMaker(SourceDialogKind::ExternalSources, makeMaintenance);
  CBrisvaneDlg::setCommandDialog(mainids::SourcesMenu, makeSourcesMenu);
  // The same maker serves three commands and a kind, so the one-at-a-time check applies to each of
  // them.
  const auto makeExternalWizard = [](wxWindow* parent) -> std::unique_ptr<CBVDialog> {
    // One wizard at a time: the tray leaves its command out while one is open.
    if (theApp.extSourceWizardOpen) return nullptr;
    return std::make_unique<CExtSrcDataWiz>(parent);
  };
  for (int command : {mainids::NewExternalSource, mainids::NewExternalSourcePage, traycmd::ExternalSourceWizard})
    CBrisvaneDlg::setCommandDialog(command, makeExternalWizard);
  setSourceDialogMaker(SourceDialogKind::NewExternalSource, makeExternalWizard);
  // Opened from the main window, the options relabel no popup.
  CBrisvaneDlg::setCommandDialog(mainids::Options, [](wxWindow* parent) -> std::unique_ptr<CBVDialog> {
    return std::make_unique<IndexOptionsDlg>(parent);
  });
  // The CD/DVD index wizard: from the popup and from the tray menu.
  const auto makeCdWizard = [](wxWindow* parent) -> std::unique_ptr<CBVDialog> {
    return std::make_unique<CIndexCDWiz>(parent);
  };
  setSourceDialogMaker(SourceDialogKind::CdDvdIndex, makeCdWizard);
  CBrisvaneDlg::setCommandDialog(traycmd::CdIndexWizard, makeCdWizard);
}

void removeSourceDialogs() {
  for (int command : {mainids::NewLocalSource, mainids::ExternalSources, mainids::SourcesMenu, mainids::Options,
                      mainids::NewExternalSource, mainids::NewExternalSourcePage, traycmd::ExternalSourceWizard})
    CBrisvaneDlg::setCommandDialog(command, {});
  CBrisvaneDlg::setCommandDialog(traycmd::CdIndexWizard, {});
  setSourceDialogMaker(SourceDialogKind::LocalSources, {});
  setSourceDialogMaker(SourceDialogKind::CdDvdIndex, {});
  setSourceDialogMaker(SourceDialogKind::ExternalSources, {});
  setSourceDialogMaker(SourceDialogKind::NewExternalSource, {});
}
