/*
 * Reads and writes the XML list files. readListFile sorts a path into Missing, Unreadable, Damaged
 * or Read, and gives a reason in the interface language. parseListFile checks that the text is
 * well formed and has the expected root element. startListFile and writeListFile produce a fixed
 * layout: a declaration, a root with Mod and Ver attributes, and CR CR LF line ends. Line breaks
 * inside values survive a round trip as character references.
 */
#include "core/xml_list_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/files.h"
#include "tests/test_support.h"
#include "wlib/langstring.h"
#include "wlib/markup.h"

namespace {

// Binary mode, so the test's bytes reach the file exactly as given.
void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

TEST(XmlListFile, TellsMissingUnreadableDamagedAndReadFilesApart) {
  testsupport::TempFolder folder;
  using State = ListFileRead::State;
  EXPECT_EQ(readListFile(folder / "none.xml").state, State::Missing);
  // A file holding only whitespace counts as missing, the same as no file at all.
  writeBytes(folder / "blank.xml", " \r\n");
  EXPECT_EQ(readListFile(folder / "blank.xml").state, State::Missing);
  std::filesystem::create_directory(folder / "dir.xml");
  EXPECT_EQ(readListFile(folder / "dir.xml").state, State::Unreadable);
  std::string utf16;
  // Every character is followed by a NUL byte, so readListFile refuses the file as not text.
  for (char c : std::string("<?xml version=\"1.0\"?><List/>")) utf16 += std::string{c, '\0'};
  writeBytes(folder / "utf16.xml", utf16);
  EXPECT_EQ(readListFile(folder / "utf16.xml").state, State::Damaged);
  // A FIFO or a device in a list's place is no list: damaged, not waited on.
  ASSERT_EQ(::mkfifo(std::string(folder / "fifo.xml").c_str(), 0600), 0);
  // A FIFO with no writer would block a read, and /dev/zero never ends. Both are reported as
  // damaged instead.
  EXPECT_EQ(readListFile(folder / "fifo.xml").state, State::Damaged);
  std::filesystem::create_symlink("/dev/zero", folder / "zero.xml");
  EXPECT_EQ(readListFile(folder / "zero.xml").state, State::Damaged);
  // A stray CR before CR LF still reads as a good list.
  writeBytes(folder / "ok.xml", "<List/>\r\r\n");
  const ListFileRead read = readListFile(folder / "ok.xml");
  EXPECT_EQ(read.state, State::Read);
  MarkupDoc doc;
  std::string error;
  EXPECT_TRUE(parseListFile(doc, read.text, "List", &error));
  // The same text fails when another root name is expected; an unbalanced tag fails as not well
  // formed.
  EXPECT_FALSE(parseListFile(doc, read.text, "Other", &error));
  EXPECT_FALSE(parseListFile(doc, "<List><a></List>", "List", &error));
}

// The reasons go into the boxes that tell of a damaged file: in the
// interface language.
TEST(XmlListFile, SaysWhyAFileIsDamagedInTheInterfaceLanguage) {
  testsupport::TempFolder folder;
  std::string utf16;
  for (char c : std::string("<?xml version=\"1.0\"?><List/>")) utf16 += std::string{c, '\0'};
  writeBytes(folder / "utf16.xml", utf16);
  // The default language module is saved here and restored at the end, so tests that run later see
  // the default.
  const std::string defaultModule = LangString::DefaultName();
  LangString::SetModuleFolder(testsupport::sourceFolder() + "/res/lang");
  const struct {
    const char* module;
    const char* notText;
    const char* otherRoot;
    const char* notWellFormed;
  } cases[] = {
      {"BVLangEN.lng", "it is not a text file", "its root element is not Other",
       "it is not well-formed XML: End tag does not correspond to a"},
      {"BVLangFR.lng", "ce n'est pas un fichier texte", "son élément racine n'est pas Other",
       "ce n'est pas du XML bien formé : End tag does not correspond to a"},
      {"BVLangES.lng", "no es un archivo de texto", "su elemento raíz no es Other",
       "no es XML bien formado: End tag does not correspond to a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    LangString::SetDefaultName(c.module);
    // Only the reason is translated; the parser's own message after the colon stays English in
    // every language.
    EXPECT_EQ(readListFile(folder / "utf16.xml").error, c.notText);
    MarkupDoc doc;
    std::string error;
    EXPECT_FALSE(parseListFile(doc, "<List/>", "Other", &error));
    EXPECT_EQ(error, c.otherRoot);
    EXPECT_FALSE(parseListFile(doc, "<List><a></List>", "List", &error));
    EXPECT_EQ(error, c.notWellFormed);
  }
  LangString::UnloadLibrary();
  LangString::SetModuleFolder("");
  LangString::SetDefaultName(defaultModule);
}

TEST(XmlListFile, WritesTheSharedLayoutAtomically) {
  testsupport::TempFolder folder;
  MarkupDoc doc;
  // Sets up the root element; 42 comes out as its Ver attribute.
  startListFile(doc, "List", 42);
  doc.AddChildElem("Item", "a&b");
  std::string error;
  ASSERT_TRUE(writeListFile(folder / "list.xml", doc, &error)) << error;
  std::string bytes;
  ASSERT_TRUE(platform::readWholeFile(folder / "list.xml", &bytes));
  // The Mod stamp is GMT with 1 to 3 digits of milliseconds. Element lines end in CR CR LF, the
  // file ends with an extra CR LF, and & is escaped.
  EXPECT_TRUE(std::regex_match(bytes, std::regex("<\\?xml version=\"1.0\"\\?>\r\n<List Mod=\"[0-9]{4}\\.[0-9]{2}\\."
                                                 "[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{1,3} GMT\" "
                                                 "Ver=\"42\">\r\r\n<Item>a&amp;b</Item>\r\r\n</List>\r\r\n\r\n")))
      << bytes;
  // A missing parent folder makes the write fail; it is not created.
  EXPECT_FALSE(writeListFile(folder / "missing/list.xml", doc, &error));
}

// A value holding line breaks (a file name may) comes back as it was, though
// the file image writes every LF as CR LF.
TEST(XmlListFile, LineBreaksInAValueComeBackAsTheyWere) {
  testsupport::TempFolder folder;
  // The value mixes CR LF, a lone LF and a lone CR.
  const std::string value = "a\r\nb\nc\rd\r\n";
  MarkupDoc doc;
  startListFile(doc, "List", 1);
  doc.AddChildElem("Item", value);
  doc.IntoElem();
  doc.SetAttrib("Name", value);
  doc.OutOfElem();
  std::string error;
  ASSERT_TRUE(writeListFile(folder / "list.xml", doc, &error)) << error;
  const ListFileRead read = readListFile(folder / "list.xml");
  ASSERT_EQ(read.state, ListFileRead::State::Read);
  // Each CR and LF inside a value is written as &#13; or &#10;, so the file image's CR LF
  // rewriting cannot change it.
  EXPECT_NE(read.text.find("<Item Name=\"a&#13;&#10;b&#10;c&#13;d&#13;&#10;\">a&#13;&#10;b"), std::string::npos)
      << read.text;
  MarkupDoc again;
  ASSERT_TRUE(parseListFile(again, read.text, "List", &error)) << error;
  again.IntoElem();
  ASSERT_TRUE(again.FindElem("Item"));
  EXPECT_EQ(again.GetData(), value);
  EXPECT_EQ(again.GetAttrib("Name"), value);
}
