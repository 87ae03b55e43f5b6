/*
 * Writes the sync log through one FILE guarded by a mutex and remembers the first failure so close
 * can report it. It also formats names and times for the log's lines.
 */
#include "sync/sync_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/files.h"

SyncLog::~SyncLog() { close(); }

bool SyncLog::create(const std::string& path, std::string* error) {
  close();
  // A new file starts with no failure, so an earlier file's error is not reported again.
  failed_ = false;
  writeError_ = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = platform::errnoText(errno);
    return false;
  }
  // If fdopen fails, the descriptor is still open and is closed here.
  file_ = ::fdopen(fd, "w");
  if (!file_) {
    *error = platform::errnoText(errno);
    ::close(fd);
    return false;
  }
  return true;
}

void SyncLog::fail() {
  // Only the first failure's errno is kept. errno was cleared before the failing call, so 0 means
  // the call set none, and EIO is recorded instead.
  if (!failed_) writeError_ = errno ? errno : EIO;
  failed_ = true;
}

void SyncLog::write(std::string_view text) {
  std::lock_guard lock(mutex_);
  // Cleared so that fail() reads this write's errno, not one left over.
  errno = 0;
  // Each line reaches the file as it is written: a run that is killed
  // leaves the lines of what it did.
  if (file_ && (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0)) fail();
}

bool SyncLog::close() {
  std::lock_guard lock(mutex_);
  // With no file open, the result still reports a write that failed earlier.
  if (!file_) return !failed_;
  // The last lines reach the disk, or fail, here.
  errno = 0;
  if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) fail();
  if (std::fclose(file_) != 0) fail();
  file_ = nullptr;
  return !failed_;
}

std::string logName(std::string_view name) {
  std::string text;
  text.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      // For example, a line feed (byte 10) becomes "\x0A": the high nibble first, then the low
      // one.
      static constexpr char kHex[] = "0123456789ABCDEF";
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    } else {
      text += c;
    }
  }
  return text;
}

std::string syncTimeText(uint64_t fileTime) {
  constexpr uint64_t kUnitsPerSecond = 10000000;
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;
  // File times count 100-nanosecond units; the seconds are shifted onto the epoch that gmtime_r
  // takes.
  const int64_t seconds = static_cast<int64_t>(fileTime / kUnitsPerSecond) - kSecondsFrom1601To1970;
  // The part below a whole second, in milliseconds, is printed unpadded, so 5 ms shows as ".5".
  const int milliseconds = static_cast<int>(fileTime % kUnitsPerSecond / 10000);
  const time_t whole = static_cast<time_t>(seconds);
  tm utc {};
  ::gmtime_r(&whole, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d:%02d.%d GMT", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, milliseconds);
  return text;
}

std::string syncLocalTimeText() {
  const time_t now = std::time(nullptr);
  tm local {};
  ::localtime_r(&now, &local);
  char text[128];
  // strftime returns 0 when the text does not fit, and an empty string is returned then.
  return std::strftime(text, sizeof text, "%x %X", &local) ? std::string(text) : std::string();
}
