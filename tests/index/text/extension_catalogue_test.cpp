/*
 * Tests the extension gate and the table of extensions built from the registered filters.
 * isListableExtension takes plain names and refuses empty names, dots, colons, spaces and
 * non-ASCII bytes. filterExtensionCatalogue must return listable extensions that have a filter,
 * each with a leading dot and sorted by name. Each name must appear only once, compared in lower
 * case. The pdf row must appear exactly when a pdf filter is registered.
 */
#include "index/text/extension_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "index/text/document_filters.h"

TEST(ExtensionCatalogue, ListableNames) {
  for (const char* yes : {"txt", "c++", "tar-gz", "X_1"}) EXPECT_TRUE(isListableExtension(yes)) << yes;
  for (const char* no : {"", "tar.gz", "a:b", "a b", "r\xC3\xA9"}) EXPECT_FALSE(isListableExtension(no)) << no;
}

TEST(ExtensionCatalogue, TheFilterTablesTypesInNameOrderEachOnce) {
  const TextExtractionOptions options;
  const std::vector<ExtensionRow> rows = filterExtensionCatalogue(options);
  ASSERT_FALSE(rows.empty());
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                             [](const ExtensionRow& a, const ExtensionRow& b) { return a.extension < b.extension; }));
  std::set<std::string> seen;
  for (const ExtensionRow& row : rows) {
    // A size above one keeps substr(1) from giving an empty name after the dot.
    ASSERT_GT(row.extension.size(), 1u);
    EXPECT_EQ(row.extension[0], '.');
    const std::string name = row.extension.substr(1);
    EXPECT_TRUE(isListableExtension(name)) << name;
    EXPECT_TRUE(hasRegisteredFilter(name, options)) << name;
    EXPECT_TRUE(seen.insert(lowerCaseExtension(name)).second) << name;
  }
  const auto txt = std::find_if(rows.begin(), rows.end(), [](const ExtensionRow& row) { return row.extension == ".txt"; });
  ASSERT_NE(txt, rows.end());
  EXPECT_EQ(txt->type, "text");
  // Our own types are listed only when their tool is here.
  EXPECT_EQ(seen.count("pdf") == 1, hasRegisteredFilter("pdf", options));
}
