/*
 * Tests ExtensionChoice, which edits a list of dot-separated extensions against a table of rows,
 * each giving an extension, a type and a description. Two lists are special: the empty string
 * means every extension (the all state) and kNoExtensionsMarker means none. Each case builds a
 * fresh choice from sampleRows and calls start with a list. It then replays Steps (cell clicks,
 * add, remove, select all or select none) and compares list(). Further tests check row ticks, tip
 * ids and subjects, row sorting, and how tipLines wraps a long list.
 */
#include "core/extension_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/file_type_list.h"

namespace {

// Rows as a chooser would offer them; '.doc' and '.rtf' share a description.
std::vector<ExtensionRow> sampleRows() {
  return {{".doc", "application", "Word document"},
          {".txt", "text", "Plain text"},
          {".rtf", "text", "Word document"},
          {".c", "text", "C source"},
          {".pdf", "application", "PDF document"}};
}

// One user action: row and column matter only for Click, and extension only for Add and Remove.
struct Step {
  enum Kind { Click, Add, Remove, All, None } kind;
  std::size_t row = 0;
  int column = 0;
  const char* extension = nullptr;
};

struct Case {
  const char* name;
  const char* start;
  std::vector<Step> steps;
  const char* result;
};

}  // namespace

TEST(ExtensionChoice, ListOperations) {
  // Removal ignores case and drops every copy; add keeps the given case and closes a list that
  // lacks its final dot; a list left empty becomes the none marker. A type or description click
  // acts on every row sharing that text: row 2 '.rtf' shares 'Word document' with the ticked
  // '.DOC', so its click adds '.rtf'. In the all state a click unticks the clicked row or its
  // group and lists the rest. Ticking the last unticked row returns to the all state.
  const Case cases[] = {
      {"remove the last", ".DOC.", {{Step::Remove, 0, 0, ".DOC."}}, kNoExtensionsMarker},
      {"add to none", kNoExtensionsMarker, {{Step::Add, 0, 0, ".doc."}}, ".doc."},
      {"remove keeps the next dot", ".TXT.DOC.PDF.", {{Step::Remove, 0, 0, ".doc."}}, ".TXT.PDF."},
      {"add appends without the dot", ".DOC.", {{Step::Add, 0, 0, ".txt."}}, ".DOC.txt."},
      {"add to a list without its final dot", ".XLS", {{Step::Add, 0, 0, ".txt."}}, ".XLS.txt."},
      {"remove from a list without its final dot", ".TXT.XLS", {{Step::Remove, 0, 0, ".xls."}}, ".TXT."},
      {"remove what is not there", ".DOC.", {{Step::Remove, 0, 0, ".pdf."}}, ".DOC."},
      {"remove takes every copy", ".DOC.TXT.doc.", {{Step::Remove, 0, 0, ".doc."}}, ".TXT."},
      {"remove in the all state", "", {{Step::Remove, 0, 0, ".pdf."}}, ""},
      {"all state, type click leaves the others", "", {{Step::Click, 1, kTypeColumn}}, ".doc.pdf."},
      {"description shared with a ticked row", ".DOC.", {{Step::Click, 2, kDescriptionColumn}}, ".DOC.rtf."},
      {"type click on a ticked row unticks the group", ".txt.rtf.pdf.", {{Step::Click, 1, kTypeColumn}}, ".pdf."},
      {"all state, row click", "", {{Step::Click, 3, kExtensionColumn}}, ".doc.txt.rtf.pdf."},
      {"ticking the last row gives all", ".doc.txt.rtf.pdf.", {{Step::Click, 3, kTickColumn}}, ""},
      {"group click on none", kNoExtensionsMarker, {{Step::Click, 0, kDescriptionColumn}}, ".doc.rtf."},
      {"select none from all", "", {{Step::None}}, kNoExtensionsMarker},
      {"select none keeps extensions without a row", ".doc.XLS.", {{Step::None}}, ".XLS."},
      {"select all", ".doc.", {{Step::All}}, ""},
      {"untick the one group covering all", "", {{Step::Click, 0, kTypeColumn}, {Step::Click, 1, kTypeColumn}},
       kNoExtensionsMarker},
  };
  // Each case starts from fresh rows, so no state carries over between cases.
  for (const Case& c : cases) {
    ExtensionChoice choice(sampleRows());
    choice.start(c.start);
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::Click: choice.clickCell(step.row, step.column); break;
        case Step::Add: choice.add(step.extension); break;
        case Step::Remove: choice.remove(step.extension); break;
        case Step::All: choice.selectAll(); break;
        case Step::None: choice.selectNone(); break;
      }
    }
    EXPECT_EQ(choice.list(), c.result) << c.name;
  }
}

TEST(ExtensionChoice, UntickingEveryRowFromTheAllStateGivesNone) {
  // One row: its click in the all state leaves nothing ticked.
  ExtensionChoice one({{".txt", "text", "Plain text"}});
  one.start("");
  one.clickCell(0, kTickColumn);
  EXPECT_EQ(one.list(), kNoExtensionsMarker);
  EXPECT_FALSE(one.isRowTicked(0));

  // A type group covering every row.
  ExtensionChoice texts({{".txt", "text", "Plain text"}, {".c", "text", "C source"}});
  texts.start("");
  // Clicking the type of row 1 unticks both 'text' rows, which gives none rather than the all
  // state's empty list.
  texts.clickCell(1, kTypeColumn);
  EXPECT_EQ(texts.list(), kNoExtensionsMarker);
}

TEST(ExtensionChoice, TicksChangesAndTips) {
  ExtensionChoice choice(sampleRows());
  choice.start("");
  // In the all state every row shows as ticked, even though the list names none of them.
  for (std::size_t row = 0; row < choice.rows().size(); ++row) {
    EXPECT_TRUE(choice.isRowTicked(row));
    EXPECT_FALSE(choice.isTicked(choice.rows()[row].extension));  // all state: in no list
    EXPECT_EQ(choice.tipTextId(row, kTypeColumn), 420);
  }
  choice.clickCell(1, kTypeColumn);
  EXPECT_TRUE(choice.isChanged());
  EXPECT_FALSE(choice.isRowTicked(1));
  EXPECT_TRUE(choice.isRowTicked(0));
  // Unticking the 'text' group marks the choice as changed. Tip ids depend on the column and on
  // whether the row is ticked; tip subjects are the row's extension with a closing dot, or its
  // type.
  EXPECT_EQ(choice.tipTextId(0, kDescriptionColumn), 423);
  EXPECT_EQ(choice.tipTextId(1, kTickColumn), 418);
  EXPECT_EQ(choice.tipSubject(0, kExtensionColumn), ".doc.");
  EXPECT_EQ(choice.tipSubject(0, kTypeColumn), "application");
  // revert returns to the list given to start.
  choice.revert();
  EXPECT_FALSE(choice.isChanged());
  EXPECT_EQ(choice.list(), "");
}

TEST(ExtensionChoice, SortPutsUntickedRowsFirstAndTextsIgnoreCase) {
  ExtensionChoice choice({{".DOC", "Text", "b"}, {".txt", "text", "A"}});
  choice.start(".DOC.");
  // Row 0 is ticked and row 1 is not, so the unticked row sorts first; 'Text' and 'text' compare
  // equal, 'b' sorts after 'A', and '.DOC' before '.txt', all ignoring case.
  EXPECT_GT(choice.compareRows(0, 1, kTickColumn), 0);
  EXPECT_LT(choice.compareRows(1, 0, kTickColumn), 0);
  EXPECT_EQ(choice.compareRows(0, 1, kTypeColumn), 0);
  EXPECT_GT(choice.compareRows(0, 1, kDescriptionColumn), 0);
  EXPECT_LT(choice.compareRows(0, 1, kExtensionColumn), 0);
}

// Each letter one unit wide: the tip's lines of a list of 25 extensions
// ".E0 .E1 ... .E24 " (3 or 4 units each) within a width and a number of lines.
TEST(ExtensionChoice, LongListTipKeepsItsLinesWithinTheRoomGiven) {
  std::string display;
  for (int i = 0; i < 25; ++i) display += ".E" + std::to_string(i) + " ";
  // Counts one unit for each byte that is not a UTF-8 continuation byte (top bits 10).
  const auto letters = [](const std::string& text) {
    int units = 0;  // a letter a unit, the ellipsis's three bytes one
    for (unsigned char c : text) units += (c & 0xC0) != 0x80;
    return units;
  };
  struct Case {
    int width, lines;
    std::vector<std::string> expected;
  };
  // At width 15, '.E0 .E1 .E2 .E3' fills exactly 15 units; with two lines the second drops '.E7'
  // so that ' …' fits, 13 units. At width 1000, lines still hold only twelve extensions each.
  const Case cases[] = {
      // Room enough: twelve extensions a line.
      {1000, 100, {".E0 .E1 .E2 .E3 .E4 .E5 .E6 .E7 .E8 .E9 .E10 .E11",
                   ".E12 .E13 .E14 .E15 .E16 .E17 .E18 .E19 .E20 .E21 .E22 .E23", ".E24"}},
      // Narrow: as many as the width holds.
      {15, 100, {".E0 .E1 .E2 .E3", ".E4 .E5 .E6 .E7", ".E8 .E9 .E10", ".E11 .E12 .E13", ".E14 .E15 .E16",
                 ".E17 .E18 .E19", ".E20 .E21 .E22", ".E23 .E24"}},
      // Too few lines: the last one gives up extensions for the mark.
      {15, 2, {".E0 .E1 .E2 .E3", ".E4 .E5 .E6 \u2026"}},
      // An extension wider than the room stands alone, however many lines.
      {2, 0, {".E0 \u2026"}},
  };
  for (const Case& c : cases) {
    std::string expected;
    // Joins the expected lines with newlines and no trailing newline.
    for (const std::string& line : c.expected) expected += (expected.empty() ? "" : "\n") + line;
    EXPECT_EQ(tipLines(display, c.width, c.lines, letters), expected) << c.width << " " << c.lines;
  }
}
