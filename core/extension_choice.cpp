/*
 * Keeps the extension chooser's working list as text and edits it by single row, by the group of
 * rows that share a type or description, or all at once, testing membership with findExtension.
 * start copies the given list into both the working and the initial list, so isChanged and revert
 * compare against it. The click and select methods then change only list_ and go through add and
 * remove, which put the text back into one of its three states after each step. tipLines stands
 * apart: it wraps a display text into tip lines with a caller's width measure.
 */
#include "core/extension_choice.h"

#include <strings.h>

#include <algorithm>

#include "core/file_type_list.h"

namespace {

// Makes ".doc" into ".doc." so that findExtension matches the whole extension. An empty view gives
// ".", which findExtension never finds.
std::string withFinalDot(std::string_view extension) {
  std::string token(extension);
  if (token.empty() || token.back() != '.') token += '.';
  return token;
}

}  // namespace

ExtensionChoice::ExtensionChoice(std::vector<ExtensionRow> rows) : rows_(std::move(rows)) {}

// rows_.at throws std::out_of_range for a row past the end, as in isRowTicked, groupOf and the tip
// methods.
std::string ExtensionChoice::rowToken(std::size_t row) const { return withFinalDot(rows_.at(row).extension); }

void ExtensionChoice::start(std::string_view list) {
  list_ = std::string(list);
  initial_ = list_;
}

bool ExtensionChoice::isNone() const { return list_ == kNoExtensionsMarker; }

bool ExtensionChoice::isTicked(std::string_view extension) const {
  if (list_.empty()) return false;
  return findExtension(list_.c_str(), withFinalDot(extension).c_str()) != nullptr;
}

// In the all state every row shows ticked although isTicked is false for each one.
bool ExtensionChoice::isRowTicked(std::size_t row) const { return list_.empty() || isTicked(rows_.at(row).extension); }

// With no rows this is true, so add checks rows_ first; otherwise any add to an empty chooser
// would give the all state.
bool ExtensionChoice::everyRowTicked() const {
  for (const ExtensionRow& row : rows_)
    if (!isTicked(row.extension)) return false;
  return true;
}

// add does not look for the extension first. clickCell tests isTicked before each call, so a click
// never appends an extension twice.
void ExtensionChoice::add(std::string_view extension) {
  const std::string token = withFinalDot(extension);
  if (isNone()) {
    list_ = token;
  } else if (list_.empty()) {
    // From the all state a plain add leaves only this extension. clickCell builds the list from
    // the other rows instead.
    list_ = token;
  } else {
    // A list without its final dot (".XLS") gets it first, so that two
    // extensions are never glued into one.
    if (list_.back() != '.') list_ += '.';
    // The token's leading dot is skipped because the list's final dot serves as it: ".DOC." plus
    // ".txt." gives ".DOC.txt.".
    list_.append(token, 1, std::string::npos);
  }
  // Once every row is ticked, the explicit list becomes the empty all state, together with any
  // extension that no row offers.
  if (!rows_.empty() && everyRowTicked()) list_.clear();
}

void ExtensionChoice::remove(std::string_view extension) {
  if (list_.empty()) return;
  const std::string token = withFinalDot(extension);
  const char* found = findExtension(list_.c_str(), token.c_str());
  if (!found) return;
  // Every occurrence goes: a list written by hand may hold an extension
  // twice (".DOC.doc."), and the row must show unticked afterwards.
  for (; found; found = findExtension(list_.c_str(), token.c_str())) {
    // Erasing the token without its final dot leaves the next token's leading dot: removing ".txt"
    // from ".DOC.txt.PDF." erases 4 bytes at 4 and gives ".DOC.PDF.". The min covers a list
    // without a final dot: ".XLS" loses all 4 bytes.
    const std::size_t at = static_cast<std::size_t>(found - list_.c_str());
    // The token without its final dot, which is the next token's leading dot.
    list_.erase(at, std::min(token.size() - 1, list_.size() - at));
  }
  // Only "" or a lone "." can be left here, for example ".DOC." minus ".doc" gives ".", and either
  // one means nothing is ticked.
  if (list_.size() < 2) {
    list_ = kNoExtensionsMarker;
  } else if (list_.back() != '.') {
    list_ += '.';
  }
}

// The group holds the clicked row itself. Texts are compared with exact case; any column other
// than the type column groups by description.
std::vector<std::size_t> ExtensionChoice::groupOf(std::size_t row, int column) const {
  std::vector<std::size_t> group;
  const ExtensionRow& clicked = rows_.at(row);
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const bool same = column == kTypeColumn ? rows_[r].type == clicked.type
                                            : rows_[r].description == clicked.description;
    if (same) group.push_back(r);
  }
  return group;
}

void ExtensionChoice::clickCell(std::size_t row, int column) {
  if (row >= rows_.size()) return;
  const bool byGroup = column == kTypeColumn || column == kDescriptionColumn;
  const std::string& clicked = rows_[row].extension;
  // isTicked is false in the all state, so a click there always reaches the next branch.
  if (isTicked(clicked)) {
    if (byGroup) {
      for (std::size_t r : groupOf(row, column)) remove(rows_[r].extension);
    } else {
      remove(clicked);
    }
  } else if (list_.empty()) {
    // Every row was ticked: all but the clicked row (or group) stay.
    std::vector<bool> unticked(rows_.size(), false);
    if (byGroup) {
      for (std::size_t r : groupOf(row, column)) unticked[r] = true;
    } else {
      // Every row with the same extension text is unticked, not only the clicked one.
      for (std::size_t r = 0; r < rows_.size(); ++r) unticked[r] = rows_[r].extension == clicked;
    }
    // The first add finds list_ empty and starts the list with its token. Example: rows .a .b .c,
    // all ticked, a click on .b gives ".a.c.".
    for (std::size_t r = 0; r < rows_.size(); ++r)
      if (!unticked[r]) add(rows_[r].extension);
    // Nothing left ticked is none, not every extension.
    if (list_.empty()) list_ = kNoExtensionsMarker;
  } else if (byGroup) {
    // Only the group's unticked rows are added, so no token is appended twice.
    for (std::size_t r : groupOf(row, column))
      if (!isTicked(rows_[r].extension)) add(rows_[r].extension);
  } else {
    add(clicked);
  }
}

void ExtensionChoice::selectAll() { list_.clear(); }

// In the all state each remove returns at once, so the marker set below turns "every" directly
// into "none".
void ExtensionChoice::selectNone() {
  for (const ExtensionRow& row : rows_) remove(row.extension);
  if (list_.empty()) list_ = kNoExtensionsMarker;
}

// Out-of-range rows compare as equal. In the all state the tick column compares every row as
// equal.
int ExtensionChoice::compareRows(std::size_t a, std::size_t b, int column) const {
  if (a >= rows_.size() || b >= rows_.size()) return 0;
  if (column == kTickColumn) {
    const bool tickedA = isTicked(rows_[a].extension), tickedB = isTicked(rows_[b].extension);
    return tickedA == tickedB ? 0 : (tickedA ? 1 : -1);
  }
  // The extension column, and any column number not handled above, sorts by extension.
  const std::string& textA = column == kTypeColumn          ? rows_[a].type
                             : column == kDescriptionColumn ? rows_[a].description
                                                            : rows_[a].extension;
  const std::string& textB = column == kTypeColumn          ? rows_[b].type
                             : column == kDescriptionColumn ? rows_[b].description
                                                            : rows_[b].extension;
  return ::strcasecmp(textA.c_str(), textB.c_str());
}

// Each column has its own base id: 420 for type, 422 for description, 418 otherwise. The id is one
// higher when the row's extension is in the explicit list; it is never higher in the all state.
int ExtensionChoice::tipTextId(std::size_t row, int column) const {
  const int inList = isTicked(rows_.at(row).extension) ? 1 : 0;
  if (column == kTypeColumn) return 420 + inList;
  if (column == kDescriptionColumn) return 422 + inList;
  return 418 + inList;
}

std::string ExtensionChoice::tipSubject(std::size_t row, int column) const {
  if (column == kTypeColumn) return rows_.at(row).type;
  if (column == kDescriptionColumn) return rows_.at(row).description;
  return rowToken(row);
}

std::string tipLines(std::string_view text, int width, int maxLines,
                     const std::function<int(const std::string&)>& measure) {
  constexpr int kMostALine = 12;
  std::vector<std::string> lines;
  std::string line;
  int onLine = 0;
  for (std::size_t at = 0; at < text.size();) {
    // Splits at single blanks; doubled blanks give empty words, which are skipped.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word(text.substr(at, end - at));
    at = end + 1;
    if (word.empty()) continue;
    std::string longer = line.empty() ? word : line + ' ' + word;
    // A word opens a new line when the current one already holds twelve words or would grow wider
    // than width. A line's first word is always taken, however wide it is.
    if (!line.empty() && (onLine == kMostALine || measure(longer) > width)) {
      lines.push_back(std::move(line));
      line = word;
      onLine = 1;
    } else {
      line = std::move(longer);
      ++onLine;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  // A maxLines below 1 counts as 1.
  const std::size_t most = static_cast<std::size_t>(std::max(1, maxLines));
  if (lines.size() > most) {
    lines.resize(most);
    // The last line gives up extensions until the mark of the rest fits.
    const std::string more = " \u2026";
    std::string& last = lines.back();
    // Words come off the last line's end until the line plus " …" fits; a single word stays even
    // when it is too wide.
    for (std::size_t cut; measure(last + more) > width && (cut = last.rfind(' ')) != std::string::npos;)
      last.erase(cut);
    last += more;
  }
  std::string joined;
  for (const std::string& shown : lines) joined += (joined.empty() ? "" : "\n") + shown;
  return joined;
}
