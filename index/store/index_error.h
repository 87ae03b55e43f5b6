// Where the index engine reports failed file operations and damaged index
// files. The application installs a handler that shows the error to the
// user; until then (and in tests) errors go to the standard error stream.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// `line` tells the report apart, as a source line does.
using IndexErrorHandler = void (*)(int line, std::string_view text);

// Installs a handler (null restores the default) and returns the old one.
IndexErrorHandler setIndexErrorHandler(IndexErrorHandler handler);

void reportIndexError(int line, std::string_view text);

// While one lives, the index errors reported on its thread are kept in it
// instead of going to the handler: for work that tries something again and
// again (an enlargement on a full disk) and tells the user once, in its own
// words, why it failed. Scopes nest; the innermost keeps.
class IndexErrorsKept {
 public:
  IndexErrorsKept();
  ~IndexErrorsKept();
  IndexErrorsKept(const IndexErrorsKept&) = delete;
  IndexErrorsKept& operator=(const IndexErrorsKept&) = delete;
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  friend void reportIndexError(int line, std::string_view text);
  IndexErrorsKept* outer_;
  std::vector<std::string> texts_;
};
