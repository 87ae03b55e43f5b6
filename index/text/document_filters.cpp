#include "index/text/document_filters.h"

#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string_view>

#include "index/text/converter.h"
#include "index/text/html_text_reader.h"
#include "index/text/mp3_tags.h"
#include "index/text/plain_text_reader.h"
#include "index/text/rtf_reader.h"
#include "platform/child_process.h"
#include "platform/content_types.h"
#include "platform/regular_file.h"
#include "wlib/path_text.h"

namespace {

// The program's own text types, whatever the desktop makes of them: the
// gate takes them by this table, and the text handlers read them by the
// filter it gives (index/text/text_file.cpp). A new type is one row.
struct OwnTextType {
  const char* extension;
  DocumentFilter filter;
};

const OwnTextType kOwnTextTypes[] = {
    {"htm", DocumentFilter::Html},       {"html", DocumentFilter::Html},      {"rtf", DocumentFilter::Rtf},
    {"doc", DocumentFilter::Doc},        {"xls", DocumentFilter::Xls},        {"ppt", DocumentFilter::Ppt},
    {"pdf", DocumentFilter::Pdf},        {"mp3", DocumentFilter::Mp3},        {"txt", DocumentFilter::PlainText},
    {"c", DocumentFilter::PlainText},    {"cpp", DocumentFilter::PlainText},  {"h", DocumentFilter::PlainText},
    {"hpp", DocumentFilter::PlainText},  {"url", DocumentFilter::PlainText},
};

// What the desktop's content types make of a name.
enum class NameKind { Text, Other, Unknown };

NameKind kindOfType(const std::string& type) {
  if (type.empty()) return NameKind::Unknown;
  return platform::contentTypeIsA(type, "text/plain") ? NameKind::Text : NameKind::Other;
}

// What the desktop makes of an extension (lower case); asked once per
// extension.
NameKind extensionKind(const std::string& extension) {
  static std::mutex mutex;
  static std::map<std::string, NameKind> known;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = known.find(extension);
  if (it != known.end()) return it->second;
  const NameKind kind = kindOfType(platform::contentTypeForFileName("file." + extension));
  known.emplace(extension, kind);
  return kind;
}

// How many bytes of a file the content type is guessed from.
constexpr size_t kHeadBytes = 4096;

// The kind of a file from its name and first bytes.
NameKind contentKind(const std::string& path, std::string_view name) {
  const int fd = platform::openRegularFile(path);
  if (fd < 0) return NameKind::Unknown;
  std::string head(kHeadBytes, '\0');
  ssize_t got;
  do got = ::pread(fd, head.data(), head.size(), 0);
  while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) return NameKind::Unknown;  // unreadable or empty: no text either way
  head.resize(static_cast<size_t>(got));
  return kindOfType(platform::contentTypeForFileContent(std::string(name), head));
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

DocumentFilter ownDocumentFilter(const std::string& extension) {
  const std::string lower = lowerCaseExtension(extension);
  for (const OwnTextType& row : kOwnTextTypes)
    if (lower == row.extension) return row.filter;
  return DocumentFilter::None;
}

DocumentFilter documentFilterFor(const std::string& extension) {
  const std::string lower = lowerCaseExtension(extension);
  if (lower.empty()) return DocumentFilter::None;
  if (const DocumentFilter own = ownDocumentFilter(lower); own != DocumentFilter::None) return own;
  return extensionKind(lower) == NameKind::Text ? DocumentFilter::PlainText : DocumentFilter::None;
}

DocumentFilter documentFilterForFile(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string extension(extensionOf(name));
  if (!extension.empty()) {
    const DocumentFilter filter = documentFilterFor(extension);
    if (filter != DocumentFilter::None || extensionKind(lowerCaseExtension(extension)) != NameKind::Unknown)
      return filter;
  }
  // A name without an extension, or with one the desktop does not know
  // ("TODO.Debian", "gpgconf.conf"): its type is what the desktop makes of
  // the whole name and the first bytes, as a file manager shows it.
  return contentKind(path, name) == NameKind::Text ? DocumentFilter::PlainText : DocumentFilter::None;
}

std::string documentFilterExtension(DocumentFilter filter) {
  for (const OwnTextType& row : kOwnTextTypes)
    if (row.filter == filter) return row.extension;
  return {};
}

std::vector<std::string> ownFilterExtensions() {
  std::vector<std::string> names;
  for (const OwnTextType& row : kOwnTextTypes) names.emplace_back(row.extension);
  return names;
}

bool hasRegisteredFilter(const std::string& extension, const TextExtractionOptions& options) {
  return filterCanRun(documentFilterFor(extension), options);
}

bool filterCanRun(DocumentFilter filter, const TextExtractionOptions& options) {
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
  return openDocumentFilter(documentFilterForFile(path), path, options, gaveUp);
}

std::unique_ptr<TextReader> openDocumentFilter(DocumentFilter filter, const std::string& path,
                                               const TextExtractionOptions& options, bool* gaveUp) {
  if (gaveUp) *gaveUp = false;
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
