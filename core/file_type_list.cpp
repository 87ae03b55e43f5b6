#include "core/file_type_list.h"

#include <strings.h>

#include <cstring>

#include "wlib/langstring.h"

const char* findExtension(const char* list, const char* ext) {
  if (!list || !ext) return nullptr;
  const size_t length = std::strlen(ext);
  // The empty extension ("..", a name without one or ending in '.') is no
  // token of any list: only the all-types token takes such files, and a
  // list's final dot or a doubled one must not stand for it.
  if (length < 2 || (length == 2 && ext[0] == '.' && ext[1] == '.')) return nullptr;
  for (const char* at = list; at && *at; at = std::strchr(at + 1, '.')) {
    const size_t left = std::strlen(at);
    if (left >= length && ::strncasecmp(at, ext, length) == 0) return at;
    // A list without its final dot (".XLS", an older or hand-written one)
    // still holds its last extension.
    if (left == length - 1 && ext[length - 1] == '.' && ::strncasecmp(at, ext, left) == 0) return at;
  }
  return nullptr;
}

std::string extensionTextOf(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || fileName.find('/', dot) != std::string_view::npos) return "..";
  std::string text(1, '.');
  text.append(fileName.substr(dot + 1)).push_back('.');
  return text;
}

std::string fileTypeListDisplayText(std::string_view list, std::string_view allText, std::string_view noneText) {
  if (list == kNoExtensionsMarker) return std::string(noneText);
  if (list.empty()) return std::string(allText);
  std::string text;
  text.reserve(list.size() * 2);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '.' && i > 0) text += ' ';
    text += list[i];
  }
  return text;
}

std::string fileTypeListDisplayText(std::string_view list) {
  const LangString texts;
  return fileTypeListDisplayText(list, texts.Get(kTextAllExtensions), texts.Get(kTextNoExtensions));
}
