#include "index/text/mp3_tags.h"

#include <id3/readers.h>
#include <id3/tag.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "index/text/utf8_text.h"
#include "platform/regular_file.h"

namespace {

const ID3_FrameID kFirstFrames[] = {
    ID3FID_ALBUM,     ID3FID_LEADARTIST, ID3FID_COMMENT,   ID3FID_TITLE,     ID3FID_TRACKNUM, ID3FID_YEAR,
    ID3FID_COMPOSER,  ID3FID_COPYRIGHT,  ID3FID_ENCODEDBY, ID3FID_ORIGARTIST, ID3FID_WWWUSER,
};

// id3lib numbers its frames from 0; the walk covers the first 96.
constexpr int kFrameIdCount = 96;

// What the compressed frames of one file may inflate to, all together: a
// tag of many small frames that each inflate a thousandfold would otherwise
// take gigabytes. Frames past it give no data.
constexpr uint64_t kMostInflatedPerFile = 16u << 20;

// The bytes the file being linked on this thread may still inflate; none
// outside a link.
thread_local uint64_t* inflateBudget = nullptr;

// Sets the inflate budget of one file for as long as it is linked.
class InflateBudgetScope {
 public:
  InflateBudgetScope() : left_(kMostInflatedPerFile) { inflateBudget = &left_; }
  InflateBudgetScope(const InflateBudgetScope&) = delete;
  InflateBudgetScope& operator=(const InflateBudgetScope&) = delete;
  ~InflateBudgetScope() { inflateBudget = nullptr; }

 private:
  uint64_t left_;
};

std::string latin1ToUtf8(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) appendCp1252AsUtf8(static_cast<unsigned char>(*p), out);
  return out;
}

// Hands out the whole tag text once, cut to the buffer.
class Mp3TextReader : public TextReader {
 public:
  explicit Mp3TextReader(std::string text) : text_(std::move(text)) {}
  bool readLine(char* buffer, size_t length) override {
    if (handedOut_ || text_.empty() || length < 2) return false;
    handedOut_ = true;
    copyPiece(std::string_view(text_).substr(0, utf8CutLength(text_, length - 1)), buffer);
    return true;
  }

 private:
  std::string text_;
  bool handedOut_ = false;
};

// The bytes of the ID3v2 tag at the start of the open file `fd`, header and
// footer included, as its header declares them (its reader takes them
// all in); 0 when it has none.
std::uint64_t id3v2TagBytes(int fd) {
  unsigned char header[10];
  if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return 0;
  if (header[0] != 'I' || header[1] != 'D' || header[2] != '3') return 0;
  std::uint64_t size = 0;
  for (int i = 6; i < 10; ++i) size = size << 7 | (header[i] & 0x7Fu);
  const bool footer = (header[5] & 0x10) != 0;
  return size + sizeof header + (footer ? sizeof header : 0);
}

}  // namespace

Mp3TagReader::Mp3TagReader() = default;
Mp3TagReader::~Mp3TagReader() = default;

bool Mp3TagReader::open(const std::string& path) {
  close();
  path_ = path;
  try {
    tag_ = std::make_unique<ID3_Tag>();
    const InflateBudgetScope budget;
    tag_->Link(path_.c_str(), ID3TT_ALL);
    ok_ = tag_->GetMp3HeaderInfo() != nullptr;
  } catch (...) {
    ok_ = false;
  }
  if (!ok_) close();
  return ok_;
}

void Mp3TagReader::close() {
  ok_ = false;
  tag_.reset();
}

std::optional<std::string> Mp3TagReader::frameText(int frameId) const {
  if (!tag_) return std::nullopt;
  ID3_Frame* frame = tag_->Find(static_cast<ID3_FrameID>(frameId));
  if (!frame || !frame->Contains(ID3FN_TEXTENC)) return std::nullopt;
  ID3_Field* field = frame->Contains(ID3FN_TEXT) ? frame->GetField(ID3FN_TEXT)
                     : frame->Contains(ID3FN_URL) ? frame->GetField(ID3FN_URL)
                                                  : nullptr;
  if (!field) return std::nullopt;
  field->SetEncoding(ID3TE_ISO8859_1);
  const char* raw = field->GetRawText();
  if (!raw) return std::nullopt;
  return latin1ToUtf8(raw);
}

void Mp3TagReader::writeText(std::string& out) {
  if (!ok_) return;
  try {
    for (ID3_FrameID id : kFirstFrames) {
      if (auto text = frameText(id)) out += *text + ' ';
    }
    for (int id = 0; id < kFrameIdCount; ++id) {
      if (id == ID3FID_PICTURE || id == ID3FID_GENERALOBJECT) continue;
      // A frame without text (a play counter, a rating ...) adds nothing:
      // its field names are no words of the file.
      if (auto text = frameText(id)) out += *text + ' ';
    }
  } catch (...) {
    close();  // the text written so far stays
  }
}

std::unique_ptr<TextReader> mp3Open(const std::string& path, std::uint64_t mostTagBytes) {
  int fd = platform::openRegularFile(path);
  if (fd < 0) return nullptr;
  const std::uint64_t tagBytes = id3v2TagBytes(fd);
  ::close(fd);
  std::string text;
  Mp3TagReader reader;
  if (tagBytes < mostTagBytes && reader.open(path)) reader.writeText(text);
  return std::make_unique<Mp3TextReader>(std::move(text));
}

double mp3Estimate(double) { return 5000; }

// id3lib 3.8.3 inflates a compressed frame into a buffer of the size the
// frame declares, and hands zlib the address of its 4-byte size where zlib
// writes 8 bytes: a frame declaring 4 GB allocates 4 GB, and every
// compressed frame overwrites the stack. This definition takes the place of
// the library's own (the library calls it through its dynamic symbol table,
// where the program's definition comes first). It inflates into no more
// than zlib can make of the frame's bytes, and never more than a tag can
// sensibly hold, nor more than the file's compressed frames may inflate
// together; a frame that does not inflate whole gives no data. The
// class is declared as the library declares it: the library's destructor
// frees the buffer with delete[].
namespace dami::io {

class CompressedReader : public ID3_MemoryReader {
  char_type* _uncompressed;

 public:
  CompressedReader(ID3_Reader& reader, size_type newSize);
  virtual ~CompressedReader();
};

CompressedReader::CompressedReader(ID3_Reader& reader, size_type newSize) : _uncompressed(nullptr) {
  constexpr uLongf kMostInflated = 16u << 20;
  constexpr uLongf kMostInflatedPerByte = 1032;  // zlib's best ratio
  std::vector<char_type> packed(reader.remainingBytes());
  packed.resize(reader.readChars(packed.data(), static_cast<size_type>(packed.size())));
  uLongf size = std::min({uLongf{newSize}, kMostInflated, packed.size() * kMostInflatedPerByte});
  if (inflateBudget) size = std::min<uLongf>(size, *inflateBudget);
  _uncompressed = new char_type[std::max<uLongf>(size, 1)];
  // zlib gives back what it inflated, whether or not the frame ended: a
  // frame that does not inflate whole costs what it inflated too.
  const bool whole = size > 0 && ::uncompress(_uncompressed, &size, packed.data(), packed.size()) == Z_OK;
  if (inflateBudget) *inflateBudget -= std::min<uint64_t>(size, *inflateBudget);
  if (!whole) size = 0;
  setBuffer(_uncompressed, static_cast<size_type>(size));
}

}  // namespace dami::io
