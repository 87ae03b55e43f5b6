#include "index/text/filter_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "index/text/text_file.h"
#include "index/text/utf8_text.h"
#include "platform/child_process.h"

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
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return nullptr;
  std::string program = options.filterProgram.empty() ? platform::ownExecutablePath() : options.filterProgram;
  if (program.empty()) return nullptr;
  platform::ChildRunOptions run;
  run.timeLimit = options.childTimeLimit;
  platform::ChildRunResult result = platform::runChildProcess({program, "-ifilter", platform::pathArgument(path), "-"}, run);
  if (result.outcome != platform::ChildRunResult::Outcome::Exited) return nullptr;
  return std::make_unique<ChunkTextReader>(ChunkTextReader::whole(toValidUtf8(result.output)));
}

int runFilterChild(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return 1;
  const std::string& path = arguments[0];
  const std::string& output = arguments[1];

  TextExtractionOptions options = textExtractionOptions();
  options.childrenInOwnGroup = false;  // our parent's kill must reach our converters
  std::unique_ptr<TextReader> reader = openThroughHandler(path, options);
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
