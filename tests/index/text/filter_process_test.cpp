#include "index/text/filter_process.h"

#include <chrono>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "index/text/text_file.h"
#include "tests/index/text_test_files.h"

namespace {

TextExtractionOptions hostOptions() { return testExtractionOptions(); }

std::string routeText(const std::string& path, const TextExtractionOptions& options, size_t length = 4096) {
  auto reader = runFilterProcess(path, options);
  if (!reader) return "<none>";
  return joinPieces(readPieces(*reader, length));
}

}  // namespace

TEST(FilterProcess, TheChildHandsBackTheText) {
  TestFolder folder;
  EXPECT_EQ(routeText(folder.write("notes.txt", "first\nsecond\n"), hostOptions()), "first\nsecond\n");
  EXPECT_EQ(routeText(folder.write("page.html", "<p>in <b>bold</b></p>"), hostOptions()), "in bold ");
  // No handler for the file (binary data): the child finds no text, and the
  // text is empty.
  EXPECT_EQ(routeText(folder.write("x.zzqq", std::string("\x7f" "ELF\x02\x01\x01\0\0data", 12)), hostOptions()), "");
  EXPECT_EQ(routeText(folder.path() + "/missing.txt", hostOptions()), "<none>");
}

// The child gets the file as its standard input and the extension of its
// filter: the file's name and folder are in none of its arguments, which
// every user can read in the process list.
TEST(FilterProcess, TheChildNeverSeesTheFilesName) {
  TestFolder folder;
  TextExtractionOptions options = hostOptions();
  options.filterProgram = folder.write("showing-filter", "#!/bin/sh\necho \"$*\"\ncat\n", true);
  EXPECT_EQ(routeText(folder.write("hiv-test-result.txt", "private words\n"), options),
            "-ifilter - - txt\nprivate words\n");
  EXPECT_EQ(routeText(folder.write("divorce-letter.HTML", "<p>x</p>"), options), "-ifilter - - htm\n<p>x</p>");
  // The real child reads each kind through its filter all the same.
  EXPECT_EQ(routeText(folder.write("salaries.htm", "<p>in <b>bold</b></p>"), hostOptions()), "in bold ");
  EXPECT_EQ(routeText(folder.write("README", "plain words\n"), hostOptions()), "plain words\n");
}

TEST(FilterProcess, PiecesNeverCutAWord) {
  TestFolder folder;
  std::string text;
  for (int i = 0; i < 400; ++i) text += "DOCUMENT ";
  auto reader = runFilterProcess(folder.write("words.txt", text), hostOptions());
  ASSERT_NE(reader, nullptr);
  std::vector<std::string> pieces = readPieces(*reader, 100);
  EXPECT_EQ(joinPieces(pieces), text);
  for (const std::string& piece : pieces) EXPECT_EQ(piece.substr(piece.size() - 9), "DOCUMENT ");
}

TEST(FilterProcess, TwoReadersAtOnceEachGetTheirOwnText) {
  TestFolder folder;
  std::string a = folder.write("a.txt", std::string(50000, 'a') + "\n");
  std::string b = folder.write("b.txt", std::string(70000, 'b') + "\n");
  auto first = std::async(std::launch::async, [&] { return routeText(a, hostOptions(), 1000); });
  auto second = std::async(std::launch::async, [&] { return routeText(b, hostOptions(), 1000); });
  EXPECT_EQ(first.get(), std::string(50000, 'a') + "\n");
  EXPECT_EQ(second.get(), std::string(70000, 'b') + "\n");
}

TEST(FilterProcess, AChildThatHangsIsKilled) {
  TestFolder folder;
  TextExtractionOptions options;
  options.filterProgram = folder.write("hanging-filter", "#!/bin/sh\nexec sleep 60\n", true);
  options.childTimeLimit = std::chrono::milliseconds(300);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(routeText(folder.write("a.txt", "text"), options), "<none>");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(FilterProcess, TheFrontFallsBackToTheChild) {
  // The converter found by the front fails; the child, with the system's
  // tools, reads the file.
  TestFolder folder;
  TestFolder tools;
  tools.write("catdoc", "#!/bin/sh\nexit 1\n", true);
  TextExtractionOptions options = hostOptions();
  options.toolSearchPath = tools.path();
  auto text = fileOpen(folder.write("memo.doc", "Budget approved\n"), options);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(fileIsIFilter(*text));
  EXPECT_DOUBLE_EQ(fileEstimate(1000, *text), 100);  // a tenth of the size through the child
  EXPECT_EQ(joinPieces(readPieces(*text, 100)), "Budget approved\n");
  fileClose(std::move(text));
}

TEST(FilterProcess, ChildEntryWritesAnOutputFile) {
  TestFolder folder;
  std::string out = folder.path() + "/out.txt";
  EXPECT_EQ(runFilterChild({folder.write("in.txt", "hello\n"), out}), 0);
  std::ifstream written(out);
  std::string line;
  std::getline(written, line);
  EXPECT_EQ(line, "hello");
  EXPECT_EQ(runFilterChild({folder.write("in2.txt", "x")}), 1);  // too few arguments: nothing happens
}
