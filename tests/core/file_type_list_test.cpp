/*
 * Tests the file-type list helpers: findExtension finds a dot-wrapped extension in a dot-separated
 * list ignoring case, extensionTextOf gives a name's extension in that form, and
 * fileTypeListDisplayText renders a list for showing.
 */
#include "core/file_type_list.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(FileTypeList, FindsAWholeExtensionIgnoringCase) {
  const char* list = ".TXT.DOC.PDF.";
  // A match needs a dot on both sides within the list, so .DOC. is not found in .DOCX.; a list
  // lacking its last dot still matches its final entry, as .XLS with .XLS. gives 0, and .. never
  // matches.
  const struct {
    const char* list;
    const char* ext;
    int position;  // -1: none
  } cases[] = {
      {list, ".doc.", 4},   {list, ".TXT.", 0},     {".DOCX.", ".DOC.", -1}, {".DOC.", ".DOCX.", -1},
      {list, ".PD.", -1},   {"X.GZ.", ".GZ.", 1},   {"", ".DOC.", -1},       {".*", "..", -1},
      {".A..", "..", -1},   {".TAR.GZ.", ".GZ.", 4},   {".XLS", ".XLS.", 0},    {".TXT.XLS", ".xls.", 4},
      {".XLS", ".XL.", -1}, {".DOC.PDF..", "..", -1},
  };
  for (const auto& c : cases) {
    const char* found = findExtension(c.list, c.ext);
    EXPECT_EQ(found ? found - c.list : -1, c.position) << c.list << " " << c.ext;
  }
  EXPECT_EQ(findExtension(nullptr, ".DOC."), nullptr);
}

TEST(FileTypeList, ExtensionTextOfANameHasBothDots) {
  EXPECT_EQ(extensionTextOf("report.doc"), ".doc.");
  EXPECT_EQ(extensionTextOf("archive.tar.gz"), ".gz.");
  EXPECT_EQ(extensionTextOf("README"), "..");
  EXPECT_EQ(extensionTextOf("name."), "..");
}

TEST(FileTypeList, DisplayTextPutsABlankBeforeEveryInnerDot) {
  EXPECT_EQ(fileTypeListDisplayText(".DOC.PDF.", "all", "none"), ".DOC .PDF .");
  EXPECT_EQ(fileTypeListDisplayText("", "all", "none"), "all");
  EXPECT_EQ(fileTypeListDisplayText(kNoExtensionsMarker, "all", "none"), "none");
  EXPECT_EQ(fileTypeListDisplayText(".BRISVANE_NO_EXTENSIONS", "all", "none"), ".BRISVANE_NO_EXTENSIONS");
}
