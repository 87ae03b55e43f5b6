// The converter handlers: Word, Excel, PowerPoint and PDF files turned into
// text by the converter tools of Debian's catdoc and poppler-utils packages.
// Each converter runs as a child with an argument vector, gets the file as
// its standard input (the file's name is in none of its arguments, so no
// other user sees it in the process list), writes UTF-8 to a pipe, and is
// killed when it overruns the time limit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "index/text/text_extraction_options.h"
#include "index/text/text_reader.h"

enum class ConverterKind { Doc, Xls, Ppt, Pdf };

// The tool that converts files of this kind ("catdoc", "pdftotext", ...).
const char* converterTool(ConverterKind kind);

// The argument vector that runs the tool at `toolPath` on the file of its
// standard input, writing the text to standard output.
std::vector<std::string> converterArguments(ConverterKind kind, const std::string& toolPath);

struct ConverterOutcome {
  std::unique_ptr<TextReader> text;  // none when the tool gave no text
  bool timedOut = false;             // the tool was killed on its time limit
};

// `runConverter`: runs the converter of `kind` on `path`; the text comes
// back by lines. A missing tool, a tool that fails or one that is killed
// gives no text.
ConverterOutcome runConverter(ConverterKind kind, const std::string& path, const TextExtractionOptions& options);

// `docOpen`, `xlsOpen`, `pptOpen`, `pdfOpen`.
std::unique_ptr<TextReader> docOpen(const std::string& path, const TextExtractionOptions& options);
std::unique_ptr<TextReader> xlsOpen(const std::string& path, const TextExtractionOptions& options);
std::unique_ptr<TextReader> pptOpen(const std::string& path, const TextExtractionOptions& options);
std::unique_ptr<TextReader> pdfOpen(const std::string& path, const TextExtractionOptions& options);
