/*
 * Tests the list of data sources. It covers the default list built for each start mode and writing
 * the list file and reading it back. It also covers the filters a reader applies while loading,
 * files that fail to load, a list made from one index file, and edits by position. The SourceList
 * fixture builds on AppStart: it collects error reports, installs a stub reader for index headers,
 * and clears cached special folders before and after. Records are compared as one-line summaries,
 * so any change in order, flag or path shows as a differing string.
 */
#include "core/data_source_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/app_paths.h"
#include "core/special_folders.h"
#include "core/volume_id.h"
#include "platform/files.h"
#include "tests/core/app_start_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string fileText(const std::string& path) {
  std::string text;
  platform::readWholeFile(path, &text);
  return text;
}

DataSourceBase* at(const DataSourceList& list, int position) { return list.sourceAt(position); }

// One record as the tests compare it: type, flags, key, name, path, types.
std::string summary(DataSourceBase* source, bool withTypes = true) {
  std::ostringstream text;
  // After the type come four Y/N letters: selected, deletable, read-only and indexed. "LYNNY" is
  // therefore a local record that is selected, not deletable, not read-only and indexed. File
  // types with no value print as "(none)".
  text << static_cast<char>(source->getType()) << (source->isSelected() ? 'Y' : 'N')
       << (source->isDeletable() ? 'Y' : 'N') << (source->isReadOnly() ? 'Y' : 'N')
       << (source->isIndexed() ? 'Y' : 'N') << '|' << source->getSourceKey() << '|' << source->getName() << '|'
       << source->getPath();
  if (withTypes) text << '|' << source->getFileTypes().value_or("(none)");
  return text.str();
}

std::vector<std::string> summaries(const DataSourceList& list) {
  std::vector<std::string> all;
  for (int i = 0; i < list.GetCount(); ++i) all.push_back(summary(at(list, i)));
  return all;
}

// A source list file of the given DataSource elements.
std::string listFile(const std::string& sources) {
  return "<?xml version=\"1.0\"?>\r\n<DataSourceList Mod=\"x\" Ver=\"1\">\r\r\n" + sources +
         "</DataSourceList>\r\r\n\r\n";
}

std::string sourceElement(char type, bool selected, const std::string& key, const std::string& path,
                          const std::string& fileTypes = ".*") {
  // Every element is not deletable, not read-only and indexed; only the type, selection, key, path
  // and file types vary.
  return std::string("<DataSource Type=\"") + type + "\" Selected=\"" + (selected ? "Y" : "N") +
         "\" Deletable=\"N\" ReadOnly=\"N\" Indexed=\"Y\">\r\r\n<SourceKey>" + key +
         "</SourceKey>\r\r\n<Name>n</Name>\r\r\n<ID>i</ID>\r\r\n<FileTypes>" + fileTypes +
         "</FileTypes>\r\r\n<Path>" + path + "</Path>\r\r\n<IndexPath/>\r\r\n</DataSource>\r\r\n";
}

class SourceList : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    forgetSpecialFolders();
    DataSourceList::setErrorHandler([this](const std::string& message) { reports_.push_back(message); });
    DataSourceList::setIndexHeaderReader([](const std::string& path) -> std::optional<ExternalIndexHeader> {
      // Any path containing "unreadable" has no header. Any other path gets the name "Stick " plus
      // its file stem, along with fixed numbers that reappear in the record's ID.
      if (path.find("unreadable") != std::string::npos) return std::nullopt;
      return ExternalIndexHeader{"Stick " + fs::path(path).stem().string(), "", 0xABCD, 0x01C9C38012345678ull};
    });
  }
  void TearDown() override {
    DataSourceList::setErrorHandler({});
    DataSourceList::setIndexHeaderReader({});
    forgetSpecialFolders();
    AppStart::TearDown();
  }
  std::string data() const { return getDataFolder(); }
  std::string sourceList() const { return getSourceListPath(); }

  std::vector<std::string> reports_;
};

TEST_F(SourceList, DefaultListOfAnInstalledStart) {
  // There are three volumes. The removable stick gets no record, while the fixed disk and the
  // remote share each become an indexed local source.
  std::ofstream(dir_ + "/volumes") << stick_ << "\tremovable\tSTICK\t1A2B-3C4D\tvfat\n"
                                   << dir_ << "/disk2\tfixed\tDATA\t11112222\text4\n"
                                   << dir_ << "/share\tremote\tSHARE\t0\tcifs\n";
  fs::create_directories(dir_ + "/home/Desktop");
  fs::create_directories(dir_ + "/home/.cache");
  ASSERT_TRUE(startInstalled());
  for (const char* name : {"ext{b}.bvt", "ext{a}.bvt", "ext{unreadable}.bvt", "extra.txt", "local.bvt"})
    std::ofstream(data() + "/" + name) << "x";

  DataSourceList list;
  // load returns false because there is no list file to read. The default list built in its place
  // can still be saved.
  EXPECT_FALSE(list.load(std::nullopt, std::nullopt, true));
  EXPECT_TRUE(list.isSavable());
  const std::string local = data() + "/local";
  // getTempPath ends with a slash, and the record's path does not.
  const std::string temp = getTempPath().substr(0, getTempPath().size() - 1);
  // The expected order is: volumes, then the home folder and its Desktop, then externals sorted by
  // key whatever order their files were made in. The data, cache and temp folders follow as
  // non-indexed entries, the last two with empty file types. extra.txt and local.bvt give no
  // record.
  const std::vector<std::string> expected = {
      "LYNNY|" + local + "|Local|" + dir_ + "/disk2|.*",
      "LYNNY|" + local + "|Local|" + dir_ + "/share|.*",
      "LYNNY|" + local + "|Local|" + dir_ + "/home|.*",  // the user's profile: the home folder
      "LYNNY|" + local + "|Local|" + dir_ + "/home/Desktop|.*",
      "EYYNY|" + data() + "/ext{a}|Stick ext{a}||.*",
      "EYYNY|" + data() + "/ext{b}|Stick ext{b}||.*",
      "EYYNY|" + data() + "/ext{unreadable}|||.*",
      "LYNNN|" + local + "|Local|" + data() + "|.*",
      "LYNNN|" + local + "|Local|" + dir_ + "/home/.cache|",  // the cache holds the program's work folder
      "LYNNN|" + local + "|Local|" + temp + "|",
  };
  EXPECT_EQ(summaries(list), expected);
  for (int i = 0; i < list.GetCount(); ++i) {
    const auto* source = static_cast<const DataSource*>(at(list, i));
    EXPECT_EQ(source->position, i);
    // Every record of a freshly built default list is modified and numbered by its place in the
    // list.
    EXPECT_TRUE(source->isModified());
  }
  EXPECT_EQ(at(list, 0)->getId(), getVolumeId(dir_ + "/disk2"));
  // The ID joins the header's two numbers in lower-case hex, 0xABCD padded to eight digits and the
  // other to sixteen.
  EXPECT_EQ(at(list, 4)->getId(), "0000abcd-01c9c38012345678");
  // With no header, the ID is the formatted zero volume ID.
  EXPECT_EQ(at(list, 6)->getId(), formatVolumeId(0, 0, false));
}

TEST_F(SourceList, DefaultListsOfPortableAndU3Starts) {
  ASSERT_TRUE(startPortable());
  DataSourceList portable;
  // A portable start lists the stick's root as an indexed source and the program folder on it as a
  // non-indexed one.
  portable.buildDefault("/base");
  EXPECT_EQ(summaries(portable), (std::vector<std::string>{"LYNNY|/base|Local|" + stick_ + "/|.*",
                                                           "LYNNN|/base|Local|" + stick_ + "/BV|.*"}));
  theApp.release();

  env_.set("U3_DEVICE_SERIAL", "0000123456789");
  env_.set("U3_DEVICE_PATH", stick_);
  env_.set("U3_DEVICE_DOCUMENT_PATH", stick_ + "/Documents");
  env_.set("U3_APP_DATA_PATH", stick_ + "/data");
  env_.set("U3_HOST_EXEC_PATH", dir_ + "/host");
  env_.set("U3_IS_DEVICE_AVAILABLE", "1");
  fs::create_directories(stick_ + "/data");
  fs::create_directories(dir_ + "/host");
  // Paths cached by the portable start are forgotten before the U3 start.
  forgetAppPaths();
  ASSERT_TRUE(startInstalled());
  ASSERT_TRUE(isU3Mode());
  DataSourceList u3;
  u3.buildDefault("/base");
  // A U3 default list holds only U3_DEVICE_DOCUMENT_PATH.
  EXPECT_EQ(summaries(u3), std::vector<std::string>{"LYNNY|/base|Local|" + stick_ + "/Documents|.*"});
}

// Local and external sources of a portable start, on the program's device
// and off it, written and read back.
TEST_F(SourceList, RoundTripWithTheDevicePlaceholder) {
  ASSERT_TRUE(startPortable());
  // STICK2 starts with the stick's path but is another folder, so its paths must be stored in full
  // and not with the device placeholder.
  const std::string sibling = dir_ + "/STICK2";  // its name extends the device's
  std::ofstream(stick_ + "/BV/ext{1}.bvt") << "x";
  DataSourceList list;
  ASSERT_FALSE(list.load(std::nullopt, std::nullopt, false));
  list.Insert(nullptr, new DataSourceBase('L', true, false, false, true, stick_ + "/BV/local", "Local",
                                          "0000abcd-0000000000000000", ":DOCS.XLS", stick_ + "/Docs", ""));
  list.Insert(nullptr, new DataSourceBase('L', false, true, false, false, stick_ + "/BV/local", "Sibling", "",
                                          std::nullopt, sibling + "/Docs", ""));
  list.Insert(nullptr, new DataSourceBase('E', true, true, false, true, stick_ + "/BV/ext{1}", "Med & <CD>",
                                          "1a2b3c4d-0000000000000001", ".*", "", "kept"));
  auto* gone = new DataSourceBase('L', true, true, false, true, "k", "deleted", "", ".*", "/x", "");
  // A record marked deleted stays in the list but is left out of the saved file.
  gone->setDeleted(true);
  list.Insert(nullptr, gone);
  ASSERT_TRUE(list.save());

  // The records keep their paths; the file holds the stored forms.
  EXPECT_EQ(at(list, 0)->getPath(), stick_ + "/Docs");
  EXPECT_EQ(at(list, 0)->getSourceKey(), stick_ + "/BV/local");
  const std::string text = fileText(sourceList());
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\r\n<DataSourceList Mod=\"", 0), 0u);
  // The Ver attribute carries the same number that formats as "1.03 / 4218". Keys and paths on the
  // program's device are stored with a placeholder prefix in place of the stick's path.
  EXPECT_NE(text.find(" GMT\" Ver=\"1034218\">\r\r\n<DataSource Type=\"L\" Selected=\"Y\" Deletable=\"N\" "
                      "ReadOnly=\"N\" Indexed=\"Y\">\r\r\n<SourceKey>3:/BV/local</SourceKey>\r\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("<Path>3:/Docs</Path>"), std::string::npos);
  EXPECT_NE(text.find("<Path>" + sibling + "/Docs</Path>"), std::string::npos);
  // The record with no file types is written as an empty element.
  EXPECT_NE(text.find("<FileTypes/>"), std::string::npos);
  EXPECT_EQ(text.find("deleted"), std::string::npos);
  const std::string ending = "</DataSourceList>\r\r\n\r\n";
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending);

  DataSourceList again;
  // load returns true once the file is read. The deleted record is gone, leaving three.
  ASSERT_TRUE(again.load());
  ASSERT_EQ(again.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    DataSourceBase* expected = at(list, i);
    EXPECT_EQ(summary(at(again, i), false), summary(expected, false));
    // A record without file types comes back with an empty text.
    EXPECT_EQ(at(again, i)->getFileTypes(), expected->getFileTypes().value_or(""));
    EXPECT_EQ(at(again, i)->getId(), expected->getId());
    EXPECT_EQ(at(again, i)->getIndexPath(), expected->getIndexPath());
    // Records read from the file start out unmodified.
    EXPECT_FALSE(at(again, i)->isModified());
  }
  EXPECT_EQ(at(again, 1)->getFileTypes(), "");
  EXPECT_FALSE(at(again, 1)->hasDocs());
  EXPECT_EQ(static_cast<DataSource*>(at(again, 2))->position, 2);
}

TEST_F(SourceList, DefaultListIsWrittenAndReadBackUnchanged) {
  ASSERT_TRUE(startInstalled());
  DataSourceList list;
  // The first load builds the default list because no file exists yet. After save, the same call
  // reads the file and returns true.
  ASSERT_FALSE(list.load(std::nullopt, std::nullopt, true));
  ASSERT_GT(list.GetCount(), 0);
  ASSERT_TRUE(list.save());
  DataSourceList again;
  ASSERT_TRUE(again.load(std::nullopt, std::nullopt, true));
  ASSERT_EQ(again.GetCount(), list.GetCount());
  for (int i = 0; i < list.GetCount(); ++i) {
    EXPECT_TRUE(at(again, i)->isEqual(*at(list, i))) << summary(at(list, i));
    EXPECT_FALSE(at(again, i)->isModified());
  }
}

TEST_F(SourceList, FiltersOfTheReaders) {
  ASSERT_TRUE(startInstalled());
  const std::string ext = data() + "/ext{1}", gone = data() + "/ext{2}", other = data() + "/ext{3}";
  std::ofstream(ext + ".bvt") << "x";
  std::ofstream(other + ".bvt") << "x";
  const std::string original =
      listFile(sourceElement('L', true, "L1", "/a") + sourceElement('E', true, gone, "") +
               sourceElement('L', true, "L1", "/b") + sourceElement('E', false, ext, "") +
               sourceElement('L', false, "L1", "/c") + sourceElement('L', true, "L1", "/d") +
               sourceElement('E', true, other, ""));
  std::ofstream(sourceList(), std::ios::binary) << original;
  struct Case {
    std::optional<std::string> key;
    bool selectedOnly, externalOnly, localOnly;
    std::vector<std::string> paths;  // the path, or the key of an external record
    std::vector<int> positions;
  };
  const Case cases[] = {
      {std::nullopt, false, false, false, {"/a", "/b", ext, "/c", "/d", other}, {0, 2, 3, 4, 5, 6}},
      {std::nullopt, true, false, false, {"/a", other}, {0, 6}},
      {std::string("L1"), false, false, false, {"/a", "/b", "/c", "/d", other}, {0, 2, 4, 5, 6}},
      {std::string("L1"), false, false, true, {"/a", "/b", "/c", "/d"}, {0, 2, 4, 5}},
      {std::nullopt, false, true, false, {ext, other}, {3, 6}},
  };
  for (const Case& c : cases) {
    DataSourceList list;
    // After the key come the editor flag and the selected-only, external-only and local-only
    // filters. The unfiltered case returns every readable record with its position in the file.
    EXPECT_TRUE(list.load(std::nullopt, c.key, true, c.selectedOnly, c.externalOnly, c.localOnly));
    std::vector<std::string> paths;
    std::vector<int> positions;
    for (int i = 0; i < list.GetCount(); ++i) {
      paths.push_back(at(list, i)->getType() == 'E' ? at(list, i)->getSourceKey() : at(list, i)->getPath());
      positions.push_back(static_cast<DataSource*>(at(list, i))->position);
    }
    EXPECT_EQ(paths, c.paths);
    EXPECT_EQ(positions, c.positions);
    // Only an unfiltered view may be written back.
    EXPECT_EQ(list.save(), !c.key && !c.selectedOnly && !c.externalOnly && !c.localOnly);
    // The file is rewritten after each case, so a save by an unfiltered list cannot change what
    // the next case reads.
    std::ofstream(sourceList(), std::ios::binary) << original;
  }
  DataSourceList filtered;
  // A selected-only view refuses to save, and the file stays byte for byte as written.
  filtered.load(std::nullopt, std::nullopt, false, true);
  EXPECT_FALSE(filtered.save());
  EXPECT_EQ(fileText(sourceList()), original);
}

// A file that does not load is kept: renamed aside when damaged and an
// editor replaces it, never written over otherwise; each is reported.
TEST_F(SourceList, FailedLoadKeepsTheFile) {
  ASSERT_TRUE(startInstalled());
  struct Case {
    const char* what;
    std::string bytes;
    int sourcesKept;  // -1: the default list
  };
  std::string utf16;
  // Following each byte with a zero byte turns the ASCII list into UTF-16 little-endian text with
  // no byte order mark.
  for (char c : listFile(sourceElement('L', true, "L1", "/a"))) utf16 += {c, '\0'};
  const Case cases[] = {
      {"not well formed", listFile(sourceElement('L', true, "L1", "/a")).substr(0, 120), -1},
      {"another root", "<?xml version=\"1.0\"?>\r\n<Settings/>\r\n", -1},
      {"UTF-16", utf16, -1},
      {"unknown element", listFile(sourceElement('L', true, "L1", "/a") + "<Group/>\r\r\n" +
                                   sourceElement('L', true, "L1", "/b")),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copies set aside by the previous case are removed, so exactly one is found below.
    for (const auto& entry : fs::directory_iterator(data()))
      if (entry.path().filename().string().find(".damaged-") != std::string::npos) fs::remove(entry.path());
    reports_.clear();

    // A reader's load leaves the file alone and cannot replace it.
    std::ofstream(sourceList(), std::ios::binary) << c.bytes;
    DataSourceList reader;
    EXPECT_FALSE(reader.load(std::nullopt, std::string("L1")));
    EXPECT_FALSE(reader.getLoadError().empty());
    EXPECT_FALSE(reader.save());
    // A plain load with no arguments behaves like the reader's: it reports nothing and may not
    // save.
    DataSourceList checker;
    EXPECT_FALSE(checker.load());
    EXPECT_FALSE(checker.save());
    EXPECT_EQ(fileText(sourceList()), c.bytes);
    EXPECT_TRUE(reports_.empty());

    // The editor's load renames it aside, says so, and may then write.
    DataSourceList editor;
    EXPECT_FALSE(editor.load(std::nullopt, std::nullopt, true));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("renamed to"), std::string::npos) << reports_[0];
    EXPECT_FALSE(fs::exists(sourceList()));
    std::string aside;
    for (const auto& entry : fs::directory_iterator(data()))
      if (entry.path().filename().string().rfind("sourcelist.xml.damaged-", 0) == 0) aside = entry.path();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(fileText(aside), c.bytes);
    // The unknown element ends the read but keeps the record before it, so one source survives.
    // Otherwise the default list serves, and its first record is named Local.
    if (c.sourcesKept >= 0) EXPECT_EQ(editor.GetCount(), c.sourcesKept);
    else EXPECT_EQ(at(editor, 0)->getName(), "Local");
    // After the rename the editor may save, and the new file loads back with the same count.
    EXPECT_TRUE(editor.save());
    DataSourceList written;
    EXPECT_TRUE(written.load());
    EXPECT_EQ(written.GetCount(), editor.GetCount());
  }
}

TEST_F(SourceList, UnreadableFileIsNeverReplaced) {
  ASSERT_TRUE(startInstalled());
  fs::create_directories(sourceList());  // exists, but cannot be read as a file
  DataSourceList editor;
  EXPECT_FALSE(editor.load(std::nullopt, std::nullopt, true));
  EXPECT_GT(editor.GetCount(), 0);  // the default list serves this run
  ASSERT_EQ(reports_.size(), 1u);
  // There is exactly one report, and it says the file is not replaced.
  EXPECT_NE(reports_[0].find("not replaced"), std::string::npos) << reports_[0];
  EXPECT_FALSE(editor.save());
  EXPECT_TRUE(fs::is_directory(sourceList()));
  // Nor anywhere else: the list only stands in for the file it could not read.
  EXPECT_FALSE(editor.save(data() + "/copy.xml"));
}

TEST_F(SourceList, ListOfOneIndexFile) {
  ASSERT_TRUE(startInstalled());
  std::ofstream(dir_ + "/cd.BVT") << "x";
  DataSourceList list;
  // The extension is matched without regard to case, so .BVT is accepted.
  ASSERT_TRUE(list.setFromIndexFile(dir_ + "/cd.BVT"));
  ASSERT_EQ(list.GetCount(), 1);
  // The single record is external, selected, not deletable, read-only and indexed. Its key is the
  // path without the extension, and its name, path and file types are empty.
  EXPECT_EQ(summary(at(list, 0)), "EYNYY|" + dir_ + "/cd|||");
  EXPECT_FALSE(at(list, 0)->isModified());
  // Such a list is unmodified and cannot be saved.
  EXPECT_FALSE(list.save());
  for (const std::string& bad : {dir_ + "/cd.txt", dir_ + "/missing.bvt"}) {
    // A wrong extension or a missing file fails and leaves the list empty, even right after the
    // good load above.
    EXPECT_FALSE(list.setFromIndexFile(bad)) << bad;
    EXPECT_EQ(list.GetCount(), 0);
  }
}

TEST_F(SourceList, CopiesSearchesAndPerPositionChanges) {
  ASSERT_TRUE(startInstalled());
  DataSourceList list;
  list.Insert(nullptr, new DataSourceBase('L', true, false, false, false, "k1", "a", "id1", std::nullopt, "/a", ""));
  list.Insert(nullptr, new DataSourceBase('E', true, true, false, true, "k2", "b", "id2", ".XLS", "", ""));
  auto* gone = new DataSourceBase('E', true, true, false, true, "k3", "c", "id3", ".*", "/c", "");
  gone->setDeleted(true);
  list.Insert(nullptr, gone);
  // No local source is indexed at first: record 0 is local but not indexed, and the indexed record
  // 1 is external.
  EXPECT_FALSE(list.hasIndexedLocalSource());
  list.enableIndexingAt(0);
  EXPECT_TRUE(list.hasIndexedLocalSource());
  list.setDocsAt(1, true);
  EXPECT_TRUE(list.hasDocsAt(1));
  list.setDocsAt(1, false);
  list.setInternetAt(1, true);
  // The internet flag adds ":INET" after the remaining extensions. setOtherExtensionsAt then
  // replaces the whole text, which drops it.
  EXPECT_EQ(at(list, 1)->getFileTypes(), ".XLS:INET");
  EXPECT_TRUE(list.hasOtherExtensionsAt(1));
  list.setOtherExtensionsAt(1, ".PPT");
  EXPECT_EQ(at(list, 1)->getFileTypes(), ".PPT");
  list.disableIndexingAt(0);
  // Disabling indexing clears the file types to no value at all, not to an empty text.
  EXPECT_EQ(at(list, 0)->getFileTypes(), std::nullopt);
  EXPECT_EQ(list.findById("id2"), at(list, 1));
  EXPECT_EQ(list.findByKey("K2"), nullptr);  // keys are paths: exact case
  // findByKey also finds a record marked deleted.
  EXPECT_EQ(list.findByKey("k3"), at(list, 2));

  DataSourceList copies;
  copies.appendCopies(&list);
  // appendCopies skips a null list and deleted records, so two of the three records come across.
  // They are separate objects, equal in content.
  copies.appendCopies(nullptr);
  ASSERT_EQ(copies.GetCount(), 2);
  EXPECT_TRUE(at(copies, 1)->isEqual(*at(list, 1)));
  EXPECT_NE(at(copies, 1), at(list, 1));
}

TEST_F(SourceList, ExternalSourcesAreRememberedOnceFound) {
  ASSERT_TRUE(startInstalled());
  EXPECT_FALSE(hasExternalSources(true));
  const std::string ext = data() + "/ext{1}";
  std::ofstream(ext + ".bvt") << "x";
  std::ofstream(sourceList(), std::ios::binary) << listFile(sourceElement('E', true, ext, ""));
  // With false, a found external source is remembered even after the list file is removed; with
  // true, the check reads again and finds none.
  EXPECT_TRUE(hasExternalSources(false));
  fs::remove(sourceList());
  EXPECT_TRUE(hasExternalSources(false));
  EXPECT_FALSE(hasExternalSources(true));
}

}  // namespace
