// The list operations of the extension chooser: the rows it offers (one
// extension each, with its type and description), the working list the user
// edits by ticking rows one by one, by type or by description, or all or
// none at once, and the list it started with. The window shows this state;
// the sync pairs and the source wizards hand lists in and take them back.
//
// The working list has three states: every extension (the empty text), none
// (the marker ".BRISVANE_NO_EXTENSIONS.") and an explicit list of ticked
// extensions, each with its leading dot, the whole ending with one more dot
// (".doc.TXT."). Extensions keep the case they were added in; comparisons
// ignore it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One extension the chooser offers: the extension with its leading dot as
// the catalogue writes it (".doc"), its type ("text") and its description.
struct ExtensionRow {
  std::string extension;
  std::string type;
  std::string description;
};

// The chooser's grid columns.
inline constexpr int kTickColumn = 0;
inline constexpr int kExtensionColumn = 1;
inline constexpr int kTypeColumn = 2;
inline constexpr int kDescriptionColumn = 3;

class ExtensionChoice {
 public:
  explicit ExtensionChoice(std::vector<ExtensionRow> rows = {});

  const std::vector<ExtensionRow>& rows() const { return rows_; }
  // A row's extension with its final dot (".doc.").
  std::string rowToken(std::size_t row) const;

  // Starts editing `list` (the initial list is a copy of it).
  void start(std::string_view list);
  const std::string& list() const { return list_; }
  const std::string& initialList() const { return initial_; }
  bool isAll() const { return list_.empty(); }
  bool isNone() const;
  // The list differs from the one editing started with.
  bool isChanged() const { return list_ != initial_; }
  // Back to the list editing started with.
  void revert() { list_ = initial_; }

  // Whether `extension` (".doc" or ".doc.") is in the explicit list; false
  // for every extension in the all state.
  bool isTicked(std::string_view extension) const;
  // Whether a row shows ticked: in the list, or every row in the all state.
  bool isRowTicked(std::size_t row) const;

  // Adds an extension: the none marker becomes it, another list gets it
  // appended; the list becomes the all state once every row is ticked.
  void add(std::string_view extension);
  // Cuts an extension out; the list becomes the none marker when nothing is
  // left. Nothing happens for an extension not in the list.
  void remove(std::string_view extension);

  // A click on a cell: the tick and extension columns tick or untick the
  // row, the type and description columns the row's group (the rows whose
  // type, or description, is the same text).
  void clickCell(std::size_t row, int column);
  // Ticks every row: the all state.
  void selectAll();
  // Unticks every row: the none marker, unless extensions that no row
  // offers stay in the list.
  void selectNone();

  // The rows' order for a sort on `column`: texts without regard to case;
  // the tick column puts unticked rows first. <0, 0, >0.
  int compareRows(std::size_t a, std::size_t b, int column) const;
  // The language string of a cell's tip ("%s: %s" of the cell's text and
  // this string).
  int tipTextId(std::size_t row, int column) const;
  // The text the cell's tip names: the extension with its final dot, the
  // type or the description.
  std::string tipSubject(std::size_t row, int column) const;

 private:
  bool everyRowTicked() const;
  std::vector<std::size_t> groupOf(std::size_t row, int column) const;

  std::vector<ExtensionRow> rows_;
  std::string list_;
  std::string initial_;
};

// The display text as the lines of the tip of a long list: at most twelve
// extensions a line and none wider than `width` as `measure` gives it (an
// extension wider than that stands alone on its line), at most `maxLines`
// lines, the last ending with " …" when the list goes on past them.
std::string tipLines(std::string_view text, int width, int maxLines,
                     const std::function<int(const std::string&)>& measure);
