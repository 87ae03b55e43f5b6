// The rules behind the sync dialogs, as tables: which report lines show by
// the six filters, the save-as proposal, the pair options' exclusions and
// the pictures of a pair's row.
#include <gtest/gtest.h>

#include "sync/sync_grid_images.h"
#include "sync/sync_pair_options.h"
#include "sync/sync_report_lines.h"

namespace {

// Filters as letters: S summary, C copies, D deletions, L left alone,
// E errors, R rules.
SyncReportFilters filters(const std::string& on) {
  // Each of the six flags is set by whether its letter appears in on. The letter's position in
  // letters is the index passed to at(), so S is at(0) and R is at(5). An empty string turns every
  // filter off, and letters outside the six are ignored.
  SyncReportFilters result;
  const std::string letters = "SCDLER";
  for (int i = 0; i < 6; ++i) result.at(i) = on.find(letters[static_cast<std::size_t>(i)]) != std::string::npos;
  return result;
}

}  // namespace

// Each case pairs a raw log line with a filter set and whether the line shows. Untagged lines,
// unknown tags, lower-case tags and empty lines show under any filters. DIR headings need rules on
// plus copies or deletions. FND lines show with C and R but not with R alone.
TEST(SyncReportLines, ShownByTagAndFilters) {
  struct Case {
    const char* line;
    const char* filters;
    bool shown;
  };
  const Case cases[] = {
      {"***:**** SYNC LOG (x) ****", "", true},
      {"SUM:Files copied: 1", "SER", true},
      {"SUM:Files copied: 1", "ER", false},
      {"DIR:/a ---> /b", "SER", false},  // the initial filters hide folder headings
      {"DIR:/a ---> /b", "CR", true},
      {"DIR:/a ---> /b", "DR", true},
      {"DIR:/a ---> /b", "CD", false},  // rules off hides them whatever else
      {"FND:rule", "CR", true},
      {"FND:rule", "R", false},
      {"COP:COPY FILE x", "C", true},
      {"COP:COPY FILE x", "SDLER", false},
      {"DEL:DELETE FILE x", "D", true},
      {"DEL:DELETE FILE x", "SCLER", false},
      {"SKI:NOT COPIED x", "L", true},
      {"NOT:x", "L", true},
      {"NOT:x", "SCDER", false},
      {"ERR:x", "E", true},
      {"ERR:x", "SCDLR", false},
      {"RUL:x", "R", true},
      {"RUL:x", "SCDLE", false},
      {"XYZ:unknown", "", true},
      {"cop:lower case is no tag", "", true},
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSyncReportLineShown(c.line, filters(c.filters)), c.shown) << c.line << " / " << c.filters;
  }
  // These two checks tie the table to the default SyncReportFilters: its summary flag equals that
  // of SER, and its rules flag is on.
  EXPECT_EQ(filters("SER").summary, SyncReportFilters().summary);
  EXPECT_EQ(SyncReportFilters().rules, true);
}

// The item text is everything after the four-character tag and colon. A line of four characters or
// fewer, like SKI: or SK, gives an empty string rather than failing. A 5000-character body comes
// back whole.
TEST(SyncReportLines, ItemTextStartsAfterTheTag) {
  EXPECT_EQ(syncReportItemText("COP:COPY FILE a"), "COPY FILE a");
  EXPECT_EQ(syncReportItemText("SKI:"), "");
  EXPECT_EQ(syncReportItemText("SK"), "");
  const std::string longLine = "COP:" + std::string(5000, 'x');
  EXPECT_EQ(syncReportItemText(longLine).size(), 5000u);
}

// tm_year counts from 1900 and tm_mon from 0, so 2026 - 1900 and 0 stand for 2026 and January.
// Each field is zero-padded to two digits, which yields 20260105_070809.
TEST(SyncReportLines, CopyNameAndExtension) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 0;
  local.tm_mday = 5;
  local.tm_hour = 7;
  local.tm_min = 8;
  local.tm_sec = 9;
  EXPECT_EQ(syncReportCopyName(local), "BVSYNC_20260105_070809");
  // .txt is added only when the last path component has no extension of its own. The dot in the
  // folder u.d does not count. A trailing lone dot is completed to .txt. The leading dot of
  // .hidden is not taken as an extension.
  const std::pair<const char*, const char*> paths[] = {
      {"/home/u/BVSYNC_1", "/home/u/BVSYNC_1.txt"}, {"/home/u/report.log", "/home/u/report.log"},
      {"/home/u/report.", "/home/u/report.txt"},     {"/home/u.d/report", "/home/u.d/report.txt"},
      {"/home/u/.hidden", "/home/u/.hidden.txt"},
  };
  for (const auto& [typed, saved] : paths) EXPECT_EQ(withTextExtension(typed), saved) << typed;
}

// Each case copies a full options value, applies one click through a function pointer (captureless
// lambdas convert to it) and compares the whole result. Freshen, delete and move exclude one
// another: turning one on clears the other two, and turning one off frees nothing. Choosing Newest
// gives direction 2 and clears delete and move, while kSyncS1ToS2 gives 1 and keeps them.
TEST(SyncPairOptionRules, ClicksKeepFreshenDeleteAndMoveApart) {
  struct Case {
    const char* name;
    SyncPairOptions before;
    void (*click)(SyncPairOptions&);
    SyncPairOptions after;
  };
  // {direction, ask, delete, freshen, move, subdirs}
  const Case cases[] = {
      {"freshen over delete", {1, true, true, false, false, true}, [](SyncPairOptions& o) { o.flipFreshen(); },
       {1, true, false, true, false, true}},
      {"freshen over move", {1, true, false, false, true, true}, [](SyncPairOptions& o) { o.flipFreshen(); },
       {1, true, false, true, false, true}},
      {"move over freshen", {1, true, false, true, false, true}, [](SyncPairOptions& o) { o.flipMoveFiles(); },
       {1, true, false, false, true, true}},
      {"delete over freshen", {1, true, false, true, false, true}, [](SyncPairOptions& o) { o.flipPermitDelete(); },
       {1, true, true, false, false, true}},
      {"move over delete", {1, true, true, false, false, true}, [](SyncPairOptions& o) { o.flipMoveFiles(); },
       {1, true, false, false, true, true}},
      {"delete over move", {1, true, false, false, true, true}, [](SyncPairOptions& o) { o.flipPermitDelete(); },
       {1, true, true, false, false, true}},
      {"delete off frees nothing", {1, true, true, false, false, true},
       [](SyncPairOptions& o) { o.flipPermitDelete(); }, {1, true, false, false, false, true}},
      {"freshen off frees nothing", {1, true, false, true, false, true}, [](SyncPairOptions& o) { o.flipFreshen(); },
       {1, true, false, false, false, true}},
      {"newest clears delete and move", {0, true, true, true, true, true},
       [](SyncPairOptions& o) { o.chooseDirection(kSyncNewest); }, {2, true, false, true, false, true}},
      {"one way keeps them", {2, true, true, false, true, true},
       [](SyncPairOptions& o) { o.chooseDirection(kSyncS1ToS2); }, {1, true, true, false, true, true}},
      {"ask and subfolders flip alone", {3, true, false, false, false, true},
       [](SyncPairOptions& o) {
         // Ask and subfolders sit outside the exclusions, so flipping both changes only those two
         // fields.
         o.flipAskUser();
         o.flipSubdirs();
       },
       {3, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SyncPairOptions options = c.before;
    c.click(options);
    EXPECT_EQ(options, c.after) << c.name;
  }
}

// An unrecognised syncType text reads as kSyncNever and is stored back as Never. A permitDelete of
// Y reads as delete on. Choosing Newest and storing again clears isPermitDelete on the record
// itself, so the exclusion reaches the pair, not just the options value.
TEST(SyncPairOptionRules, ReadFromAndStoredIntoThePair) {
  SyncFileRecord pair({.syncType = "something else", .permitDelete = "Y"});
  SyncPairOptions options = SyncPairOptions::of(pair);
  EXPECT_EQ(options, (SyncPairOptions{kSyncNever, false, true, false, false, false}));
  options.storeInto(pair);
  EXPECT_EQ(pair.getSyncType(), "Never");
  options.chooseDirection(kSyncNewest);
  options.storeInto(pair);
  EXPECT_EQ(pair.getSyncType(), "Newest");
  EXPECT_FALSE(pair.isPermitDelete());
}

// Each case builds a pair from its type and file-type text, sets ask, delete and move from the
// letters, and compares the five image indices. In this table, selection alone moves the selected
// column between 45 and 46. The ask and remove columns draw from the same 55 to 58 set, and remove
// is 44 for Newest, Never and empty types.
TEST(SyncGridImages, FormulasOfEveryColumn) {
  struct Case {
    const char* type;
    const char* options;  // A ask, D delete, M move
    bool selected;
    bool fileTypes;
    SyncRowImages images;
  };
  const Case cases[] = {
      {"S1-S2", "A", true, false, {45, 49, 55, 57, 42}},
      {"S1-S2", "A", false, false, {46, 50, 56, 58, 43}},
      {"S2-S1", "D", true, true, {45, 47, 57, 55, 37}},
      {"S2-S1", "M", false, true, {46, 48, 58, 56, 41}},
      {"Newest", "ADM", true, false, {45, 51, 55, 44, 42}},
      {"Newest", "", false, false, {46, 52, 58, 44, 43}},
      {"Never", "D", true, true, {45, 53, 57, 44, 41}},  // no direction: the file types are not active
      {"", "", false, false, {46, 54, 58, 44, 43}},
  };
  for (const Case& c : cases) {
    SyncFileRecord::Texts texts;
    texts.syncType = c.type;
    // fileTypes true gives the pair the list .TXT.; false leaves the list empty.
    texts.fileTypes = c.fileTypes ? ".TXT." : "";
    SyncFileRecord pair(texts);
    const std::string options = c.options;
    pair.setAskUser(options.find('A') != std::string::npos);
    pair.setPermitDelete(options.find('D') != std::string::npos);
    pair.setMoveFiles(options.find('M') != std::string::npos);
    pair.setSelected(c.selected);
    const SyncRowImages images = syncRowImages(pair);
    // Copying the five fields into arrays lets one loop compare them and name the failing column
    // as #i.
    const int got[] = {images.selected, images.direction, images.askUser, images.remove, images.fileTypes};
    const int want[] = {c.images.selected, c.images.direction, c.images.askUser, c.images.remove, c.images.fileTypes};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i], want[i]) << c.type << " " << c.options << " " << c.selected << " #" << i;
  }
}
