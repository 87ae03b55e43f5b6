// The words of real-world texts as a search finds them in a built index:
// HTML tags and character references, Unicode spaces and punctuation,
// Windows-1252 text and files without an extension, each word compared with
// the files that hold it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "index/build/index_build.h"
#include "index/build/index_builder.h"
#include "tests/index/build_fixture.h"

namespace {

class TextWords : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    root = makeFolder("docs");
    put("docs/page.html",
        "<html><head><title>Pagetitle</title></head><body>\n"
        "<h1>GNOME</h1><h2>Module</h2><p>words here</p><p>plainspaced ordinaryword</p>\n"
        "<ul><li>first<br>second</li><li>third</li></ul><table><tr><td>cellone</td><td>celltwo</td></tr></table>\n"
        "<b>W</b>ordjoin caf&eacute; &euro;100 prix&nbsp;fixe &#233;t&#xE9; x&lt;y\n"
        "</body></html>\n");
    put("docs/french.txt",
        "Prix\u00a0fixe\u202f: 100\u00a0\u20ac, sporadically\u00a0openmpi wait\u2026what 1920\u00d71080 "
        "\u201equoted\u201c cr\u00e8me\n");
    put("docs/latin1.txt", "alpha\xA0omega caf\xE9\n");  // Windows-1252 bytes
    put("docs/README", "specchars readme text\n");
    put("docs/Makefile", "all:\n\ttestverbose\n");
    put("docs/copyright", "Files: *\nCopyright: pthreadish people\n");
    put("docs/README.Debian", "debianword notes\n");
    static const char kProgram[] = "\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0binaryword\0\0";
    put("docs/blob", std::string(kProgram, sizeof kProgram - 1));
    put("docs/archive.backup2010", "backupword\n");
    addSource("KEY", root, ".*");
  }

  std::string root;
};

TEST_F(TextWords, ASearchFindsEachWordInTheFilesThatHoldIt) {
  const std::string page = root + "/page.html", french = root + "/french.txt", latin1 = root + "/latin1.txt";
  const std::map<std::string, std::set<std::string>> expected = {
      // Block tags and <br> end words; inline tags join them.
      {"gnome", {page}},
      {"module", {page}},
      {"gnomemodule", {}},
      {"plainspaced", {page}},
      {"hereplainspaced", {}},
      {"second", {page}},
      {"firstsecond", {}},
      {"celltwo", {page}},
      {"cellonecelltwo", {}},
      {"wordjoin", {page}},
      // Character references are their characters.
      {"ete", {page}},
      {"nbsp", {}},
      {"eacute", {}},
      {"euro", {}},
      {"cafe", {page, latin1}},
      // No-break spaces, narrow ones, the ellipsis, low quotes and the euro
      // sign separate words; letters keep their folds, and the
      // multiplication sign is the letter x.
      {"fixe", {page, french}},
      {"100", {page, french}},
      {"openmpi", {french}},
      {"what", {french}},
      {"1920x1080", {french}},
      {"quoted", {french}},
      {"creme", {french}},
      {"omega", {latin1}},
      // Files without an extension, or with one the desktop does not know,
      // whose content is text.
      {"specchars", {root + "/README"}},
      {"testverbose", {root + "/Makefile"}},
      {"pthreadish", {root + "/copyright"}},
      {"debianword", {root + "/README.Debian"}},
      {"binaryword", {}},
      {"backupword", {root + "/archive.backup2010"}},
  };

  // The full build (the walk's word file), and the reading of each file
  // while the index is filled, as updates read them.
  for (bool wordFile : {true, false}) {
    const std::string base = folder.path(wordFile ? "built" : "filled");
    const IndexBuildFiles files{base + ".bvx", base + ".bvw", base + ".bvp", base + ".bvt"};
    IndexBuilder builder("KEY", &sources);
    std::string index = files.indexPath;
    if (wordFile) {
      const IndexBuildResult result = buildIndexFile(builder, files);
      ASSERT_TRUE(result.built()) << result.error;
    } else {
      const int32_t count = builder.makeFileList(files.listPath.c_str(), nullptr, nullptr, nullptr, nullptr);
      ASSERT_GT(count, 0);
      ASSERT_FALSE(builder.createIndex(files.listPath.c_str(), nullptr, files.newIndexPath.c_str(), 1, nullptr,
                                       nullptr));
      ASSERT_FALSE(builder.fillIndex(files.listPath.c_str(), nullptr, files.newIndexPath.c_str(), false, count,
                                     nullptr, nullptr))
          << builder.lastError();
      index = files.newIndexPath;
    }
    IndexDatabase db;
    ASSERT_TRUE(db.open(index, true, nullptr, nullptr, nullptr, 30, true)) << db.lastError();
    for (const auto& [word, holders] : expected)
      EXPECT_EQ(filesFound(db, word), holders) << word << (wordFile ? " (built)" : " (filled)");
  }
}

}  // namespace
