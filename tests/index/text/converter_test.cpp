/*
 * Tests text extraction through external converter programs. fileOpen picks a filter by the file's
 * extension, including upper-case ones such as .DOC and .PPT, runs the tool and hands back the
 * text as pieces that are read and joined. runConverter runs one kind of tool directly and reports
 * the text, or null, and whether it timed out. Several tests put shell scripts in a folder set as
 * the tool search path. These scripts check that a tool is killed at its time limit, that a
 * crashing tool is handled, that names looking like shell syntax or options stay names, and that a
 * file's name reaches no tool's arguments.
 */
#include "index/text/converter.h"

#include <chrono>

#include <gtest/gtest.h>

#include "index/text/document_filters.h"
#include "index/text/text_file.h"
#include "tests/index/text_test_files.h"

namespace {

// A one-page PDF whose page shows `words`, with a correct cross-reference
// table.
std::string tinyPdf(const std::string& words) {
  // The words go into a PDF string literal unescaped, so they must not hold unbalanced parentheses
  // or backslashes.
  std::string stream = "BT /F1 24 Tf 72 700 Td (" + words + ") Tj ET";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Each object's byte offset is recorded before it is appended, so its cross-reference entry
    // points at its "N 0 obj" line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  // The table covers object 0, the free entry with generation 65535, and then each object. Every
  // entry is 20 bytes long as PDF requires: ten digits, a space, five digits, a space, the type
  // letter, a space and a newline.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string textOf(const std::string& path, const TextExtractionOptions& options = testExtractionOptions()) {
  auto text = fileOpen(path, options);
  if (!text) return "<none>";
  std::string all = joinPieces(readPieces(*text, 4096));
  fileClose(std::move(text));
  return all;
}

}  // namespace

TEST(Converter, PdfAndDocGiveTheirText) {
  TestFolder folder;
  EXPECT_NE(textOf(folder.write("tiny.pdf", tinyPdf("Quarterly figures"))).find("Quarterly figures"),
            std::string::npos);
  // catdoc reads a file without a Word structure as plain text.
  EXPECT_EQ(textOf(folder.write("Memo.DOC", "Meeting moved to Friday\n")), "Meeting moved to Friday\n");
}

TEST(Converter, ExcelAndPowerPointGiveTheirText) {
  TestFolder folder;
  EXPECT_EQ(textOf(folder.write("budget.xls", tinyXls({"Revenue", "Forecast"}))), "\"Revenue\",\"Forecast\"\n\f");  // a form feed ends each sheet
  std::string ppt = textOf(folder.write("talk.PPT", tinyPpt("Slide title", u"R\u00e9sum\u00e9 \u20ac")));
  EXPECT_NE(ppt.find("Slide title"), std::string::npos) << ppt;
  // The UTF-16 slide text must come back as UTF-8, with é as C3 A9 and € as E2 82 AC.
  EXPECT_NE(ppt.find("R\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC"), std::string::npos) << ppt;
}

TEST(Converter, ShellCharactersInANameAreOnlyAName) {
  TestFolder folder;
  folder.write("x.doc", "must stay\n");
  // x.doc must still hold its text at the end, so a name run as a shell command would show.
  // "-w.doc" checks that a leading dash is not taken as an option.
  std::string odd = folder.write("a \"b\"; rm -rf x.doc", "odd name\n");
  std::string dashed = folder.write("-w.doc", "dashed name\n");

  std::string docName = folder.write("a \"b\"; rm -rf x.doc", "odd name\n");
  ConverterOutcome outcome = runConverter(ConverterKind::Doc, docName, testExtractionOptions());
  ASSERT_NE(outcome.text, nullptr);
  EXPECT_EQ(joinPieces(readPieces(*outcome.text, 100)), "odd name\n");
  EXPECT_EQ(textOf(folder.write("a \"b\"; rm -rf x.doc", "odd name\n")), "odd name\n");
  EXPECT_EQ(textOf(dashed), "dashed name\n");
  EXPECT_EQ(textOf(folder.path() + "/x.doc"), "must stay\n");
}

TEST(Converter, AHangingConverterIsKilledAndTheNextFileIsRead) {
  TestFolder folder;
  TestFolder tools;
  // The scripted pdftotext sleeps far past the 500 ms limit, xls2csv kills itself with SIGSEGV,
  // and catdoc prints "converted " followed by the contents of its last argument.
  tools.write("pdftotext", "#!/bin/sh\nexec sleep 60\n", true);
  tools.write("xls2csv", "#!/bin/sh\nkill -SEGV $$\n", true);
  tools.write("catdoc", "#!/bin/sh\nfor f; do :; done\necho \"converted $(cat \"$f\")\"\n", true);
  TextExtractionOptions options = testExtractionOptions();
  options.toolSearchPath = tools.path();
  options.childTimeLimit = std::chrono::milliseconds(500);

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(textOf(folder.write("hang.pdf", "%PDF-1.4\n"), options), "<none>");
  // The call must come back long before the 60-second sleep ends, which bounds how long the kill
  // takes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ConverterOutcome crashed = runConverter(ConverterKind::Xls, folder.write("crash.xls", "x"), options);
  EXPECT_EQ(crashed.text, nullptr);
  // A crash gives no text, but it is not a timeout.
  EXPECT_FALSE(crashed.timedOut);
  // After the kill and the crash, the next file is still converted normally.
  EXPECT_EQ(textOf(folder.write("next.doc", "next file"), options), "converted next file\n");
}

// The converters get the file as their standard input: its name, which
// every user can read in the process list, is in none of their arguments.
TEST(Converter, ToolsNeverSeeTheFilesName) {
  TestFolder folder;
  TestFolder tools;
  for (const char* tool : {"catdoc", "xls2csv", "catppt", "pdftotext"})
    tools.write(tool, "#!/bin/sh\nfor f; do :; done\necho \"$*\"\nfor f; do case $f in /*) cat \"$f\";; esac; done\n", true);
  TextExtractionOptions options = testExtractionOptions();
  options.toolSearchPath = tools.path();
  for (const char* name : {"hiv-test-result.pdf", "divorce letter.doc", "salaries.xls", "-layoffs.ppt"}) {
    SCOPED_TRACE(name);
    const std::string text = textOf(folder.write(name, "the private words\n"), options);
    EXPECT_NE(text.find("the private words"), std::string::npos) << text;
    // The name up to its first dot, for example "divorce letter" from "divorce letter.doc".
    const std::string stem = std::string(name).substr(0, std::string(name).find('.'));
    EXPECT_EQ(text.find(stem), std::string::npos) << text;
    EXPECT_EQ(text.find(folder.path()), std::string::npos) << text;
  }
}

TEST(Converter, AMissingToolGivesNoText) {
  TestFolder folder;
  TestFolder noTools;
  TextExtractionOptions options = testExtractionOptions();
  options.toolSearchPath = noTools.path();
  std::string file = folder.write("report.pdf", tinyPdf("words"));
  // The search path is an empty folder, so no pdf filter is registered. fileOpen and runConverter
  // then both give no text.
  EXPECT_FALSE(hasRegisteredFilter("pdf", options));
  EXPECT_EQ(textOf(file, options), "<none>");
  EXPECT_EQ(runConverter(ConverterKind::Pdf, file, options).text, nullptr);
}
