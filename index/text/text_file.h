// The text front: every reader of file contents (the index builder, the
// phrase check of a search, context snippets, result actions) gets a file's
// text through `fileOpen` / `fileReadLine` / `fileClose`, which pick the text
// handler of the file's extension (`textHandlerFor`). When the handler
// cannot open a file, the text is taken in a child process running the
// program's own filter entry. Reading a file leaves its last-access time as
// it was. All state belongs to one open; any number of files may be read at
// once from any threads.
#pragma once

#include <time.h>

#include <cstddef>
#include <memory>
#include <string>

#include "index/text/text_extraction_options.h"
#include "index/text/text_reader.h"

using TextOpenFn = std::unique_ptr<TextReader> (*)(const std::string& path, const TextExtractionOptions& options,
                                                   bool* gaveUp);

// How the text of one kind of file is read.
struct TextHandler {
  const char* name;  // "txt", "mp3", or "*" for the document filters
  TextOpenFn open;
  double (*estimate)(double size);
  bool isIFilter;  // the row's handler is the document-filter handler
};

// The handler `fileOpen` would choose for an extension (without its dot,
// any case): by the program's own type of it, the document filters for
// every other.
const TextHandler& textHandlerFor(const std::string& extension);

// One open reading of a file's text. The caller owns it until `fileClose`.
struct TextFile {
  std::unique_ptr<TextReader> reader;
  double (*estimate)(double size) = nullptr;
  bool isIFilter = false;
  struct timespec lastAccessTime {};
  bool haveAccessTime = false;
  std::string path;
  int fd = -1;  // held from open to close, to put the last-access time back

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();
};

// The extension `fileOpen` uses: the text after the last '.' of the file
// name when the dot and that text are at most 10 characters; else "".
std::string textFileExtension(const std::string& path);

// A reading of the file's text, or none when the file gives no text (no
// filter for it (`documentFilterForFile`), not a readable regular file, or
// no handler and no filter child could read it). Uses the options of
// `setTextExtractionOptions` unless given others.
std::unique_ptr<TextFile> fileOpen(const std::string& path);
std::unique_ptr<TextFile> fileOpen(const std::string& path, const TextExtractionOptions& options);

// The next piece of text (at most `length` bytes with its NUL); false at the
// end. The pieces' lengths are added to the text byte counter.
bool fileReadLine(char* buffer, size_t length, TextFile& textFile);

// Ends the reading: closes the handler (unless it was closed already) and
// puts the file's last-access time back where the user owns the file.
void fileClose(std::unique_ptr<TextFile> textFile, bool handlerAlreadyClosed = false);

bool fileIsIFilter(const TextFile& textFile);

// The handler's estimate of the text bytes of a file of `size` bytes.
double fileEstimate(double size, const TextFile& textFile);

// The estimate of the handler that `fileOpen` would choose for an
// extension (without its dot).
double estimateTextSize(const std::string& extension, double size);

// The text bytes handed out on this thread since its last `fileOpen`, and
// the counter set to 0. Each thread counts its own reading, so the index
// builder's count is not disturbed by a search reading files at the same
// time.
double takeTextByteCount();

// The text of the filter child comes through a pipe, so there is no work
// file to delete; kept for the callers that clean up on closing.
void deleteFilterTempFile();

// The handler of a row, opened in this process; used by `fileOpen` and by
// the filter child.
std::unique_ptr<TextReader> openThroughHandler(const std::string& path, const TextExtractionOptions& options,
                                               bool* gaveUp = nullptr);
