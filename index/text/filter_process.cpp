#include "index/text/filter_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "index/text/document_filters.h"
#include "index/text/text_file.h"
#include "index/text/utf8_text.h"
#include "platform/child_process.h"
#include "platform/regular_file.h"

namespace {

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::unique_ptr<TextReader> runFilterProcess(const std::string& path, const TextExtractionOptions& options) {
  std::string program = options.filterProgram.empty() ? platform::ownExecutablePath() : options.filterProgram;
  if (program.empty()) return nullptr;
  // The child gets the open file as its standard input and, instead of the
  // name, the extension of the file's filter: no argument names the file.
  const int fd = platform::openRegularFile(path);
  if (fd < 0) return nullptr;
  const std::string type = documentFilterExtension(documentFilterForFile(path));
  platform::ChildRunOptions run;
  run.timeLimit = options.childTimeLimit;
  run.standardInput = fd;
  platform::ChildRunResult result = platform::runChildProcess({program, "-ifilter", "-", "-", type}, run);
  ::close(fd);
  if (result.outcome != platform::ChildRunResult::Outcome::Exited) return nullptr;
  return std::make_unique<ChunkTextReader>(ChunkTextReader::whole(toValidUtf8(result.output)));
}

int runFilterChild(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return 1;
  const std::string& path = arguments[0];
  const std::string& output = arguments[1];

  TextExtractionOptions options = textExtractionOptions();
  options.childrenInOwnGroup = false;  // our parent's kill must reach our converters
  // "-" with a filter's extension: the file is our standard input, opened
  // again by name so that it reads as any file.
  std::unique_ptr<TextReader> reader =
      path == "-" ? (arguments.size() < 3 ? nullptr
                                          : openDocumentFilter(documentFilterFor(arguments[2]), "/dev/stdin", options))
                  : openThroughHandler(path, options);
  if (!reader) return 1;

  int fd = 1;
  if (output != "-") {
    // A file of our own: never follow a link planted in its place.
    fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return 1;
  }
  std::string piece(65536, '\0');
  bool written = true;
  while (written && reader->readLine(piece.data(), piece.size()))
    written = writeAll(fd, piece.data(), std::strlen(piece.data()));
  if (fd != 1) ::close(fd);
  return written ? 0 : 1;
}
