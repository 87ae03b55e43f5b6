/*
 * Builds the cell menu as plain entries, then turns such a list into a wxMenu whose items carry
 * each entry's command id. An entry with id 0 becomes a separator. Texts are looked up in the
 * language module by textId.
 */
#include "sources/source_cell_menu.h"

#include <wx/menu.h>

#include "wlib/langstring.h"

std::vector<CellMenuEntry> sourceCellMenu(bool hasOtherExtensions, bool indexed) {
  using namespace cellmenu;
  std::vector<CellMenuEntry> entries = {
      {AddFolder, 302, false}, {RemoveFolder, 303, false}, {Close, 307, false}, {},
      {ChooseExtensions, 319, hasOtherExtensions}, {},
  };
  entries.push_back(indexed ? CellMenuEntry{StopIndexing, 318, false} : CellMenuEntry{StartIndexing, 317, false});
  return entries;
}

wxMenu* makeCellMenu(const std::vector<CellMenuEntry>& entries) {
  const LangString texts;
  // The menu is returned to the caller, who owns it from then on.
  auto* menu = new wxMenu;
  for (const CellMenuEntry& entry : entries) {
    if (entry.id == 0) {
      menu->AppendSeparator();
      continue;
    }
    const wxString text = wxString::FromUTF8(texts.Get(static_cast<std::uint32_t>(entry.textId)));
    // Only a checked entry becomes a check item, and it is ticked at once; all other entries are
    // plain items.
    wxMenuItem* item = entry.checked ? menu->AppendCheckItem(entry.id, text) : menu->Append(entry.id, text);
    if (entry.checked) item->Check(true);
    if (!entry.enabled) item->Enable(false);
  }
  return menu;
}
