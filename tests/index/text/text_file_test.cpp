/*
 * Tests the front end that opens a file by its extension and hands its text out in pieces. It also
 * tests the HTML and RTF readers, both directly and through that front end. Each file test follows
 * the same order: fileOpen, then readPieces until the text is drained, then fileClose.
 * takeTextByteCount reports the bytes handed out by earlier reads. Covered are extension parsing,
 * size estimates, the filter gate, content sniffing for unknown names, the bounds of pieces, UTF-8
 * output, access times, and fifos, which must not block.
 */
#include "index/text/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "index/text/document_filters.h"
#include "index/text/html_references.h"
#include "index/text/html_text_reader.h"
#include "index/text/rtf_reader.h"
#include "index/text/utf8_text.h"
#include "tests/index/text_test_files.h"

TEST(TextFile, ExtensionOfTheFileName) {
  struct Case {
    const char* path;
    const char* extension;
  } cases[] = {
      {"/d/report.DOC", "DOC"},        {"/d/report.doc", "doc"},       {"/d/archive.backup2010", ""},
      {"/d/archive.backup201", "backup201"}, {"/d/README", ""},        {"/d/my.docs/readme", ""},
      {"/d/a.tar.gz", "gz"},
  };
  // The cases show that only the last dot counts. A dot in a folder name gives no extension. A
  // ten-character suffix such as "backup2010" is refused, while the nine-character "backup201" is
  // kept.
  for (const Case& c : cases) EXPECT_EQ(textFileExtension(c.path), c.extension) << c.path;
  // Handler lookup ignores case: both spellings return the same handler object. An empty extension
  // gets the fallback handler named "*".
  EXPECT_EQ(&textHandlerFor("DOC"), &textHandlerFor("doc"));
  EXPECT_STREQ(textHandlerFor("").name, "*");
}

TEST(TextFile, EstimatesByHandler) {
  struct Case {
    const char* extension;
    double size, estimate;
  } cases[] = {{"PDF", 100000, 25000}, {"mp3", 8000000, 5000}, {"log", 1000, 250}, {"txt", 1000, 1000}, {"cpp", 7, 7}};
  // Worked numbers from the cases: PDF 100000 gives 25000, a quarter. A log of 1000 gives 250. An
  // mp3 of 8000000 gives 5000. txt and cpp keep their size.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(estimateTextSize(c.extension, c.size), c.estimate) << c.extension;
}

TEST(TextFile, GateTakesOnlyExtensionsWithAFilter) {
  TextExtractionOptions options;
  for (const char* yes : {"txt", "TXT", "c", "hpp", "url", "log", "html", "rtf", "mp3"})
    EXPECT_TRUE(hasRegisteredFilter(yes, options)) << yes;
  for (const char* no : {"", "png", "zzqq", "backup2010"}) EXPECT_FALSE(hasRegisteredFilter(no, options)) << no;
}

// A name without an extension, or with one the desktop does not know, is
// text when its content is; a known extension decides alone.
TEST(TextFile, FilesWithoutAnExtensionAreReadWhenTheirContentIsText) {
  TestFolder folder;
  static const char kProgram[] = "\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0words\0";
  struct Case {
    const char* name;
    std::string content;
    bool text;
  } cases[] = {
      {"README", "some text\n", true},
      {"copyright", "Files: *\nCopyright: 2020 someone\n", true},
      {"Makefile", "all:\n\tcc -o x x.c\n", true},
      {"notes", "caf\xE9 cr\xE8me\n", true},  // Windows-1252 text
      {"README.Debian", "debian notes\n", true},  // extensions the desktop does not know
      {"TODO.Debian", "debian plans\n", true},
      {"gpgconf.conf", "# options\nverbose\n", true},
      {"program", std::string(kProgram, sizeof kProgram - 1), false},
      {"program.zzqq", std::string(kProgram, sizeof kProgram - 1), false},
      {"empty", "", false},
      {"picture.png", "some text\n", false},  // a known extension that is no text
  };
  // Each result is compared with toValidUtf8 of the content, so the Windows-1252 "notes" case must
  // come back as UTF-8. A null from fileOpen means the file was refused. The known png extension
  // is refused even though its content is text.
  for (const Case& c : cases) {
    auto text = fileOpen(folder.write(c.name, c.content));
    EXPECT_EQ(text != nullptr, c.text) << c.name;
    if (!text) continue;
    EXPECT_EQ(joinPieces(readPieces(*text, 100)), toValidUtf8(c.content)) << c.name;
    fileClose(std::move(text));
  }
}

TEST(TextFile, ThreeLinesGiveThreePieces) {
  TestFolder folder;
  std::string file = folder.write("three.txt", "one line\nsecond line\nlast line\n");
  auto text = fileOpen(file);
  ASSERT_NE(text, nullptr);
  EXPECT_FALSE(fileIsIFilter(*text));
  // With room for 100 bytes, each line comes as its own piece ending in its newline. Plain text is
  // not read through the filter route, so fileIsIFilter is false.
  EXPECT_EQ(readPieces(*text, 100), (std::vector<std::string>{"one line\n", "second line\n", "last line\n"}));
  fileClose(std::move(text));
}

TEST(TextFile, LongLineComesInPiecesOfLengthMinusTwo) {
  TestFolder folder;
  std::string file = folder.write("long.c", "abcdefghij\nxy");
  auto text = fileOpen(file);
  ASSERT_NE(text, nullptr);
  // Pieces hold at most length minus two bytes. With 6, "abcdefghij\n" comes as 4, 4 and 3 bytes,
  // and the final line without a newline comes as it is.
  EXPECT_EQ(readPieces(*text, 6), (std::vector<std::string>{"abcd", "efgh", "ij\n", "xy"}));
  fileClose(std::move(text));
}

TEST(TextFile, PlainTextComesBackAsUtf8) {
  TestFolder folder;
  std::string file = folder.write("mixed.txt", "Cr\xE8me br\xC3\xBBl\xC3\xA9" "e\n");
  auto text = fileOpen(file);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(joinPieces(readPieces(*text, 100)), "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e\n");
  // A buffer too small for the whole word never splits a character.
  fileClose(std::move(text));
  text = fileOpen(file);
  // The file is reopened because the first reader was drained. With 4 bytes, toValidUtf8 must
  // leave every piece unchanged, so no multibyte character is split.
  for (const std::string& piece : readPieces(*text, 4)) EXPECT_EQ(toValidUtf8(piece), piece);
  fileClose(std::move(text));
}

TEST(TextFile, CountsTheTextBytesHandedOut) {
  TestFolder folder;
  std::string file = folder.write("count.txt", std::string(59, 'x') + "\n" + std::string(59, 'y') + "\n");
  auto text = fileOpen(file);
  ASSERT_NE(text, nullptr);
  readPieces(*text, 1000);
  fileClose(std::move(text));
  // The count is 59 + 1 + 59 + 1 = 120 bytes. Taking the count resets it, so a second call returns
  // 0.
  EXPECT_DOUBLE_EQ(takeTextByteCount(), 120);
  EXPECT_DOUBLE_EQ(takeTextByteCount(), 0);
}

TEST(TextFile, KeepsTheLastAccessTime) {
  TestFolder folder;
  std::string file = folder.write("atime.txt", "text\n");
  // UTIME_OMIT in the second entry leaves the modification time as it is; only the access time is
  // set back.
  struct timespec old[2] = {{1000000000, 0}, {0, UTIME_OMIT}};  // 2001, older than relatime's day
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
  // Both the plain reader and the .doc converter route must leave the old access time in place
  // after reading and closing.
  for (const char* route : {"plain", "converter"}) {
    std::string path = file;
    if (std::string(route) == "converter") {
      path = folder.write("atime.doc", "converted words\n");
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    }
    auto text = fileOpen(path);
    ASSERT_NE(text, nullptr) << route;
    readPieces(*text, 100);
    fileClose(std::move(text));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000) << route;
  }
}

TEST(TextFile, AFifoGivesNoTextWithoutBlocking) {
  TestFolder folder;
  // Also where the type would be guessed from the first bytes.
  for (const char* name : {"pipe.txt", "pipe", "pipe.zzqq"}) {
    std::string fifo = folder.path() + "/" + name;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // fileOpen runs on its own thread. An open that blocks on a fifo with no writer then fails the
    // ten-second wait instead of hanging the test.
    auto opening = std::async(std::launch::async, [&] { return fileOpen(fifo) == nullptr; });
    ASSERT_EQ(opening.wait_for(std::chrono::seconds(10)), std::future_status::ready) << name;
    EXPECT_TRUE(opening.get()) << name;
  }
  // A missing path and a folder are refused as well.
  EXPECT_EQ(fileOpen(folder.path() + "/missing.txt"), nullptr);
  EXPECT_EQ(fileOpen(folder.path()), nullptr);
}

// The text as a browser lays it out in words: inline tags join the text
// around them, every other tag and a line break end a word.
TEST(HtmlText, TextBetweenTags) {
  TestFolder folder;
  struct Case {
    std::string html;
    size_t length;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a<b>c</B>d", 100, {"acd"}},
      {"GNOME</h1><h2>Module</h2><p>words here</p><p>plain", 100, {"GNOME Module words here plain"}},
      {"one <span\nclass=\"x\">two</span>", 100, {"one two"}},
      {"first\nsecond\n<p>third", 100, {"first second third"}},
      {"line<br>break<BR/>end <img src=a.png>x<td>y</td>", 100, {"line break end x y "}},
      {"x < y <!-- a > b --> z<!---->w", 100, {"x < y  zw"}},
      {"<!DOCTYPE html><?xml version=\"1.0\"?>text", 100, {"text"}},
      {"alpha beta<p>gamma", 8, {"alpha ", "beta ", "gamma"}},  // pieces end between words
      {"abcdefghijkl<p>", 6, {"abcde", "fghij", "kl "}},          // a word longer than the piece
  };
  // Each case rewrites page.html. With 8, pieces end between words: "alpha " is 6 bytes. With 6, a
  // longer word is cut into 5-byte pieces.
  for (const Case& c : cases) {
    auto reader = htmlOpen(folder.write("page.html", c.html));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(readPieces(*reader, c.length), c.pieces) << c.html;
  }
}

TEST(HtmlText, CharacterReferences) {
  struct Case {
    const char* raw;
    const char* text;
  } cases[] = {
      {"prix&nbsp;fixe", "prix\u00a0fixe"},
      {"&euro;5 &mdash; &hellip;", "\u20ac" "5 \u2014 \u2026"},
      {"&#233;t&#xE9; &#XE9", "\u00e9t\u00e9 \u00e9"},
      {"&Auml;&auml;&yuml;&szlig;", "\u00c4\u00e4\u00ff\u00df"},
      {"&apos;&quot;&amp;lt;", "'\"&lt;"},
      {"&alpha;&Omega;&diams;&rArr;", "\u03b1\u03a9\u2666\u21d2"},
      {"&copy 2004 &amp more", "\u00a9 2004 & more"},  // Latin-1 and markup names need no ';'
      {"&euro 5", "&euro 5"},                            // the others do
      {"&#150;&#128;", "\u2013\u20ac"},                 // read as Windows-1252
      {"&#0;&#xD800;&#99999999999;", "\ufffd\ufffd\ufffd"},
      {"AT&T &; &#; &#x; &bogus; & x", "AT&T &; &#; &#x; &bogus; & x"},
  };
  for (const Case& c : cases) {
    std::string text;
    // appendHtmlText appends the decoded text to the string it is given. An unknown, empty or
    // unterminated reference is kept literally, as the last case shows. Invalid code points, such
    // as 0, a surrogate or an overflowing number, become U+FFFD.
    appendHtmlText(c.raw, text);
    EXPECT_EQ(text, c.text) << c.raw;
  }
}

// A line longer than the reader's line comes in parts; a tag name, a
// reference or the end of a comment cut by a part's end still reads right.
TEST(HtmlText, LongLinesSplitNoMarkup) {
  TestFolder folder;
  const size_t part = 9999;
  struct Case {
    std::string cut;  // placed so that the part ends after its first two bytes
    std::string text;
  } cases[] = {
      {"<span>in</span>line", "inline"},
      {"&amp; more", "& more"},
      {"--> after", " after"},
  };
  for (const Case& c : cases) {
    std::string head = " ";
    if (c.cut.rfind("-->", 0) == 0) head = " <!-- comment ";
    // The padding puts the part's end two bytes into the cut text. With head " ", 9996 x's plus 1
    // space plus 2 bytes make 9999. A comment head shows as a single space, so shown is " " in
    // that case.
    const std::string padding(part - 2 - head.size(), 'x');
    auto reader = htmlOpen(folder.write("long.html", padding + head + c.cut + "\n"));
    ASSERT_NE(reader, nullptr);
    const std::string shown = head.size() > 1 ? " " : head;
    EXPECT_EQ(joinPieces(readPieces(*reader, 20000)), padding + shown + c.text + " ") << c.cut;
  }
}

TEST(HtmlText, ThroughTheFront) {
  TestFolder folder;
  auto text = fileOpen(folder.write("Page.HTM", "<html><body><h1>Title</h1>\n<p>Body text</p></body></html>\n"));
  ASSERT_NE(text, nullptr);
  // HTML read through the front end reports the filter route. The upper-case "HTM" still picks the
  // HTML handler.
  EXPECT_TRUE(fileIsIFilter(*text));
  EXPECT_EQ(joinPieces(readPieces(*text, 200)), "Title Body text ");
  fileClose(std::move(text));
}

TEST(RtfText, Parse) {
  struct Case {
    std::string rtf;
    RtfResult result;
    std::string text;
  } cases[] = {
      {"{\\rtf1 Hello\\par World}", kRtfOk, "Hello\nWorld"},
      {"{\\rtf1 caf\\'e9}", kRtfOk, "caf\xC3\xA9"},
      {"{\\rtf1{\\fonttbl{\\f0 Times;}}{\\*\\unknown hidden}{\\*\\title kept out} shown}", kRtfOk, " shown"},
      {"{\\rtf1 a\\bin5 xxxxxb}", kRtfOk, "ab"},
      {"{\\rtf1 \\b bold\\b0  \\{x\\}\\\\ \\tab q}", kRtfOk, "bold {x}\\ \tq"},
      {"{\\rtf1 a}}", kRtfStackUnderflow, "a"},
      {"{\\rtf1 unclosed", kRtfUnmatchedBrace, "unclosed"},
      {"{\\rtf1 a\\", kRtfEndOfFile, "a"},
      {"{\\rtf1 \\'zz}", kRtfInvalidHex, ""},
      {std::string(20000, '{'), kRtfStackOverflow, ""},
  };
  for (const Case& c : cases) {
    std::string text;
    // rtfParse returns a status but keeps the text it read before the error. So "a}}" yields "a"
    // with an underflow, and 20000 opening braces overflow with no text.
    EXPECT_EQ(rtfParse(c.rtf, text), c.result) << c.rtf.substr(0, 40);
    EXPECT_EQ(text, c.text) << c.rtf.substr(0, 40);
  }
}

TEST(RtfText, ThroughTheFront) {
  TestFolder folder;
  auto text = fileOpen(folder.write("letter.rtf", "{\\rtf1\\ansi{\\fonttbl\\f0 Arial;}\\f0 Dear Sir,\\par "
                                                   "Regards\\par}"));
  ASSERT_NE(text, nullptr);
  // Through the front end, each \par ends a piece with a newline, and the font table's text is
  // dropped.
  EXPECT_EQ(readPieces(*text, 100), (std::vector<std::string>{"Dear Sir,\n", "Regards\n"}));
  fileClose(std::move(text));
}
