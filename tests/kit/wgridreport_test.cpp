// The report grid over a dialog's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "tests/kit/gui_test_support.h"
#include "kit/skin.h"
#include "kit/skin_background.h"
#include "kit/wgridreport.h"

namespace {

// Three columns over a list of names and sizes.
class NamesTable : public ReportTable {
 public:
  std::vector<std::pair<std::string, int>> rows{{"beta", 2}, {"alpha", 30}, {"gamma", 1}};
  int rowCount() const override { return static_cast<int>(rows.size()); }
  int columnCount() const override { return 3; }
  std::string note = "Note";
  std::string heading(int column) const override { return column == 0 ? "Name" : column == 1 ? "Size" : note; }
  std::string cellText(int row, int column) const override {
    const auto& r = rows[static_cast<std::size_t>(row)];
    return column == 0 ? r.first : column == 1 ? std::to_string(r.second) : "";
  }
  ReportCellLook cellLook(int row, int) const override {
    ReportCellLook look;
    if (rows[static_cast<std::size_t>(row)].second > 10) look.background = *wxRED;
    return look;
  }
  bool sortRows(int column, bool ascending) override {
    if (column != 1) return false;
    std::sort(rows.begin(), rows.end(), [ascending](const auto& a, const auto& b) {
      return ascending ? a.second < b.second : a.second > b.second;
    });
    return true;
  }
};

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(40, 40), wxSize(500, 300));
    grid = new WGridReport(frame, 1129, wxRect(0, 0, 301, 200), wxBORDER_NONE);
    grid->setTable(&table);
    frame->Show();
    settle();
  }
  void TearDown() override {
    frame->Destroy();
    settle();
  }
  NamesTable table;
  wxFrame* frame = nullptr;
  WGridReport* grid = nullptr;
};

TEST_F(GridTest, HeadingsAreTheColumnLabels) {
  EXPECT_EQ(grid->GetColLabelValue(1), "Size");
  EXPECT_EQ(grid->GetCellValue(1, 0), "alpha");
  ControlInfo info;
  grid->describe(info);
  EXPECT_EQ(info.text, "Name\tSize\tNote");
}

TEST_F(GridTest, ANameThatIsNotUtf8ShowsItsBytes) {
  table.rows[0].first = "caf\xe9";
  grid->refreshRows();
  EXPECT_EQ(grid->GetCellValue(0, 0), "caf\\xE9");
}

// How far apart two colours are in brightness (0..255).
int brightnessGap(const wxColour& a, const wxColour& b) {
  const auto brightness = [](const wxColour& c) { return (299 * c.Red() + 587 * c.Green() + 114 * c.Blue()) / 1000; };
  return std::abs(brightness(a) - brightness(b));
}

// The grid sets each colour with its partner, so a dark desktop theme (light
// text, dark cells) cannot leave white headings on a pale skin colour, or
// black rows on its dark cells.
TEST_F(GridTest, EveryTextColourGoesWithItsBackground) {
  // Pale and dark skin colours, and the text the skin takes on each.
  for (const std::uint32_t heading : {0xFFEFEFu, 0xFFBFBFu, 0xC0FFFFu, 0x402000u, 0x000000u, 0xFFFFFFu}) {
    SCOPED_TRACE(heading);
    grid->useOwnColours(heading);
    EXPECT_EQ(grid->GetLabelBackgroundColour(), colourFromRef(heading));
    EXPECT_GE(brightnessGap(grid->GetLabelTextColour(), grid->GetLabelBackgroundColour()), 128);
    EXPECT_GE(brightnessGap(grid->GetDefaultCellTextColour(), grid->GetDefaultCellBackgroundColour()), 128);
    EXPECT_GE(brightnessGap(readableTextOn(heading), colourFromRef(heading)), 128);
  }
}

// While the keys are elsewhere the grid draws the selected rows on the
// desktop's shadow colour: their text stays readable there.
TEST_F(GridTest, TheSelectionReadsWhileTheKeysAreElsewhere) {
  auto* other = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(320, 10), wxSize(100, -1));
  grid->SelectRow(1);
  grid->GetGridWindow()->SetFocus();
  settle();
  other->SetFocus();
  ASSERT_TRUE(pumpUntil([&] { return !grid->HasFocus(); }));
  settle();
  EXPECT_GE(brightnessGap(grid->GetSelectionForeground(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)), 100);
}

TEST_F(GridTest, StretchSpreadsTheFreeWidth) {
  grid->SetColSize(0, 100);
  grid->SetColSize(1, 50);
  grid->SetColSize(2, 50);
  grid->SetClientSize(301, 200);
  grid->StretchColumns(std::vector<int>{1, 2});
  EXPECT_EQ(grid->GetColSize(1), 101);
  EXPECT_EQ(grid->GetColSize(2), 100);
  grid->StretchColumns(nullptr, 0);  // no columns: nothing happens
  EXPECT_EQ(grid->GetColSize(1), 101);
}

// A grid made narrower (its dialog resized by the user) takes the width
// from the stretched column: the others keep their headings whole.
TEST_F(GridTest, TheStretchedColumnFollowsTheGridsWidth) {
  grid->SetColSize(0, 200);
  grid->SetColSize(1, 50);
  grid->SetColSize(2, 60);
  grid->SetClientSize(400, 200);
  grid->StretchColumn(0);
  EXPECT_EQ(grid->GetColSize(0), 290);
  grid->SetClientSize(250, 200);
  settle();
  EXPECT_EQ(grid->GetColSize(0), 140);
  EXPECT_EQ(grid->GetColSize(1), 50);
  EXPECT_EQ(grid->GetColSize(2), 60);
}

// A grid too narrow for its columns (large desktop texts in a dialog that
// fits a small screen) keeps the stretched column's heading whole, and
// scrolls sideways to it.
TEST_F(GridTest, AStretchedColumnKeepsItsHeadingWholeInAGridTooNarrow) {
  grid->SetColSize(0, 100);
  grid->SetColSize(1, 50);
  grid->SetColSize(2, 50);
  grid->SetClientSize(140, 200);
  grid->StretchColumn(2);
  const wxFont headingFont = grid->GetLabelFont();
  int heading = 0;
  grid->GetTextExtent("Note", &heading, nullptr, nullptr, nullptr, &headingFont);
  EXPECT_GT(grid->GetColSize(2), heading);
  EXPECT_EQ(grid->GetColSize(0), 100);
  EXPECT_EQ(grid->GetColSize(1), 50);
  settle();
  EXPECT_TRUE(grid->IsScrollbarShown(wxHORIZONTAL)) << "the grid scrolls sideways";
}

// A dialog made as narrow as it goes and wide again (large desktop texts
// on a small screen): the columns kept their headings whole meanwhile, and
// take their widths again, in their old proportions, not in the squeezed
// ones; the same for a column without a heading.
TEST_F(GridTest, SqueezedBelowItsHeadingsAndWidenedAgainTheColumnsGetTheirWidthsBack) {
  table.note.clear();
  grid->refreshRows();
  ASSERT_EQ(grid->GetColLabelValue(2), "");
  const std::vector<int> widths{200, 60, 40};
  for (int col = 0; col < 3; ++col) grid->SetColSize(col, widths[static_cast<std::size_t>(col)]);
  const wxFont headingFont = grid->GetLabelFont();
  for (const int narrow : {60, 150}) {
    SCOPED_TRACE(narrow);
    grid->SetClientSize(300 + grid->GetRowLabelSize(), 200);
    grid->ExpandColumnsToFit();
    grid->SetClientSize(narrow + grid->GetRowLabelSize(), 200);
    grid->ExpandColumnsToFit();
    for (int col = 0; col < 2; ++col) {
      int heading = 0;
      grid->GetTextExtent(grid->GetColLabelValue(col), &heading, nullptr, nullptr, nullptr, &headingFont);
      EXPECT_GT(grid->GetColSize(col), heading) << "column " << col;
    }
    EXPECT_EQ(grid->GetColSize(2), 40) << "the column without a heading";
    grid->SetClientSize(600 + grid->GetRowLabelSize(), 200);
    grid->ExpandColumnsToFit();
    EXPECT_EQ((std::vector<int>{grid->GetColSize(0), grid->GetColSize(1), grid->GetColSize(2)}),
              (std::vector<int>{400, 120, 80}));
  }
}

TEST_F(GridTest, SortsByTheTablesCompareAndColoursCells) {
  grid->SortBy(1, true);
  EXPECT_EQ(grid->GetCellValue(0, 0), "gamma");
  EXPECT_EQ(grid->sortColumn(), 1);
  grid->SortBy(0, true);  // the table doesn't sort by name
  EXPECT_EQ(grid->sortColumn(), 1);
  EXPECT_EQ(grid->GetCellBackgroundColour(2, 0), *wxRED);  // alpha, 30
}

TEST_F(GridTest, RowsAddedLaterAreShownAndFoundByState) {
  table.rows.push_back({"delta", 4});
  grid->refreshRows();
  EXPECT_EQ(grid->GetNumberRows(), 4);
  grid->SetListMode(true);
  grid->SetGridCursor(3, 1);
  int row = 0, column = 0;
  ASSERT_TRUE(grid->FindCellWithState(row, column, GVIS_FOCUSED));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column, 1);
  grid->ClearSelection();
  EXPECT_FALSE(grid->FindCellWithState(row, column, GVIS_SELECTED));
  EXPECT_EQ(row, -1);
  table.rows.clear();
  grid->refreshRows();
  EXPECT_EQ(grid->GetNumberRows(), 0);
}

}  // namespace
