// Opening a result row: its file (or the folder that holds it) is found,
// looked at and handed to the desktop on a worker, since a stick, a disc or
// a share may stop answering, and every call on it would then hold the
// window. The row learns on the main thread what the open found: the file
// is gone, its medium must be inserted first, or it was opened.
#include <exception>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>


#include "core/run_mode.h"
#include "core/status_line.h"
#include "core/warning_box.h"
#include "platform/desktop_launch.h"
#include "kit/wgridreport.h"
#include "kit/window_thread_road.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "ui/result_cell.h"
#include "search/result_item_facts.h"
#include "ui/results_menu.h"
#include "wlib/langstring.h"

using namespace mainids;

namespace {
constexpr int kTextFileGone = 1070, kTextMediumStillLooked = 1243, kTextNoApplication = 1244;
}  // namespace

// A second action on a row whose medium has not answered the first one is
// not done later, at a moment the user no longer expects it: the user is
// told, and may try again once the medium answers.
void CBrisvaneDlg::tellMediumStillLooked() { setStatusLine(LangString().Get(kTextMediumStillLooked).c_str(), 1); }

namespace {

enum class Found { NoMedium, Gone, There };

struct Look {
  Found found = Found::NoMedium;
  std::string path;       // the usable path
  std::string mediaRoot;  // where the medium was found
  bool opened = false;
  bool noApplication = false;  // the desktop has no application for its type
};

// On the worker: the usable path of the item, whether the file is there,
// and, when it is, its open.
Look lookAndOpen(const ItemFacts& facts, bool folderForm, bool afterQuestion) {
  Look look;
  const std::optional<std::string> path = facts.find(folderForm, afterQuestion, &look.mediaRoot);
  if (!path) return look;
  look.path = *path;
  // A file deleted or moved since it was found.
  std::error_code error;
  (void)std::filesystem::symlink_status(*path, error);
  if (!folderForm && (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)) {
    look.found = Found::Gone;
    return look;
  }
  look.found = Found::There;
  if (!folderForm && !facts.isFolder && !platform::hasDefaultApplication(*path)) {
    look.noApplication = true;
    return look;
  }
  look.opened = platform::openWithDefaultApplication(*path);
  return look;
}

}  // namespace

struct CBrisvaneDlg::RowOpening {
  std::uint32_t generation = 0;
  const ResultItem* item = nullptr;  // compared, never read, until found among the rows
  std::string pathText;
  bool folderForm = false;
  bool afterQuestion = false;
  Look look;
};

void CBrisvaneDlg::openResultRow(int row, bool folderForm, bool afterQuestion) {
  ResultRow* r = resultsTable_ ? resultsTable_->row(row) : nullptr;
  if (!r || !r->item) return;
  const ResultItem& item = *r->item;
  const std::uint32_t generation = results_.generation();
  // A row whose medium hangs: its open waits there, and a second one would
  // only hang one more worker.
  ItemFacts facts = ItemFacts::of(item);
  if (!openingRows_.emplace(generation, &item).second) {
    if (facts.asksMedium()) tellMediumStillLooked();
    return;
  }
  RowOpening opening{generation, &item, item.fullPathText(), folderForm, afterQuestion, {}};
  // The worker holds the hooks' state, never the window.
  auto state = hookState_;
  try {
    std::thread([this, state, facts = std::move(facts), opening = std::move(opening)]() mutable {
      try {
        opening.look = lookAndOpen(facts, opening.folderForm, opening.afterQuestion);
      } catch (const std::exception&) {
        opening.look = Look{};  // nothing found, nothing opened: the row is let go
        opening.look.found = Found::There;
      }
      handToWindowThread([this, state, opening = std::move(opening)] {
        if (state->windowAlive) finishRowOpening(opening);
      });
    }).detach();
  } catch (const std::system_error&) {
    openingRows_.erase({generation, &item});  // no worker to be had: nothing is opened
  }
}

void CBrisvaneDlg::finishRowOpening(const RowOpening& opening) {
  openingRows_.erase({opening.generation, opening.item});
  auto* grid = control<WGridReport>(Grid);
  if (!grid) return;
  // The row may have moved (a sort) or gone (a delete) meanwhile.
  const auto rowOfOpening = [&] {
    if (!resultsTable_ || opening.generation != results_.generation()) return -1;
    for (int at = 0; at < resultsTable_->rowCount(); ++at) {
      const ResultRow* r = resultsTable_->row(at);
      if (r && r->item == opening.item && r->item->fullPathText() == opening.pathText) return at;
    }
    return -1;
  };
  const int row = rowOfOpening();
  if (row < 0) return;
  ResultRow* r = resultsTable_->row(row);
  ResultItem& item = *r->item;
  const Look& look = opening.look;
  if (!look.mediaRoot.empty()) item.setMediaRoot(look.mediaRoot);
  switch (look.found) {
    case Found::NoMedium:
      // Asked once; the medium is then looked for by its serial.
      if (item.isOnMedium() && !isCDViewerMode() && !opening.afterQuestion) {
        item.askForMedium();
        // The rows may have changed while the question showed.
        if (const int asked = rowOfOpening(); asked >= 0) openResultRow(asked, opening.folderForm, true);
      }
      return;
    case Found::Gone: {
      // Its row says so, and a box names it, rather than nothing happening.
      markRowGone(row);
      const std::string text = fillPlaceholder(LangString().Get(kTextFileGone), "%s", look.path);
      showBoxAsChild(3, kNoTextId, kNoTextId, text.c_str());
      return;
    }
    case Found::There:
      break;
  }
  if (opening.folderForm) return;
  if (r->gone) {
    // Made again since.
    if (item.isOnMedium())
      r->gone = false;
    else
      markRowsBack(item.fullPathText());
  }
  if (look.opened) r->opened = true;
  grid->RefreshBlock(row, 0, row, 0);
  // Rather than nothing happening, the user hears why.
  if (look.noApplication) showBoxAsChild(3, kTextNoApplication, kNoTextId);
}

void CBrisvaneDlg::withRowPaths(const std::vector<int>& rows, bool folderForm, RowPathsAction act,
                                bool afterQuestion) {
  if (!resultsTable_) return;
  struct Asked {
    int row;  // where the item stood when asked
    const ResultItem* item;  // compared, never read, until found among the rows
    ItemFacts facts;
    std::optional<std::string> path;
    std::string root;
    bool outOfDisc = false;
  };
  std::vector<Asked> asked;
  bool asksMedium = false;
  for (int r : rows) {
    const ResultRow* cell = resultsTable_->row(r);
    if (!cell || !cell->item) continue;
    asked.push_back({r, cell->item, ItemFacts::of(*cell->item), std::nullopt, {}, false});
    asksMedium = asksMedium || asked.back().facts.asksMedium();
  }
  if (asked.empty()) return;
  if (!asksMedium) {
    // Files of the computer: their stored paths, at once.
    std::vector<int> found;
    std::vector<std::optional<std::string>> paths;
    for (std::size_t i = 0; i < asked.size(); ++i) {
      found.push_back(asked[i].row);
      paths.push_back(asked[i].facts.find(folderForm, false, nullptr));
    }
    act(found, paths);
    return;
  }
  // Rows whose first one still waits on its medium are not asked again: a
  // hung medium holds one worker per row at most.
  const std::pair<std::uint32_t, const ResultItem*> key{results_.generation(), asked.front().item};
  if (!lookingUpRows_.insert(key).second) {
    tellMediumStillLooked();
    return;
  }
  auto state = hookState_;
  try {
    std::thread([this, state, key, asked = std::move(asked), folderForm, afterQuestion,
                 act = std::move(act)]() mutable {
      for (Asked& one : asked) {
        try {
          one.path = one.facts.find(folderForm, afterQuestion, &one.root, &one.outOfDisc);
        } catch (const std::exception&) {
          one.path.reset();
        }
      }
      handToWindowThread([this, state, key, asked = std::move(asked), act = std::move(act)] {
        if (!state->windowAlive) return;
        lookingUpRows_.erase(key);
        if (!resultsTable_ || results_.generation() != key.first) return;
        // The rows may have moved (a sort) or gone (a delete) meanwhile.
        std::map<const ResultItem*, int> rowOfItem;
        for (int at = 0; at < resultsTable_->rowCount(); ++at)
          if (const ResultRow* r = resultsTable_->row(at); r && r->item) rowOfItem.emplace(r->item, at);
        std::vector<int> found;
        std::vector<std::optional<std::string>> paths;
        for (const Asked& one : asked) {
          const auto it = rowOfItem.find(one.item);
          if (it == rowOfItem.end()) continue;
          ResultItem& item = *resultsTable_->row(it->second)->item;
          if (item.fullPathText() != one.facts.fullPath) continue;
          if (!one.root.empty()) item.setMediaRoot(one.root);
          item.setLeadsOutOfDisc(one.outOfDisc);
          found.push_back(it->second);
          paths.push_back(one.path);
        }
        if (!found.empty()) act(found, paths);
      });
    }).detach();
  } catch (const std::system_error&) {
    lookingUpRows_.erase(key);  // no worker to be had: nothing is done
  }
}

void CBrisvaneDlg::launchForRow(int row, std::function<bool()> launch) {
  const ResultRow* r = resultsTable_ ? resultsTable_->row(row) : nullptr;
  if (!r || !r->item) return;
  const std::uint32_t generation = results_.generation();
  const ResultItem* item = r->item;
  auto state = hookState_;
  try {
    std::thread([this, state, generation, item, launch = std::move(launch)] {
      bool launched = false;
      try {
        launched = launch();
      } catch (const std::exception&) {
      }
      if (!launched) return;
      handToWindowThread([this, state, generation, item] {
        if (!state->windowAlive || !resultsTable_ || results_.generation() != generation) return;
        for (int at = 0; at < resultsTable_->rowCount(); ++at) {
          ResultRow* shown = resultsTable_->row(at);
          if (!shown || shown->item != item) continue;
          shown->opened = true;
          if (auto* grid = control<WGridReport>(Grid)) grid->RefreshBlock(at, 0, at, 0);
          return;
        }
      });
    }).detach();
  } catch (const std::system_error&) {
    // No worker to be had: nothing is started.
  }
}
