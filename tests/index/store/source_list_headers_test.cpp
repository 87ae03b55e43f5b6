/*
 * Checks that readExternalIndexHeader gives back the origin fields that IndexDatabase::create
 * stored: description, volume label, volume serial and root folder time. It gives no value for a
 * file holding other bytes, and none for a path where no file exists.
 */
#include "index/store/source_list_headers.h"

#include <gtest/gtest.h>

#include "index/store/index_database.h"
#include "platform/files.h"
#include "tests/test_support.h"

namespace {

TEST(SourceListHeaders, ReadsTheHeaderOfAnIndexAndNothingElse) {
  testsupport::TempFolder folder;
  const std::string path = folder.path() + "/ext{1}.bvt";
  IndexOrigin origin;
  origin.description = "Holiday photos";
  origin.volumeSerial = 0x1234ABCD;
  origin.volumeLabel = "HOLIDAY";
  origin.rootFolderTime = 132000000000000000ull;
  std::string error;
  // The remaining create arguments only shape the database and are not checked here; the error
  // text is printed if create fails.
  ASSERT_TRUE(IndexDatabase::create(path, origin, Int64Value(10), Int64Value(100), 10, 200, 1000, &error)) << error;

  const auto header = readExternalIndexHeader(path);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->description, "Holiday photos");
  EXPECT_EQ(header->volumeLabel, "HOLIDAY");
  EXPECT_EQ(header->volumeSerial, 0x1234ABCDu);
  EXPECT_EQ(header->rootFolderTime, 132000000000000000ull);

  const std::string other = folder.path() + "/ext{2}.bvt";
  ASSERT_TRUE(platform::writeFileAtomically(other, "not an index"));
  // Plain text with no index structure yields an empty optional rather than a header filled with
  // whatever the bytes happen to be.
  EXPECT_FALSE(readExternalIndexHeader(other).has_value());
  EXPECT_FALSE(readExternalIndexHeader(folder.path() + "/none.bvt").has_value());
}

}  // namespace
