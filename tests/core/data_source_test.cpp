/*
 * Tests DataSourceBase, a record of one data source, built three ways: by parsing a '|'-separated
 * text, through the field-by-field constructor wrapped by localWith, and by copying. Parsing is
 * checked field by field against a table, including where it stops on a fault. The file-type tests
 * follow how a string of '.EXT' runs and ':NAME' categories expands into a dot-closed extension
 * list, and how category add and remove calls rewrite that string. They also show how having no
 * file types at all differs from an empty string. The last test checks that a copy keeps the
 * deleted and modified flags and that a DataSource carries a position.
 */
#include "core/data_source.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Types = std::optional<std::string>;

// Builds an 'L' source in which only the file types and the indexed flag vary; the file types are
// stored as given, so lower-case text stays lower-case (see ':docs' below).
DataSourceBase localWith(Types fileTypes, bool indexed = true) {
  return DataSourceBase('L', true, false, false, indexed, "/data/local", "Local", "id", std::move(fileTypes),
                        "/home", "");
}

TEST(DataSourceText, ParsesFieldsAndStopsAtTheFirstFault) {
  // Expected state after parsing text: a type letter, Y/N letters for selected, deletable,
  // read-only and an optional indexed flag, then '|'-separated key, name, an unchecked field, file
  // types, path and index path.
  struct Case {
    const char* text;
    bool parseError;
    int type;
    bool selected, deletable, readOnly, indexed;
    const char* key;
    const char* name;
    Types fileTypes;
    const char* path;
    const char* indexPath;
  };
  // 'eynyn' shows that lower-case letters are accepted and the type is upper-cased, that an empty
  // file-types field gives no file types at all, and that a field after the index path is ignored.
  // In the fault rows a field is kept only once the '|' after it was read: 'LYNN|k|n' keeps key
  // 'k' but not name 'n'. The path, though, may end the text. A bad type letter leaves type 0,
  // with selected and indexed at their defaults.
  const Case cases[] = {
      // The indexed letter left out: indexed; file types upper-cased.
      {"LYNN|k|n|i|.doc|p", false, 'L', true, false, false, true, "k", "n", ".DOC", "p", ""},
      {"eynyn|k|n|i||/media/cd|ip|x", false, 'E', true, false, true, false, "k", "n", std::nullopt, "/media/cd",
       "ip"},
      {"RNYNY|k|n|i|:docs|p|", false, 'R', false, true, false, true, "k", "n", ":DOCS", "p", ""},
      // Faults keep what was read before them.
      {"LYNQ|k|n|i|.doc|p", true, 'L', true, false, false, true, "", "", std::nullopt, "", ""},
      {"XYNN|k", true, 0, true, false, false, true, "", "", std::nullopt, "", ""},
      {"LYNNYk|n", true, 'L', true, false, false, true, "", "", std::nullopt, "", ""},
      {"LYNN|k|n", true, 'L', true, false, false, true, "k", "", std::nullopt, "", ""},
      {"LYNN|k|n|i|.doc", true, 'L', true, false, false, true, "k", "n", std::nullopt, "", ""},
      {"", true, 0, true, false, false, true, "", "", std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    const DataSourceBase source{std::string_view(c.text)};
    SCOPED_TRACE(c.text);
    EXPECT_EQ(source.hasParseError(), c.parseError);
    EXPECT_EQ(source.getType(), c.type);
    EXPECT_EQ(source.isSelected(), c.selected);
    EXPECT_EQ(source.isDeletable(), c.deletable);
    EXPECT_EQ(source.isReadOnly(), c.readOnly);
    EXPECT_EQ(source.isIndexed(), c.indexed);
    EXPECT_EQ(source.getSourceKey(), c.key);
    EXPECT_EQ(source.getName(), c.name);
    EXPECT_EQ(source.getFileTypes(), c.fileTypes);
    EXPECT_EQ(source.getPath(), c.path);
    EXPECT_EQ(source.getIndexPath(), c.indexPath);
    // A parsed record counts as modified and not deleted, fault or not.
    EXPECT_TRUE(source.isModified());
    EXPECT_FALSE(source.isDeleted());
  }
}

TEST(DataSourceFileTypes, Expansion) {
  struct Case {
    Types fileTypes;
    Types expansion;
    bool hasDocs;
  };
  // Each category after ':' expands to its own run of extensions whatever its case, ':OTHER'
  // expands to nothing, and plain extensions keep their case and order. hasDocs, by contrast, is
  // false for the stored lower-case ':docs'. An empty string and no file types both expand to
  // nothing.
  const Case cases[] = {
      {":docs", ".TXT.DOC.PDF.", false},
      {".XLS:DOCS", ".XLS.TXT.DOC.PDF.", true},
      {":DOCS.XLS", ".TXT.DOC.PDF.XLS.", true},
      {":MMEDIA:INET.PPT.Ods", ".MP3.HTM.HTML.PPT.Ods.", false},
      {".*", ".*.", false},
      {":OTHER.X", ".X.", false},
      {"", std::nullopt, false},
      // No file types at all count as every category, yet expand to nothing.
      {std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    DataSourceBase source = localWith(c.fileTypes);
    SCOPED_TRACE(c.fileTypes.value_or("(none)"));
    EXPECT_EQ(source.getExtensionList(), c.expansion);
    EXPECT_EQ(source.hasDocs(), c.hasDocs);
  }
  // getExtensionListUpper upper-cases the whole expansion, while getExtensionList keeps '.xls' as
  // stored and only the category part comes out upper-case.
  DataSourceBase lower = localWith(".xls:mmedia");
  EXPECT_EQ(lower.getExtensionListUpper(), ".XLS.MP3.");
  EXPECT_EQ(lower.getExtensionList(), ".xls.MP3.");
}

TEST(DataSourceFileTypes, ExpansionIsCutAfterTheLastWholeExtension) {
  // Repeats the 8-byte run '.ABCDEFG' until it is 100 bytes past kMaxFileTypesLength, so the
  // expansion has to be shortened; the cut lands between runs, giving 8n+1 bytes with n whole
  // runs.
  std::string many;
  while (many.size() < DataSourceBase::kMaxFileTypesLength + 100) many += ".ABCDEFG";
  const auto expansion = expandFileTypes(many);
  ASSERT_TRUE(expansion);
  EXPECT_LE(expansion->size(), DataSourceBase::kMaxFileTypesLength);
  EXPECT_EQ(expansion->size() % 8, 1u);  // whole ".ABCDEFG" runs and the final dot
  EXPECT_EQ(expansion->back(), '.');
}

TEST(DataSourceFileTypes, ExpansionFollowsChangedFileTypes) {
  DataSourceBase source = localWith(".XLS");
  DataSourceBase same = localWith(".XLS");
  // Reading the upper-case list here makes this record's expansion exist before it is compared
  // with one that never built it.
  EXPECT_EQ(source.getExtensionListUpper(), ".XLS.");
  // A record whose expansion was made equals one whose expansion was not.
  EXPECT_TRUE(source.isEqual(same));
  // addDocs appends ':DOCS', and both lists read afterwards include its extensions, so a list
  // built before the change is not handed back.
  source.addDocs();
  EXPECT_EQ(source.getFileTypes(), ".XLS:DOCS");
  EXPECT_EQ(source.getExtensionList(), ".XLS.TXT.DOC.PDF.");
  EXPECT_EQ(source.getExtensionListUpper(), ".XLS.TXT.DOC.PDF.");
  EXPECT_FALSE(source.isEqual(same));
}

TEST(DataSourceFileTypes, CategoriesAndOtherExtensions) {
  DataSourceBase source = localWith(":DOCS.XLS.*");
  // Cleared so that the later isModified check shows that the category calls set it.
  source.setModified(false);
  EXPECT_TRUE(source.hasAllFileTypes());
  // The other extensions leave out both the category and the '.*' entry, leaving only '.XLS'.
  EXPECT_EQ(source.getOtherExtensions(), ".XLS");
  source.removeDocs();
  // The second addInternet adds nothing: the category is stored once, after the plain extensions,
  // and removeDocs took ':DOCS' out of the front.
  source.addInternet();
  source.addInternet();
  EXPECT_EQ(source.getFileTypes(), ".XLS.*:INET");
  EXPECT_TRUE(source.isModified());

  source.setModified(false);
  // setOtherExtensions returns the value it was given and leaves the modified flag clear; an empty
  // value comes back as '.*'.
  EXPECT_EQ(source.setOtherExtensions(".PPT"), ".PPT");
  EXPECT_FALSE(source.isModified());
  EXPECT_EQ(source.setOtherExtensions(""), ".*");
  // With indexing off, rebuilding yields no file types and no other extensions remain.
  source.setIndexed(false);
  EXPECT_EQ(source.rebuildFileTypes(), std::nullopt);
  EXPECT_FALSE(source.hasOtherExtensions());

  // Cleared in memory (none) and empty (as read from a file) differ.
  DataSourceBase cleared = localWith(".XLS");
  cleared.clearFileTypes();
  EXPECT_EQ(cleared.getFileTypes(), std::nullopt);
  // Having no file types counts as having every category, so addDocs changes nothing, whereas
  // removing multimedia turns it into an empty string with no category at all.
  EXPECT_TRUE(cleared.hasDocs());
  EXPECT_TRUE(cleared.hasAllFileTypes());
  cleared.addDocs();
  EXPECT_EQ(cleared.getFileTypes(), std::nullopt);
  cleared.removeMultimedia();
  EXPECT_EQ(cleared.getFileTypes(), "");
  EXPECT_FALSE(cleared.hasDocs());
  EXPECT_TRUE(cleared.hasNoFileTypes());
  // Selecting all stores the single '.*' entry.
  cleared.selectAllFileTypes();
  EXPECT_EQ(cleared.getFileTypes(), ".*");
}

TEST(DataSourceRecord, CopyKeepsEveryFieldAndFlag) {
  DataSourceBase source('E', false, true, true, true, "/data/ext{1}", "Stick", "0000abcd-0000000000000001",
                        ".XLS", "", "ip");
  // Deleted on, modified off and the expansion built, so the copy has non-default state to carry
  // over.
  source.setDeleted(true);
  source.setModified(false);
  source.getExtensionList();
  const DataSourceBase copy(source);
  EXPECT_TRUE(copy.isEqual(source));
  EXPECT_TRUE(copy.isDeleted());
  EXPECT_FALSE(copy.isModified());
  EXPECT_EQ(copy.getIndexPath(), "ip");
  // A DataSource adds a public position to the record; its other field values differ, so it
  // compares unequal to the copy.
  const DataSource positioned(3, 'L', true, false, false, true, "k", "n", "i", std::nullopt, "/p", "");
  EXPECT_EQ(positioned.position, 3);
  EXPECT_FALSE(positioned.isEqual(copy));
}

}  // namespace
