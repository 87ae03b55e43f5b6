#include "index/text/converter.h"

#include <unistd.h>

#include "index/text/utf8_text.h"
#include "platform/child_process.h"
#include "platform/regular_file.h"

const char* converterTool(ConverterKind kind) {
  switch (kind) {
    case ConverterKind::Doc: return "catdoc";
    case ConverterKind::Xls: return "xls2csv";
    case ConverterKind::Ppt: return "catppt";
    case ConverterKind::Pdf: return "pdftotext";
  }
  return "";
}

std::vector<std::string> converterArguments(ConverterKind kind, const std::string& toolPath) {
  // The file is the tool's standard input; the tool opens it again by this
  // name, so it can seek in it as in any file.
  const std::string file = "/dev/stdin";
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
  std::string tool = platform::findProgramOnPath(converterTool(kind), options.toolSearchPath);
  if (tool.empty()) return outcome;
  // Opened here, so that the tools need no name: a file's name on a command
  // line shows in every user's process list. The file must be readable by
  // us; the tools themselves say little when not.
  const int fd = platform::openRegularFile(path);
  if (fd < 0) return outcome;
  platform::ChildRunOptions run;
  run.timeLimit = options.childTimeLimit;
  run.ownProcessGroup = options.childrenInOwnGroup;
  run.standardInput = fd;
  platform::ChildRunResult result = platform::runChildProcess(converterArguments(kind, tool), run);
  ::close(fd);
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
