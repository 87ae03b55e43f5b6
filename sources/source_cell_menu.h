// The right-click menu of the source dialogs' cells: the local-source
// editor's entries for a source, built as data (tests read it), and the
// window menu made from such entries. A dialog runs the chosen entry's
// command by its id.
#pragma once

#include <vector>

class wxMenu;

// Menu commands of the editor's cells.
namespace cellmenu {
inline constexpr int AddFolder = 11150, RemoveFolder = 11151, Close = 11152, StartIndexing = 11159,
                     StopIndexing = 11160, ChooseExtensions = 11161;
}

struct CellMenuEntry {
  int id = 0;  // 0: a separator
  int textId = 0;
  bool checked = false;
  bool enabled = true;
};

// Add, remove, close; file types (ticked when the source has extensions of
// its own); stop indexing for an indexed source, else index it.
std::vector<CellMenuEntry> sourceCellMenu(bool hasOtherExtensions, bool indexed);

// The window menu of the entries, with the texts of the language module.
wxMenu* makeCellMenu(const std::vector<CellMenuEntry>& entries);
