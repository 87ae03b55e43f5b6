/*
 * Builds the results grid's context menu from a snapshot of the choices. It holds the found-files
 * part when every selected file is found, a shorter copy part for a missing medium or files not on
 * disc, and always the sort part. ResultsMenuAsk stamps each request with a number, the count of
 * presses seen by a program-wide event filter, and the time, so that a menu opened late can be
 * dropped.
 */
#include "ui/results_menu.h"

#include <cstring>

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include "kit/shown_text.h"
#include "wlib/langstring.h"

using namespace resultsmenu;

namespace {

// The items name files and programs: a name's '&' shows as itself, and a
// name that is not UTF-8 (a folder of an older system) with its stray bytes
// marked.
wxString text(const std::string& bytes) { return shownLiterally(bytes); }

// The text of `oneId` for one row, or of `manyId` with the count.
std::string countedText(const LangString& texts, int selected, int oneId, int manyId) {
  // With three rows selected, the first "%d" of the many-text becomes "3".
  if (selected == 1) return texts.Get(static_cast<std::uint32_t>(oneId));
  return fillPlaceholder(texts.Get(static_cast<std::uint32_t>(manyId)), "%d", std::to_string(selected));
}

void appendSortPart(wxMenu& menu, const ResultsMenuChoices& choices, const LangString& texts) {
  struct SortItem {
    int textId, command, key;
  };
  // Each key's item is checked when that key is the current sort key.
  for (const SortItem& item : {SortItem{74, SortByDate, kSortDate}, SortItem{75, SortByName, kSortName},
                               SortItem{76, SortByPath, kSortPath}, SortItem{77, SortBySize, kSortSize}}) {
    menu.AppendCheckItem(item.command, text(texts.Get(static_cast<std::uint32_t>(item.textId))))
        ->Check(choices.sortKey == item.key);
  }
  menu.AppendSeparator();
  menu.AppendCheckItem(SortAscending, text(texts.Get(78)))->Check(choices.ascending);
  menu.AppendCheckItem(SortDescending, text(texts.Get(79)))->Check(!choices.ascending);
}

void appendFoundPart(wxMenu& menu, const ResultsMenuChoices& choices, const LangString& texts,
                     std::unique_ptr<wxMenu> sendTo) {
  const int n = choices.selected;
  // Open, edit and print appear only for one file, each only when its program name is not empty; a
  // folder gets its own open item instead.
  if (n == 1 && !choices.isFolder) {
    struct Verb {
      const std::string& program;
      int textId, command;
    };
    for (const Verb& verb : {Verb{choices.openProgram, 53, Open}, Verb{choices.editProgram, 54, Edit},
                             Verb{choices.printProgram, 56, Print}}) {
      if (!verb.program.empty()) menu.Append(verb.command, text(texts.Get(static_cast<std::uint32_t>(verb.textId)) + " " + verb.program));
    }
  }
  if (n == 1 && choices.isFolder) menu.Append(Open, text(texts.Get(55) + " " + choices.folderName));
  if (n == 1) {
    menu.Append(ExploreFolder, text(texts.Get(57)));
    menu.AppendSeparator();
  }
  menu.Append(CopyFiles, text(countedText(texts, n, 58, 59)));
  menu.Append(CopyText, text(countedText(texts, n, 60, 61)));
  menu.Append(CopyPaths, text(countedText(texts, n, 62, 63)));
  menu.Append(Delete, text(countedText(texts, n, 66, 67)));
  // The menu takes ownership of the submenu, hence release.
  if (sendTo) menu.AppendSubMenu(sendTo.release(), text(texts.Get(68)));
  menu.AppendSeparator();
  // Open-with programs show only for one row; ids run from FirstOpenWith, so entries past
  // LastOpenWith are left out and empty names are skipped.
  if (n != 1) return;
  bool any = false;
  for (std::size_t i = 0; i < choices.openWith.size() && static_cast<int>(i) <= LastOpenWith - FirstOpenWith; ++i) {
    if (choices.openWith[i].empty()) continue;
    menu.Append(FirstOpenWith + static_cast<int>(i), text(choices.openWith[i]));
    any = true;
  }
  if (any) menu.AppendSeparator();
}

}  // namespace

// Only the first occurrence is replaced; a text without the placeholder comes back unchanged.
std::string fillPlaceholder(std::string text, const char* placeholder, const std::string& value) {
  if (const auto at = text.find(placeholder); at != std::string::npos) text.replace(at, std::strlen(placeholder), value);
  return text;
}

std::unique_ptr<wxMenu> buildResultsMenu(const ResultsMenuChoices& choices, const LangString& texts,
                                         std::unique_ptr<wxMenu> sendTo) {
  auto menu = std::make_unique<wxMenu>();
  // Off a row, or with nothing selected, the menu holds only the sort part.
  if (choices.onRow && choices.selected > 0) {
    if (choices.allFound) {
      appendFoundPart(*menu, choices, texts, std::move(sendTo));
    } else if (choices.missingMedia == 1 || (choices.missingMedia == 0 && choices.notOnDisc > 0)) {
      // With exactly one missing medium it offers to insert it; with none missing but files not on
      // disc, only the copy items show; otherwise only the sort part.
      if (choices.missingMedia == 1) {
        menu->Append(InsertMedium, text(fillPlaceholder(texts.Get(52), "%s", choices.missingDescription)));
        menu->AppendSeparator();
      }
      menu->Append(CopyFiles, text(countedText(texts, choices.selected, 58, 59)));
      menu->Append(CopyPaths, text(countedText(texts, choices.selected, 62, 63)));
      menu->AppendSeparator();
    }
  }
  appendSortPart(*menu, choices, texts);
  return menu;
}

namespace {

// Sees every event before its window does, and counts the user's presses
// of a mouse button or a key.
class InputCounter : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN ||
        type == wxEVT_AUX1_DOWN || type == wxEVT_AUX2_DOWN || type == wxEVT_KEY_DOWN)
      ++inputs;
    // Every event goes on to its window as usual; the filter only counts.
    return Event_Skip;
  }
  unsigned inputs = 0;
};

InputCounter& inputCounter() {
  // Lives as long as the program: filters are looked at to its end.
  static InputCounter* counter = nullptr;
  // Created and registered on first use, and never removed or freed.
  if (!counter) {
    counter = new InputCounter;
    wxEvtHandler::AddFilter(counter);
  }
  return *counter;
}

unsigned& lastAskNumber() {
  static unsigned number = 0;
  return number;
}

}  // namespace

// Each ask takes the next number, which makes every earlier ask stale, and notes the presses and
// the time.
ResultsMenuAsk::ResultsMenuAsk()
    : number_(++lastAskNumber()), inputs_(inputCounter().inputs), at_(std::chrono::steady_clock::now()) {}

bool ResultsMenuAsk::isStillWanted() const {
  // For example, ask 5 taken at 12 presses is no longer wanted once ask 6 exists or the count
  // reaches 13.
  if (number_ != lastAskNumber() || inputCounter().inputs != inputs_) return false;
  if (std::chrono::steady_clock::now() - at_ > kLongestWait) return false;
  // A question box holds the user's attention: a menu would open under it.
  for (const wxWindow* top : wxTopLevelWindows) {
    const auto* dialog = dynamic_cast<const wxDialog*>(top);
    if (dialog && dialog->IsShown() && dialog->IsModal()) return false;
  }
  return true;
}
