#include "index/text/file_words.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "index/text/text_folds.h"
#include "index/text/text_front_source.h"
#include "wlib/crc32.h"

namespace {

constexpr size_t kPiece = 30720;
// A piece takes further lines while at least this much room is left.
constexpr size_t kGatherRoom = 1024;
constexpr size_t kShortestWord = 2;
constexpr size_t kLongestWord = 25;
constexpr size_t kWordsPerLine = 11;

// The words of one file, told apart by their CRC-32. The CRCs are kept in
// an open-addressing table that starts small for small files and doubles
// when half full; the store of the words' texts grows as needed, as every
// word is kept with its terminator and handler text can be longer than the
// file.
class DistinctWords {
 public:
  explicit DistinctWords(size_t initialSlots) {
    size_t slots = 64;
    while (slots < initialSlots) slots *= 2;
    slots_.assign(slots, kEmpty);
  }
  void add(std::string_view word) {
    if (!insert(StringCrc32(word))) return;
    store_.append(word);
    store_.push_back('\0');
  }
  size_t count() const { return count_; }
  const std::string& store() const { return store_; }

 private:
  // A slot holds a CRC with bit 32 set; 0 is empty.
  static constexpr uint64_t kEmpty = 0;
  bool insert(uint32_t crc) {
    const uint64_t entry = (uint64_t{1} << 32) | crc;
    const size_t mask = slots_.size() - 1;
    for (size_t i = crc & mask;; i = (i + 1) & mask) {
      if (slots_[i] == entry) return false;
      if (slots_[i] == kEmpty) {
        slots_[i] = entry;
        if (++count_ * 2 > slots_.size()) grow();
        return true;
      }
    }
  }
  void grow() {
    std::vector<uint64_t> old(slots_.size() * 2, kEmpty);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (uint64_t entry : old) {
      if (entry == kEmpty) continue;
      size_t i = static_cast<uint32_t>(entry) & mask;
      while (slots_[i] != kEmpty) i = (i + 1) & mask;
      slots_[i] = entry;
    }
  }

  std::vector<uint64_t> slots_;
  std::string store_;
  size_t count_ = 0;
};

}  // namespace

size_t distinctWordBuckets(uint64_t size) {
  static constexpr const char* kDigits = "357686312646216567629137";
  int digits = 1;
  for (uint64_t v = size; v >= 10; v /= 10) ++digits;
  digits = std::clamp(digits, 4, 6);
  const std::string_view all(kDigits);
  return std::stoul(std::string(all.substr(all.size() - size_t(digits))));
}

bool extractFileWords(const std::string& path, FILE* wordFile, bool wholeFile, ScanCallback cancel, void* data,
                      const TextSourceOpener& openText) {
  const auto finish = [&] {
    if (wordFile) {
      std::fputs("<>\n", wordFile);
      std::fflush(wordFile);
    }
    return false;
  };
  // Only regular files are read: a pipe or a device would block the walk.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return finish();
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    ::close(fd);
    return finish();
  }
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  std::unique_ptr<TextLineSource> source;
  if (!wholeFile) {
    ::close(fd);
    std::this_thread::yield();
    source = openText ? openText(path) : textFrontOpener()(path);
    if (!source) return finish();
    // Too much text to index (a log, a disk image, a sparse file of
    // gigabytes): the file is entered by its name only, before a byte of
    // it is read; the build and the live update share this rule.
    if (source->estimate(static_cast<double>(size)) >= kLargestFileText) return finish();
  }

  // About one distinct word per 16 bytes of a small file; never more than
  // the buckets the file's size calls for.
  DistinctWords words(std::min<uint64_t>(size / 16, distinctWordBuckets(size)));
  size_t tokens = 0;
  bool cancelled = false;
  // Folds and splits one piece; false when the callback cancelled.
  const auto takePiece = [&](char* piece) {
    normalizeWordChars(piece);
    char* p = piece;
    while (*p) {
      while (*p && isWordSeparator(*p)) ++p;
      if (!*p) break;
      const char* word = p;
      while (*p && !isWordSeparator(*p)) ++p;
      const size_t length = static_cast<size_t>(p - word);
      if (++tokens % 10 == 0 && cancel && cancel(data, path.c_str())) return false;
      if (length >= kShortestWord && length <= kLongestWord) words.add(std::string_view(word, length));
    }
    return true;
  };

  std::unique_ptr<char[]> buffer(new char[kPiece + 1]);
  size_t carried = 0;
  bool textEnded = false;
  for (;;) {
    size_t got = 0;
    if (wholeFile) {
      const ssize_t n = ::read(fd, buffer.get() + carried, kPiece - carried);
      if (n < 0 && errno == EINTR) continue;
      got = n > 0 ? size_t(n) : 0;
      // A NUL byte is a blank, as the text handlers hand it out.
      std::replace(buffer.get() + carried, buffer.get() + carried + got, '\0', ' ');
    } else {
      // The handler's lines are gathered into one piece while each ends at
      // a separator: the words come out as they would line by line, and the
      // piece is folded and split at once instead of line by line.
      while (!textEnded) {
        char* const at = buffer.get() + carried + got;
        if (!source->readLine(at, kPiece + 1 - carried - got)) {
          textEnded = true;
          break;
        }
        const size_t length = std::strlen(at);
        got += length;
        if (length == 0 || !isWordSeparator(at[length - 1]) || kPiece - carried - got < kGatherRoom) break;
      }
    }
    const size_t filled = carried + got;
    // An empty line of the handler is no end of its text.
    if (got == 0 && !wholeFile && !textEnded) continue;
    if (got == 0) {  // the end: the carried rest is the last piece
      buffer[filled] = '\0';
      cancelled = !takePiece(buffer.get());
      break;
    }
    // The piece is cut at its last separator before folding: separators are
    // single ASCII bytes, so a character cut in two waits for its rest.
    size_t cut = filled;
    while (cut > 0 && !isWordSeparator(buffer[cut - 1])) --cut;
    size_t end = cut - 1;
    if (cut == 0) end = cut = filled;  // no separator: the piece is taken whole
    buffer[end] = '\0';
    std::this_thread::yield();
    if (!takePiece(buffer.get())) {
      cancelled = true;
      break;
    }
    carried = filled - cut;
    std::memmove(buffer.get(), buffer.get() + cut, carried);
  }
  if (wholeFile) ::close(fd);
  source.reset();
  if (cancelled) return true;

  if (wordFile) {
    if (wholeFile) std::fprintf(wordFile, "%zu %zu\n", words.count(), tokens);
    const std::string& store = words.store();
    size_t onLine = 0;
    for (size_t at = 0; at < store.size(); at = store.find('\0', at) + 1) {
      std::fputs(store.c_str() + at, wordFile);
      std::fputc(' ', wordFile);
      if (++onLine == kWordsPerLine) {
        std::fputc('\n', wordFile);
        onLine = 0;
      }
    }
    if (onLine) std::fputc('\n', wordFile);
  }
  return finish();
}
