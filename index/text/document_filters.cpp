#include "index/text/document_filters.h"

#include <map>
#include <mutex>

#include "index/text/converter.h"
#include "index/text/html_text_reader.h"
#include "index/text/mp3_tags.h"
#include "index/text/plain_text_reader.h"
#include "index/text/rtf_reader.h"
#include "platform/child_process.h"
#include "platform/content_types.h"
#include "wlib/path_text.h"

namespace {

struct FilterRow {
  const char* extension;
  DocumentFilter filter;
};

const FilterRow kFilterRows[] = {
    {"htm", DocumentFilter::Html},       {"html", DocumentFilter::Html},      {"rtf", DocumentFilter::Rtf},
    {"doc", DocumentFilter::Doc},        {"xls", DocumentFilter::Xls},        {"ppt", DocumentFilter::Ppt},
    {"pdf", DocumentFilter::Pdf},        {"mp3", DocumentFilter::Mp3},        {"txt", DocumentFilter::PlainText},
    {"c", DocumentFilter::PlainText},    {"cpp", DocumentFilter::PlainText},  {"h", DocumentFilter::PlainText},
    {"hpp", DocumentFilter::PlainText},  {"url", DocumentFilter::PlainText},
};

// Whether the desktop knows an extension as plain text; asked once per
// extension.
bool isPlainTextType(const std::string& extension) {
  static std::mutex mutex;
  static std::map<std::string, bool> known;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = known.find(extension);
  if (it != known.end()) return it->second;
  std::string type = platform::contentTypeForFileName("file." + extension);
  bool plain = platform::contentTypeIsA(type, "text/plain");
  known.emplace(extension, plain);
  return plain;
}

ConverterKind converterKind(DocumentFilter filter) {
  switch (filter) {
    case DocumentFilter::Doc: return ConverterKind::Doc;
    case DocumentFilter::Xls: return ConverterKind::Xls;
    case DocumentFilter::Ppt: return ConverterKind::Ppt;
    default: return ConverterKind::Pdf;
  }
}

}  // namespace

std::string lowerCaseExtension(const std::string& extension) {
  std::string lower = extension;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

DocumentFilter documentFilterFor(const std::string& extension) {
  std::string lower = lowerCaseExtension(extension);
  if (lower.empty()) return DocumentFilter::None;
  for (const FilterRow& row : kFilterRows)
    if (lower == row.extension) return row.filter;
  return isPlainTextType(lower) ? DocumentFilter::PlainText : DocumentFilter::None;
}

std::vector<std::string> ownFilterExtensions() {
  std::vector<std::string> names;
  for (const FilterRow& row : kFilterRows) names.emplace_back(row.extension);
  return names;
}

bool hasRegisteredFilter(const std::string& extension, const TextExtractionOptions& options) {
  DocumentFilter filter = documentFilterFor(extension);
  switch (filter) {
    case DocumentFilter::None:
      return false;
    case DocumentFilter::Doc:
    case DocumentFilter::Xls:
    case DocumentFilter::Ppt:
    case DocumentFilter::Pdf:
      return !platform::findProgramOnPath(converterTool(converterKind(filter)), options.toolSearchPath).empty();
    default:
      return true;
  }
}

std::unique_ptr<TextReader> ifilterOpen(const std::string& path, const TextExtractionOptions& options,
                                        bool* gaveUp) {
  if (gaveUp) *gaveUp = false;
  DocumentFilter filter = documentFilterFor(std::string(extensionOf(path)));
  switch (filter) {
    case DocumentFilter::None:
      return nullptr;
    case DocumentFilter::PlainText:
      return txtOpen(path);
    case DocumentFilter::Html:
      return htmlOpen(path);
    case DocumentFilter::Rtf:
      return rtfOpen(path);
    case DocumentFilter::Mp3:
      return mp3Open(path);
    case DocumentFilter::Doc:
    case DocumentFilter::Xls:
    case DocumentFilter::Ppt:
    case DocumentFilter::Pdf: {
      ConverterOutcome outcome = runConverter(converterKind(filter), path, options);
      if (gaveUp) *gaveUp = outcome.timedOut;
      return std::move(outcome.text);
    }
  }
  return nullptr;
}

double ifilterEstimate(double size) { return size * 0.25; }
