/*
 * Finds a path's extension: the text after its last dot, unless a slash follows that dot, as in
 * "a.b/c".
 */
#include "wlib/path_text.h"

size_t extensionDotOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::string_view::npos;
  return dot;
}

std::string_view extensionOf(std::string_view path) {
  const size_t dot = extensionDotOf(path);
  return dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
}
