#include "index/text/text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "index/text/document_filters.h"
#include "index/text/filter_process.h"
#include "index/text/mp3_tags.h"
#include "index/text/plain_text_reader.h"
#include "platform/regular_file.h"

namespace {

std::unique_ptr<TextReader> openDocument(const std::string& path, const TextExtractionOptions& options,
                                         bool* gaveUp) {
  return ifilterOpen(path, options, gaveUp);
}

std::unique_ptr<TextReader> openPlainText(const std::string& path, const TextExtractionOptions&, bool*) {
  return txtOpen(path);
}

std::unique_ptr<TextReader> openMp3(const std::string& path, const TextExtractionOptions&, bool*) {
  return mp3Open(path);
}

double routeEstimate(double size) { return size / 10; }

// The handlers, chosen by the filter the table of the program's own types
// gives an extension (index/text/document_filters.cpp): plain text and MP3
// tags are read here; HTML, RTF, the converters' types and every extension
// not of ours go through the document filters.
const TextHandler kPlainTextHandler{"txt", openPlainText, txtEstimate, false};
const TextHandler kMp3Handler{"mp3", openMp3, mp3Estimate, false};
const TextHandler kDocumentHandler{"*", openDocument, ifilterEstimate, true};

thread_local double textByteCount = 0;

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Puts the last-access time read at open back, where the user owns the file
// (only the owner may set it); elsewhere it is silently left alone.
void restoreAccessTime(const TextFile& file) {
  if (file.fd < 0 || !file.haveAccessTime) return;
  struct stat st;
  if (::fstat(file.fd, &st) != 0 || st.st_uid != ::geteuid()) return;
  if (sameTime(st.st_atim, file.lastAccessTime)) return;
  struct timespec times[2] = {file.lastAccessTime, {0, UTIME_OMIT}};
  ::futimens(file.fd, times);
}

}  // namespace

TextFile::~TextFile() {
  if (fd >= 0) ::close(fd);
}

const TextHandler& textHandlerFor(const std::string& extension) {
  switch (ownDocumentFilter(extension)) {
    case DocumentFilter::PlainText:
      return kPlainTextHandler;
    case DocumentFilter::Mp3:
      return kMp3Handler;
    default:
      return kDocumentHandler;
  }
}

std::string textFileExtension(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  if (path.size() - dot > 10) return {};
  return path.substr(dot + 1);
}

std::unique_ptr<TextReader> openThroughHandler(const std::string& path, const TextExtractionOptions& options,
                                               bool* gaveUp) {
  if (gaveUp) *gaveUp = false;
  return textHandlerFor(textFileExtension(path)).open(path, options, gaveUp);
}

std::unique_ptr<TextFile> fileOpen(const std::string& path) { return fileOpen(path, textExtractionOptions()); }

std::unique_ptr<TextFile> fileOpen(const std::string& path, const TextExtractionOptions& options) {
  textByteCount = 0;
  const TextHandler& row = textHandlerFor(textFileExtension(path));
  const DocumentFilter filter = documentFilterForFile(path);
  if (!filterCanRun(filter, options)) return nullptr;

  auto file = std::make_unique<TextFile>();
  file->path = path;
  struct stat st;
  file->fd = platform::openRegularFile(path, &st);
  if (file->fd < 0) return nullptr;  // gone, unreadable, or a FIFO, socket or device
  file->lastAccessTime = st.st_atim;
  file->haveAccessTime = true;

  bool gaveUp = false;
  file->reader = row.isIFilter ? openDocumentFilter(filter, path, options, &gaveUp) : row.open(path, options, &gaveUp);
  if (file->reader) {
    file->estimate = row.estimate;
    file->isIFilter = row.isIFilter;
    return file;
  }
  if (!gaveUp) file->reader = runFilterProcess(path, options);
  if (!file->reader) {
    fileClose(std::move(file), true);
    return nullptr;
  }
  file->estimate = routeEstimate;
  file->isIFilter = true;
  return file;
}

bool fileReadLine(char* buffer, size_t length, TextFile& textFile) {
  if (!textFile.reader || !textFile.reader->readLine(buffer, length)) return false;
  textByteCount += static_cast<double>(std::strlen(buffer));
  return true;
}

void fileClose(std::unique_ptr<TextFile> textFile, bool handlerAlreadyClosed) {
  if (!textFile) return;
  // The reader is the handler's state: destroying it is the handler's close,
  // and a handler that was closed already has none left.
  (void)handlerAlreadyClosed;
  textFile->reader.reset();
  restoreAccessTime(*textFile);
}

bool fileIsIFilter(const TextFile& textFile) { return textFile.isIFilter; }

double fileEstimate(double size, const TextFile& textFile) {
  return textFile.estimate ? textFile.estimate(size) : size;
}

double estimateTextSize(const std::string& extension, double size) {
  const TextHandler& row = textHandlerFor(extension);
  return row.estimate ? row.estimate(size) : size;
}

double takeTextByteCount() {
  double count = textByteCount;
  textByteCount = 0;
  return count;
}

void deleteFilterTempFile() {}
