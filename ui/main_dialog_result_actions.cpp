// What the user does with the results in the grid: the right-click menu for
// the chosen rows (open, edit, print, the folder, the clipboard, the trash,
// Send To, Open With, the order of the rows) and dragging results out of the
// window. Applications are started through GIO with the files as a list;
// no command line is ever formatted and no shell sees a path.
#include <algorithm>
#include <set>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/menu.h>

#include "core/brisvane_app.h"
#include "core/error_report.h"
#include "core/status_line.h"
#include "core/unfinished_copies.h"
#include "core/warning_box.h"
#include "index/text/utf8_text.h"
#include "platform/content_types.h"
#include "platform/desktop_launch.h"
#include "platform/files.h"
#include "platform/launchers.h"
#include "platform/numbered_copy.h"
#include "platform/open_with_list.h"
#include "platform/print_file.h"
#include "platform/trash.h"
#include "search/result_item.h"
#include "kit/wgridreport.h"
#include "kit/window_thread_road.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "ui/main_window_texts.h"
#include "ui/result_cell.h"
#include "ui/result_clipboard_text.h"
#include "ui/result_file_jobs.h"
#include "search/result_item_facts.h"
#include "ui/send_to_menu.h"
#include "ui/results_menu.h"
#include "wlib/langstring.h"

using namespace mainids;
using namespace resultsmenu;

namespace {

// Texts of the actions' boxes.
constexpr int kTextNoText = 80, kTextDeleteQuestion = 64, kTextNotTrashed = 65, kTextCopyFailed = 69,
              kTextDeleteOneQuestion = 1241, kTextNothingCopiedNotOnDisc = 782;

std::function<int(wxMenu&)>& menuChooser() {
  static std::function<int(wxMenu&)> chooser;
  return chooser;
}

std::string lastName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A text for the clipboard: any byte of a name that is not UTF-8 (a name
// of an older system) is shown as a character of its own instead of the
// whole text being lost.
wxString clipboardText(const std::string& bytes) { return wxString::FromUTF8(toValidUtf8(bytes)); }

// Bytes of a format of their own on the clipboard.
class BytesObject : public wxCustomDataObject {
 public:
  BytesObject(const wxDataFormat& format, const std::string& bytes) : wxCustomDataObject(format) {
    SetData(bytes.size(), bytes.data());
  }
};

// The files as the URI list every program takes, each line ending in
// "\r\n". A URI keeps every byte of a name.
std::string uriListText(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += platform::fileUri(path) + "\r\n";
  return text;
}

// The file manager's own format of copied files: the word "copy", then one
// URI a line.
std::string copiedFilesText(const std::vector<std::string>& paths) {
  std::string text = "copy";
  for (const std::string& path : paths) text.append(1, '\n').append(platform::fileUri(path));
  return text;
}

// The files as the file managers take them (a URI list and their own
// format) with their paths as text, for whatever takes text only.
wxDataObjectComposite* filesDataObject(const std::vector<std::string>& paths) {
  auto* data = new wxDataObjectComposite;
  data->Add(new BytesObject(wxDataFormat(wxDF_FILENAME), uriListText(paths)), true);
  data->Add(new BytesObject(wxDataFormat("x-special/gnome-copied-files"), copiedFilesText(paths)));
  data->Add(new wxTextDataObject(clipboardText(pathListText(paths))));
  return data;
}

// Puts `data` on the clipboard (which takes it); a failure is reported.
bool putOnClipboard(wxDataObject* data) {
  wxClipboard* clipboard = wxTheClipboard;
  if (!clipboard->Open()) {
    delete data;
    reportError(__FILE__, __LINE__, "OpenClipboard", nullptr, nullptr, 3, EBUSY);
    return false;
  }
  clipboard->Clear();
  const bool put = clipboard->SetData(data);
  if (!put) reportError(__FILE__, __LINE__, "SetClipboardData", nullptr, nullptr, 3, EIO);
  clipboard->Close();
  return put;
}

}  // namespace

// What the handlers know about the chosen rows.
struct ResultSelection {
  int clicked = -1;
  std::vector<int> rows;                          // in row order
  std::vector<std::optional<std::string>> paths;  // one per row, none when not found
  bool allFound = false;
  std::string pathOfClicked;
  platform::OpenWithList programs;
  std::string defaultProgramId;
  std::unique_ptr<SendToMenu> sendTo;
};

void CBrisvaneDlg::setResultsMenuChooser(std::function<int(wxMenu&)> chooser) { menuChooser() = std::move(chooser); }

std::vector<int> CBrisvaneDlg::selectResultsForAction(int row) {
  auto* grid = control<WGridReport>(Grid);
  if (!grid || !resultsTable_) return {};
  // A click on a row outside the selection chooses that row alone.
  if (row >= 0 && row < resultsTable_->rowCount() && !grid->IsInSelection(row, 0)) {
    grid->ClearSelection();
    grid->SelectRow(row);
    grid->SetGridCursor(row, 0);
  }
  std::vector<int> rows;
  for (int r : grid->GetSelectedRows()) {
    if (r >= 0 && r < resultsTable_->rowCount()) rows.push_back(r);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

void CBrisvaneDlg::OnResultsRClick(int row, const wxPoint& at) {
  auto* grid = control<WGridReport>(Grid);
  if (!grid || !resultsTable_) return;
  const std::vector<int> rows = selectResultsForAction(row);
  if (row < 0 || row >= resultsTable_->rowCount() || rows.empty()) {
    showResultsMenu(-1, at, {}, {});
    return;
  }
  // The rows' files are found first; a medium that does not answer holds
  // the worker that looks, and the menu shows once it has answered, unless
  // the user has moved on meanwhile.
  const ResultItem* clicked = resultsTable_->row(row)->item;
  const ResultsMenuAsk ask;
  withRowPaths(rows, false, [this, clicked, at, ask](const std::vector<int>& found, const auto& paths) {
    if (!ask.isStillWanted()) return;
    for (std::size_t i = 0; i < found.size(); ++i)
      if (resultsTable_->row(found[i])->item == clicked) return showResultsMenu(found[i], at, found, paths);
  });
}

void CBrisvaneDlg::showResultsMenu(int row, const wxPoint& at, const std::vector<int>& rows,
                                   const std::vector<std::optional<std::string>>& paths) {
  auto* grid = control<WGridReport>(Grid);
  if (!grid || !resultsTable_) return;
  ResultSelection selection;
  selection.clicked = row;
  selection.rows = rows;
  const int n = static_cast<int>(selection.rows.size());
  ResultsMenuChoices choices;
  choices.onRow = row >= 0 && row < resultsTable_->rowCount() && n > 0;
  choices.selected = n;
  choices.sortKey = sortKey_;
  choices.ascending = sortOrder_ == 1;
  if (choices.onRow) {
    // The rows' files, in row order up to the first that is not found. The
    // context thread is woken once, at the first of them, and its walk
    // shows the snippets of the rows from there on; waking it for every
    // row would hold the window a moment per row of a large selection.
    for (std::size_t i = 0; i < selection.rows.size(); ++i) {
      const int at = n == 1 ? row : selection.rows[i];
      const std::optional<std::string>& path = paths[i];
      selection.paths.push_back(path);
      if (!path) break;
      if (selection.paths.size() == 1) {
        requestRowContext(at, false);
      } else {
        resultsTable_->row(at)->contextShown = false;
      }
    }
    selection.paths.resize(selection.rows.size());
    selection.allFound = std::all_of(selection.paths.begin(), selection.paths.end(),
                                     [](const auto& p) { return p.has_value(); });
    choices.allFound = selection.allFound;
    if (selection.allFound && n == 1) {
      const ResultItem& item = *resultsTable_->row(row)->item;
      selection.pathOfClicked = *selection.paths.front();
      choices.isFolder = item.isFolder();
      if (choices.isFolder) {
        choices.folderName = lastName(selection.pathOfClicked);
      } else {
        selection.programs.load(selection.pathOfClicked);
        std::string name;
        if (selection.programs.findProgram(name, selection.defaultProgramId)) {
          choices.openProgram = name;
          if (platform::contentTypeIsA(selection.programs.contentType(), "text/plain")) choices.editProgram = name;
        }
        if (platform::canPrintFile(selection.pathOfClicked)) choices.printProgram = "lp";
        for (int i = 0; i < platform::OpenWithList::kMaxPrograms; ++i) {
          std::string program, id;
          const int found = selection.programs.getProgram(i, program, id);
          if (found == 2) break;
          choices.openWith.push_back(found == 0 ? program : std::string());
        }
      }
    } else if (!selection.allFound) {
      // The media of the rows not found.
      std::set<std::string> media;
      for (std::size_t i = 0; i < selection.rows.size(); ++i) {
        const ResultItem* item = resultsTable_->row(selection.rows[i])->item;
        if (selection.paths[i] || !item) continue;
        // A row that leads out of the viewed disc is no file of a medium.
        if (item->leadsOutOfDisc()) {
          ++choices.notOnDisc;
          continue;
        }
        // A file of the computer that has gone is no medium to insert.
        if (!item->isOnMedium()) continue;
        if (media.empty()) choices.missingDescription = item->description();
        media.insert(item->volumeId());
      }
      choices.missingMedia = static_cast<int>(media.size());
    }
  }
  std::unique_ptr<wxMenu> sendToMenu;
  if (choices.onRow && selection.allFound) {
    selection.sendTo = std::make_unique<SendToMenu>(FirstSendTo, FirstDrive);
    sendToMenu = selection.sendTo->takeMenu();
  }
  std::unique_ptr<wxMenu> menu = buildResultsMenu(choices, LangString(), std::move(sendToMenu));
  const int command = menuChooser() ? menuChooser()(*menu) : grid->GetPopupMenuSelectionFromUser(*menu, at);
  runResultsCommand(command, selection);
}

void CBrisvaneDlg::openResultsMenuFromKeys() {
  auto* grid = control<WGridReport>(Grid);
  if (!grid || !resultsTable_) return;
  const int row = grid->GetGridCursorRow();
  if (row < 0 || row >= resultsTable_->rowCount()) {
    // No row: the sort part, at the grid's top left.
    OnResultsRClick(-1, wxPoint(10, 10));
    return;
  }
  // At the row's top left, as far into the row as a pointer would be.
  grid->MakeCellVisible(row, 0);
  const wxRect cell = grid->CellToRect(row, 0);
  const wxPoint inRow = grid->CalcScrolledPosition(cell.GetTopLeft()) + wxPoint(20, std::min(cell.height / 2, 16));
  OnResultsRClick(row, grid->ScreenToClient(grid->GetGridWindow()->ClientToScreen(inRow)));
}

void CBrisvaneDlg::deleteSelectedResults() {
  auto* grid = control<WGridReport>(Grid);
  if (!grid || !resultsTable_) return;
  const std::vector<int> rows = selectResultsForAction(grid->GetGridCursorRow());
  // As the results menu offers it: only while every file is at hand (a
  // file on a medium that is out stays).
  withRowPaths(rows, false, [this](const std::vector<int>& found, const auto& paths) {
    if (std::all_of(paths.begin(), paths.end(), [](const auto& p) { return p.has_value(); })) deleteResults(found);
  });
}

void CBrisvaneDlg::runResultsCommand(int command, ResultSelection& selection) {
  auto* grid = control<WGridReport>(Grid);
  if (!grid || !resultsTable_ || command <= 0) return;
  ResultRow* clicked = resultsTable_->row(selection.clicked);
  // An application may look at the file as it starts: it is started on a
  // worker, and the row is marked opened when it did start.
  const std::string path = selection.pathOfClicked;
  const auto launch = [&](std::function<bool()> start) { launchForRow(selection.clicked, std::move(start)); };
  switch (command) {
    case InsertMedium:
      if (clicked && clicked->item) {
        requestRowContext(selection.clicked, false);
        // The user has put the medium in: the menu again, for what is there.
        OnResultsRClick(selection.clicked, wxGetMousePosition() - grid->GetScreenPosition());
      }
      return;
    case Open:
      if (path.empty()) return;
      if (clicked && clicked->item && clicked->item->isFolder()) {
        launch([path] { return platform::openWithDefaultApplication(path); });
      } else {
        launch([path, id = selection.defaultProgramId] { return platform::launchApplication(id, {path}); });
      }
      return;
    case Edit:
      if (!path.empty())
        launch([path, id = selection.defaultProgramId] { return platform::launchApplication(id, {path}); });
      return;
    case Print:
      if (!path.empty()) launch([path] { return platform::printFile(path); });
      return;
    case ExploreFolder:
      // As the click on the row's folder: found and opened on a worker.
      if (clicked && clicked->item) openResultRow(selection.clicked, true);
      return;
    case SortByDate: sortResults(kSortDate, sortOrder_); return;
    case SortByName: sortResults(kSortName, sortOrder_); return;
    case SortByPath: sortResults(kSortPath, sortOrder_); return;
    case SortBySize: sortResults(kSortSize, sortOrder_); return;
    case SortAscending: sortResults(sortKey_, 1); return;
    case SortDescending: sortResults(sortKey_, 0); return;
    case CopyFiles: copyResultFiles(selection.rows); return;
    case CopyText: copyResultText(selection.rows); return;
    case CopyPaths: copyResultPaths(selection.rows); return;
    case Delete: deleteResults(selection.rows); return;
    default: break;
  }
  if (selection.sendTo && selection.sendTo->isSendToCommand(command)) {
    std::vector<std::string> paths;
    for (const auto& found : selection.paths)
      if (found) paths.push_back(*found);
    selection.sendTo->sendTo(command, paths);
    return;
  }
  if (selection.sendTo && selection.sendTo->isDriveCommand(command)) {
    if (const auto root = selection.sendTo->driveRoot(command))
      copyResultsToFolder(selection.rows, *root, selection.sendTo->driveRootIdentity(command));
    return;
  }
  if (command >= FirstOpenWith && command <= LastOpenWith && !path.empty()) {
    std::string name, id;
    if (selection.programs.getProgram(command - FirstOpenWith, name, id) == 0)
      launch([path, id] { return platform::launchApplication(id, {path}); });
  }
}

void CBrisvaneDlg::sortResults(int key, int order) {
  sortKey_ = key;
  sortOrder_ = order;
  auto* grid = control<WGridReport>(Grid);
  if (!grid || !resultsTable_) return;
  grid->ClearSelection();
  resultsTable_->setCompare(compareResultCells, &sortKey_, key == resultsmenu::kSortName ? resultRowText : nullptr);
  grid->SortBy(0, sortOrder_ == 1);
  grid->ForceRefresh();
}

std::vector<std::string> CBrisvaneDlg::resultFilePaths(const std::vector<int>& rows) {
  std::vector<std::string> paths;
  for (int r : rows) {
    ResultRow* cell = resultsTable_ ? resultsTable_->row(r) : nullptr;
    if (!cell || !cell->item) continue;
    // Only files at hand: the stored path of a file whose medium is out, or
    // of one that leads out of its disc, may name some other file here. A
    // drag cannot wait for a medium to answer: a file on one goes with the
    // path its medium last gave (found off the window's thread).
    const ItemFacts facts = ItemFacts::of(*cell->item);
    if (!facts.asksMedium()) {
      paths.push_back(facts.fullPath);
    } else if (const auto path = cell->item->mediumPath()) {
      paths.push_back(*path);
    }
  }
  return paths;
}

namespace {

std::vector<std::string> foundPaths(const std::vector<std::optional<std::string>>& paths) {
  std::vector<std::string> found;
  for (const auto& path : paths)
    if (path) found.push_back(*path);
  return found;
}

// The paths of `facts`' files, found on a worker; none for a file whose
// medium is not found.
std::vector<std::optional<std::string>> findPaths(const std::vector<ItemFacts>& facts) {
  std::vector<std::optional<std::string>> paths;
  for (const ItemFacts& one : facts) paths.push_back(one.find(false, false, nullptr));
  return paths;
}

}  // namespace

std::vector<ItemFacts> CBrisvaneDlg::resultFacts(const std::vector<int>& rows) {
  std::vector<ItemFacts> facts;
  for (int r : rows) {
    const ResultRow* cell = resultsTable_ ? resultsTable_->row(r) : nullptr;
    if (cell && cell->item) facts.push_back(ItemFacts::of(*cell->item));
  }
  return facts;
}

void CBrisvaneDlg::copyResultFiles(const std::vector<int>& rows) {
  // The files for a file manager, their paths for a text.
  withRowPaths(rows, false, [this](const std::vector<int>& at, const auto& found) {
    const std::vector<std::string> paths = foundPaths(found);
    if (!paths.empty()) {
      putOnClipboard(filesDataObject(paths));
      return;
    }
    // Nothing to copy: a row that leads out of the viewed disc says why.
    for (const int row : at) {
      const ResultRow* r = resultsTable_ ? resultsTable_->row(row) : nullptr;
      if (r && r->item && r->item->leadsOutOfDisc()) {
        showBoxAsChild(3, kNoTextId, kNoTextId, LangString().Get(kTextNothingCopiedNotOnDisc).c_str());
        return;
      }
    }
  });
}

void CBrisvaneDlg::copySelectedResults() { copyResultFiles(selectResultsForAction(-1)); }

void CBrisvaneDlg::copyResultPaths(const std::vector<int>& rows) {
  withRowPaths(rows, false, [this](const std::vector<int>& at, const auto& found) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < at.size(); ++i)
      paths.push_back(found[i] ? *found[i] : resultsTable_->row(at[i])->item->fullPathText());
    putOnClipboard(new wxTextDataObject(clipboardText(pathListText(paths))));
  });
}

ResultFileJobs& CBrisvaneDlg::resultFileJobs(bool reading) {
  std::unique_ptr<ResultFileJobs>& jobs = reading ? textJobs_ : fileJobs_;
  if (!jobs) jobs = std::make_unique<ResultFileJobs>(postToWindowThread);
  return *jobs;
}

bool CBrisvaneDlg::isWorkingOnResultFiles() const { return fileJobs_ && fileJobs_->busy(); }

bool CBrisvaneDlg::isReadingClipboardText() const { return textJobs_ && textJobs_->busy(); }

void CBrisvaneDlg::copyResultText(const std::vector<int>& rows) {
  // The files are read on a worker (a filter child may take its time); the
  // text goes to the clipboard when it is ready. The worker is the window's:
  // it stops with it.
  resultFileJobs(true).add([facts = resultFacts(rows), noText = LangString().Get(kTextNoText)](
                               const std::atomic<bool>& stop) -> std::function<void()> {
    std::string text = filesText(foundPaths(findPaths(facts)), noText, std::size_t{32} << 20, &stop);
    if (stop) return {};
    return [text = std::move(text)] { putOnClipboard(new wxTextDataObject(clipboardText(text))); };
  });
}

void CBrisvaneDlg::deleteResults(const std::vector<int>& rows) {
  auto* grid = control<WGridReport>(Grid);
  if (!grid || !resultsTable_ || rows.empty()) return;
  // One file is asked for by its name.
  const ResultRow* only = rows.size() == 1 ? resultsTable_->row(rows.front()) : nullptr;
  // The rows are known by their items: while the question shows, the grid
  // may be sorted or lose rows (an earlier delete that ends), and a row
  // number would then name another file. The files are found on the worker
  // too: their medium may not answer.
  struct Doomed {
    const ResultItem* item;
    ItemFacts facts;
  };
  std::vector<Doomed> doomed;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const ResultRow* cell = resultsTable_->row(*it);
    if (!cell || !cell->item) continue;
    doomed.push_back({cell->item, ItemFacts::of(*cell->item)});
  }
  const std::uint32_t generation = results_.generation();
  const std::string question =
      only && only->item
          ? fillPlaceholder(LangString().Get(kTextDeleteOneQuestion), "%s", lastName(only->item->fullPathText()))
          : fillPlaceholder(LangString().Get(kTextDeleteQuestion), "%d", std::to_string(rows.size()));
  if (showBoxAsChild(5, kNoTextId, kNoTextId, question.c_str()) != IDYES) return;
  // The feed adds no more rows: its count of rows would no longer hold. A
  // search whose rows are all in stops nothing a user would call a search
  // (at most the snippets still read): line 1 keeps what it said.
  const bool rowsToCome = searchThread_.control().isBusy() || resultsTable_->fedRows() < results_.GetCount();
  const std::string line1 = statusTexts_[1];
  StopSearch();
  if (!rowsToCome) setStatusLine(line1.c_str(), 1);
  // Only the rows still shown go: those taken out meanwhile, or all of
  // them when new results came.
  if (!resultsTable_ || results_.generation() != generation) return;
  std::set<const ResultItem*> shown;
  for (int r = 0; r < resultsTable_->rowCount(); ++r)
    if (const ResultRow* cell = resultsTable_->row(r)) shown.insert(cell->item);
  std::erase_if(doomed, [&](const Doomed& file) { return !shown.count(file.item); });
  if (doomed.empty()) return;
  // The trash may be slow (many files, a slow drive): the worker moves the
  // files, the window then takes their rows out.
  resultFileJobs(false).add([this, doomed = std::move(doomed), generation](const std::atomic<bool>& stop) {
    std::set<const ResultItem*> trashed;
    std::string refused;
    for (const Doomed& file : doomed) {
      if (stop) return std::function<void()>();
      std::string error = "not found";
      const std::optional<std::string> path = file.facts.find(false, false, nullptr);
      // A look that a medium held until the window went trashes nothing.
      if (stop) return std::function<void()>();
      if (path && platform::moveToTrash(*path, &error)) {
        trashed.insert(file.item);
      } else {
        if (!refused.empty()) refused += '\n';
        refused += path.value_or(file.facts.fullPath);
        refused += ": ";
        refused += error;
      }
    }
    // Runs on the main thread while the window lives.
    return std::function<void()>([this, trashed = std::move(trashed), refused = std::move(refused), generation] {
      auto* grid = control<WGridReport>(Grid);
      if (grid && resultsTable_ && results_.generation() == generation && !trashed.empty()) {
        std::vector<int> gone;
        for (int r = 0; r < resultsTable_->rowCount(); ++r)
          if (trashed.count(resultsTable_->row(r)->item)) gone.push_back(r);
        grid->ClearSelection();
        resultsTable_->removeRows(gone);
        // Line 0 counts the rows that are left.
        resultCount_ = resultsTable_->rowCount();
        setStatusLine(
            resultCountText(resultCount_, theApp.settings.getMaxNumResultFiles(), LangString()).c_str(), 0);
      }
      if (grid) {
        grid->refreshRows();
        grid->ForceRefresh();
      }
      if (!refused.empty()) showBoxAsChild(3, kTextNotTrashed, kNoTextId, nullptr, refused.c_str());
    });
  });
}

void CBrisvaneDlg::copyResultsToFolder(const std::vector<int>& rows, const std::string& root,
                                       std::optional<platform::FolderIdentity> expected) {
  std::vector<ItemFacts> facts = resultFacts(rows);
  if (facts.empty()) return;
  // A large copy to a slow stick takes its time on the worker; a second
  // copy waits behind it. Closing the window stops it and leaves nothing
  // under a final name. The files are found there too.
  resultFileJobs(false).add([this, facts = std::move(facts), root, expected](const std::atomic<bool>& stop) {
    const std::vector<std::string> paths = foundPaths(findPaths(facts));
    if (paths.empty()) return std::function<void()>();
    // A drive taken out since the menu was shown leaves its empty mount
    // point: the files would land on the system's disk instead.
    const bool gone = expected && platform::folderIdentity(root) != expected;
    std::string failures;
    for (const std::string& path : paths) {
      if (stop) return std::function<void()>();
      // A copy that a medium holds until the program's end is told, and its
      // temporary removed, at a later start.
      const platform::CopyTemporaryNotes notes = unfinishedCopyNotes(path);
      const platform::CopyOutcome outcome =
          gone ? platform::CopyOutcome{false, {}, root + ": " + platform::errnoText(ENODEV)}
               : platform::copyWithoutOverwrite(path, root, &stop, &notes);
      if (!outcome.copied) failures += (failures.empty() ? "" : "\n") + path + " - " + outcome.error;
    }
    if (stop || failures.empty()) return std::function<void()>();
    return std::function<void()>([this, failures = std::move(failures)] {
      showBoxAsChild(3, kTextCopyFailed, kNoTextId, nullptr, failures.c_str());
    });
  });
}

void CBrisvaneDlg::OnResultsBeginDrag(int row) {
  auto* grid = control<WGridReport>(Grid);
  if (!grid || !resultsTable_ || row < 0) return;
  const std::vector<int> rows = selectResultsForAction(row);
  if (rows.empty()) return;
  const std::vector<std::string> paths = resultFilePaths(rows);
  if (paths.empty()) return;
  // The clipboard holds the files too, as it always has after a drag.
  putOnClipboard(filesDataObject(paths));
  std::unique_ptr<wxDataObjectComposite> data(filesDataObject(paths));
  wxDropSource source(*data, grid);
  source.DoDragDrop(wxDrag_CopyOnly);
}
