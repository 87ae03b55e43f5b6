// The result cell drawn into a bitmap: the rows' backgrounds, a folder row's
// height and the places of its pictures.
#include "ui/result_cell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <wx/dcmemory.h>

#include "index/query/query_word.h"
#include "search/result_item.h"
#include "search/word_context.h"
#include "search/result_list.h"
#include "kit/skin.h"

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
  // The colour (0x00BBGGRR) at a point of row `row` drawn 300 x 60.
  std::uint32_t drawnColour(int row, bool selected, wxPoint at) {
    wxBitmap canvas(300, 60);
    wxMemoryDC dc(canvas);
    ResultCell::drawRow(table_, dc, wxRect(0, 0, 300, 60), row, selected, false, false, 0x123456);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = canvas.ConvertToImage();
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
TEST_F(ResultCellTest, TheLastLineOfARowStaysClearOfItsFocusFrame) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("bv-cell-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file) << "a quick glimpse of gypsy jiggery: typography, pygmy geography and jumpy quays";
  struct Case {
    const char* what;
    bool snippet;
  };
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
    wxBitmap canvas(260, height);
    wxMemoryDC dc(canvas);
    ResultCell::drawRow(table_, dc, wxRect(0, 0, 260, height), row, false, true, false, 0x123456);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = canvas.ConvertToImage();
    const wxColour background = row % 2 == 0 ? wxColour(0xFF, 0xFF, 0xFF) : wxColour(0xFF, 0xFF, 0xC0);
    for (int x = 1; x < 259; ++x) {
      const wxColour seen(image.GetRed(x, height - 2), image.GetGreen(x, height - 2), image.GetBlue(x, height - 2));
      ASSERT_EQ(seen, background) << c.what << ": ink at x " << x << " beside the frame";
    }
  }
  std::filesystem::remove(file);
}

}  // namespace
