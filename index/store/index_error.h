// Where the index engine reports failed file operations and damaged index
// files. The application installs a handler that shows the error to the
// user; until then (and in tests) errors go to the standard error stream.
#pragma once

#include <string_view>

// `line` tells the report apart, as a source line does.
using IndexErrorHandler = void (*)(int line, std::string_view text);

// Installs a handler (null restores the default) and returns the old one.
IndexErrorHandler setIndexErrorHandler(IndexErrorHandler handler);

void reportIndexError(int line, std::string_view text);
