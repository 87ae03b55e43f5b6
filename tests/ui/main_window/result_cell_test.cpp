// The result cell drawn into a bitmap: the rows' backgrounds, a folder row's
// height and the places of its pictures.
#include "ui/result_cell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <wx/dcmemory.h>

#include "index/query/query_word.h"
#include "platform/volumes.h"
#include "search/result_item.h"
#include "search/word_context.h"
#include "search/result_list.h"
#include "kit/skin.h"

// Last: GTK's headers after the program's.
#include "tests/kit/desktop_text_setting.h"

namespace {

class ResultCellTest : public ::testing::Test {
 protected:
  ResultItem* add(const std::string& name, bool folder) {
    auto* item = new ResultItem;
    item->set("/docs/" + name, "/docs/" + name, name, "/docs", 0, 10, folder, "", "", "", nullptr, false);
    list_.Insert(nullptr, item);
    table_.appendRow(item);
    return item;
  }
  // Row `row` drawn into a picture of the given size.
  wxImage drawn(int row, int width, int height, bool selected = false, bool focused = false) {
    wxBitmap canvas(width, height);
    wxMemoryDC dc(canvas);
    ResultCell::drawRow(table_, dc, wxRect(0, 0, width, height), row, selected, focused, false, 0x123456);
    dc.SelectObject(wxNullBitmap);
    return canvas.ConvertToImage();
  }
  // The colour (0x00BBGGRR) at a point of row `row` drawn 300 x 60.
  std::uint32_t drawnColour(int row, bool selected, wxPoint at) {
    const wxImage image = drawn(row, 300, 60, selected);
    return colourRef(wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y)));
  }

  ResultList list_;
  ResultsTable table_{list_};
};

TEST_F(ResultCellTest, RowsAlternateTheirBackgroundAndASelectedRowTakesTheSkinColour) {
  add("a.txt", false);
  add("b.txt", false);
  const wxPoint corner(298, 58);
  EXPECT_EQ(drawnColour(0, false, corner), 0xFFFFFFu);
  EXPECT_EQ(drawnColour(1, false, corner), 0xC0FFFFu);
  EXPECT_EQ(drawnColour(1, true, corner), 0x123456u);
}

TEST_F(ResultCellTest, AFolderRowIsAsHighAsItsPictureAndHasNoSnippetSign) {
  add("projects", true);
  const wxBitmap folder = Skin::bitmap(547);
  ASSERT_TRUE(folder.IsOk());
  const int height = ResultCell::measureRow(table_, 0, 400);
  const ResultRow& row = *table_.row(0);
  EXPECT_GE(height, folder.GetHeight() + 3);
  EXPECT_EQ(row.icon, wxRect(3, 1, folder.GetWidth(), folder.GetHeight()));
  EXPECT_TRUE(row.missingSign.IsEmpty());
  EXPECT_TRUE(row.item->context.isReady());
  EXPECT_FALSE(row.sizeChanged);
  EXPECT_EQ(row.neededHeight, height);

  // A file without its snippet shows the sign at the right end.
  add("c.txt", false);
  ResultCell::measureRow(table_, 1, 400);
  const ResultRow& file = *table_.row(1);
  ASSERT_FALSE(file.missingSign.IsEmpty());
  EXPECT_EQ(file.missingSign.GetRight(), 400 - 2);
  EXPECT_EQ(file.missingSign.y, 1);
}

// A row drawn focused at the height it measured keeps its last line clear
// of the focus frame: the pixel row just inside the frame is background.
// A name that is not UTF-8 (Latin-1 "café") shows, marked, on its own line:
// it has ink of its own and the row is as high as any other.
TEST_F(ResultCellTest, ANameThatIsNotUtf8IsDrawnAndKeepsItsLine) {
  add("caf.txt", false);
  add("caf\xE9.txt", false);
  const auto ink = [&](int row) {
    const int height = ResultCell::measureRow(table_, row, 300);
    const wxImage image = drawn(row, 300, height);
    int dark = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 300; ++x) dark += image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 200;
    return dark;
  };
  EXPECT_EQ(ResultCell::measureRow(table_, 1, 300), ResultCell::measureRow(table_, 0, 300));
  EXPECT_GT(ink(1), ink(0)) << "the name is drawn longer than \"caf.txt\", not left out";
}

TEST_F(ResultCellTest, TheLastLineOfARowStaysClearOfItsFocusFrame) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("bv-cell-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file) << "a quick glimpse of gypsy jiggery: typography, pygmy geography and jumpy quays";
  struct Case {
    const char* what;
    bool snippet;
  };
  // On the standard desktop and on one with a 15-point font, whose rows
  // are measured in their larger fonts and grow.
  int standardHeight = 0;
  for (const char* font : {"Sans 10", "Sans 15"}) {
    const DesktopTextSetting desktop(font, 96);
    for (const Case& c : {Case{"name and folder", false}, Case{"snippet", true}}) {
      ResultItem* item = add("gypsy.txt", false);
      const int row = table_.rowCount() - 1;
      if (c.snippet) {
        QueryWordList words;
        words.addUnique(new QueryWord("gypsy", nullptr, QueryWord::kWord));
        words.Sort();
        calcContext(item->context, file.string(), "gypsy.txt", true, &words, 400);
        item->contextRequested = true;
        ASSERT_TRUE(item->context.shown() && !item->context.shown()->snippet.empty()) << c.what;
      }
      const int height = ResultCell::measureRow(table_, row, 260);
      const wxImage image = drawn(row, 260, height, false, true);
      const wxColour background = row % 2 == 0 ? wxColour(0xFF, 0xFF, 0xFF) : wxColour(0xFF, 0xFF, 0xC0);
      for (int x = 1; x < 259; ++x) {
        const wxColour seen(image.GetRed(x, height - 2), image.GetGreen(x, height - 2), image.GetBlue(x, height - 2));
        ASSERT_EQ(seen, background) << font << ", " << c.what << ": ink at x " << x << " beside the frame";
      }
      if (c.snippet) continue;
      // Its name and folder lines, each a line of the rows' font high.
      wxMemoryDC measure;
      measure.SetFont(resultBoldFont());
      EXPECT_GE(height, 2 * measure.GetCharHeight()) << font;
      if (standardHeight == 0) standardHeight = height;
      else EXPECT_GT(height, standardHeight) << font << ": the row grows with its lines";
    }
  }
  std::filesystem::remove(file);
}

// The order by names is the order of the rows' texts ignoring case (name,
// then date, then size), whether the table compares rows or writes each
// row's text once: names one of which begins the other, names alike but
// for case, the same name on other dates.
TEST_F(ResultCellTest, TheOrderByNamesIsTheOrderOfTheRowsTexts) {
  struct Row {
    const char* name;
    std::int64_t time;
    double size;
    bool folder;
  };
  for (const Row& r : {Row{"report.txt", 1700000000, 5, false}, Row{"Report", 1700000000, 0, true},
                       Row{"report.TXT", 1600000000, 123456, false}, Row{"report 2.txt", 1700000000, 5, false},
                       Row{"REPORT.txt", 1700000000, 99, false}, Row{"b", 1500000000, 1, false},
                       Row{"a.txt", 1700000000, 5, false}, Row{"report", 1650000000, 7, false}}) {
    auto* item = new ResultItem;
    item->set(std::string("/d/") + r.name, std::string("/d/") + r.name, r.name, "/d",
              platform::fileTimeFromUnix(r.time), r.size, r.folder, "", "", "", nullptr, false);
    list_.Insert(nullptr, item);
    table_.appendRow(item);
  }
  std::vector<std::string> expected;
  for (int r = 0; r < table_.rowCount(); ++r) expected.push_back(table_.row(r)->item->displayName());
  std::stable_sort(expected.begin(), expected.end(),
                   [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
  const int key = 1;
  for (const bool written : {false, true}) {
    for (const bool ascending : {true, false}) {
      table_.setCompare(compareResultCells, &key, written ? resultRowText : nullptr);
      table_.sortRows(0, ascending);
      std::vector<std::string> seen;
      for (int r = 0; r < table_.rowCount(); ++r) seen.push_back(table_.row(r)->item->displayName());
      if (!ascending) std::reverse(seen.begin(), seen.end());
      EXPECT_EQ(seen, expected) << (written ? "texts written once" : "rows compared") << ", ascending " << ascending;
    }
  }
}

}  // namespace
