/*
 * Builds the extension chooser's list in two passes: first the own-table extensions whose filter
 * can run, then the desktop's plain globs whose type is a kind of text/plain. Each extension is
 * taken once, whatever its case, and the list is sorted by its dotted name.
 */
#include "index/text/extension_catalogue.h"

#include <algorithm>
#include <set>

#include "index/text/document_filters.h"
#include "platform/content_types.h"

namespace {

ExtensionRow describe(const std::string& name, std::string contentType) {
  // Own types bring no content type, so the desktop is asked by a made-up file name.
  if (contentType.empty()) contentType = platform::contentTypeForFileName("file." + name);
  ExtensionRow row;
  row.extension = "." + name;
  row.type = contentType.substr(0, contentType.find('/'));
  row.description = platform::contentTypeDescription(contentType);
  return row;
}

}  // namespace

bool isListableExtension(const std::string& name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '+' ||
           c == '-';
  });
}

std::vector<ExtensionRow> filterExtensionCatalogue(const TextExtractionOptions& options) {
  std::vector<ExtensionRow> rows;
  std::set<std::string> taken;
  for (const std::string& name : ownFilterExtensions())
    if (hasRegisteredFilter(name, options) && taken.insert(lowerCaseExtension(name)).second)
      rows.push_back(describe(name, {}));
  for (const auto& [name, type] : platform::plainExtensionGlobs()) {
    if (!isListableExtension(name) || !platform::contentTypeIsA(type, "text/plain")) continue;
    // The own table is taken first, so its row wins over a glob of the same extension in any case.
    if (taken.insert(lowerCaseExtension(name)).second) rows.push_back(describe(name, type));
  }
  std::sort(rows.begin(), rows.end(),
            [](const ExtensionRow& a, const ExtensionRow& b) { return a.extension < b.extension; });
  return rows;
}
