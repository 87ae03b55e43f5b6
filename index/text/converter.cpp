#include "index/text/converter.h"

#include <unistd.h>

#include "index/text/utf8_text.h"
#include "platform/child_process.h"

const char* converterTool(ConverterKind kind) {
  switch (kind) {
    case ConverterKind::Doc: return "catdoc";
    case ConverterKind::Xls: return "xls2csv";
    case ConverterKind::Ppt: return "catppt";
    case ConverterKind::Pdf: return "pdftotext";
  }
  return "";
}

std::vector<std::string> converterArguments(ConverterKind kind, const std::string& toolPath,
                                            const std::string& path) {
  std::string file = platform::pathArgument(path);
  switch (kind) {
    case ConverterKind::Doc: return {toolPath, "-d", "utf-8", "-w", file};
    case ConverterKind::Xls: return {toolPath, "-d", "utf-8", file};
    case ConverterKind::Ppt: return {toolPath, "-d", "utf-8", file};
    case ConverterKind::Pdf: return {toolPath, "-q", "-enc", "UTF-8", file, "-"};
  }
  return {};
}

ConverterOutcome runConverter(ConverterKind kind, const std::string& path, const TextExtractionOptions& options) {
  ConverterOutcome outcome;
  // The file must be readable by us; the tools themselves say little when not.
  if (::access(path.c_str(), R_OK) != 0) return outcome;
  std::string tool = platform::findProgramOnPath(converterTool(kind), options.toolSearchPath);
  if (tool.empty()) return outcome;
  platform::ChildRunOptions run;
  run.timeLimit = options.childTimeLimit;
  run.ownProcessGroup = options.childrenInOwnGroup;
  platform::ChildRunResult result = platform::runChildProcess(converterArguments(kind, tool, path), run);
  if (result.outcome == platform::ChildRunResult::Outcome::TimedOut) {
    outcome.timedOut = true;
    return outcome;
  }
  if (!result.succeeded()) return outcome;
  outcome.text = std::make_unique<ChunkTextReader>(ChunkTextReader::byLines(toValidUtf8(result.output)));
  return outcome;
}

std::unique_ptr<TextReader> docOpen(const std::string& path, const TextExtractionOptions& options) {
  return runConverter(ConverterKind::Doc, path, options).text;
}
std::unique_ptr<TextReader> xlsOpen(const std::string& path, const TextExtractionOptions& options) {
  return runConverter(ConverterKind::Xls, path, options).text;
}
std::unique_ptr<TextReader> pptOpen(const std::string& path, const TextExtractionOptions& options) {
  return runConverter(ConverterKind::Ppt, path, options).text;
}
std::unique_ptr<TextReader> pdfOpen(const std::string& path, const TextExtractionOptions& options) {
  return runConverter(ConverterKind::Pdf, path, options).text;
}
