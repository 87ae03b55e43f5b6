#include "index/text/mp3_tags.h"

#include <id3/tag.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

uint32_t bigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint32_t syncsafe32(const uint8_t* p) {
  return uint32_t{p[0] & 0x7Fu} << 21 | uint32_t{p[1] & 0x7Fu} << 14 | uint32_t{p[2] & 0x7Fu} << 7 | (p[3] & 0x7Fu);
}

// Whether one ID3v2 tag, whose 10-byte header `head` stands at `offset`,
// holds a compressed frame (or, in version 2.2, is compressed whole) or
// cannot be what its header says (it runs past the file's end). id3lib
// trusts the size a compressed frame declares for its inflated data: it
// allocates it whole and, when the data does not inflate to it, frees
// memory it never allocated, so a damaged or hostile MP3 would end the
// program. Compression is rare in real tags; the frames are walked as
// id3lib walks them (version 2.3 undone from its unsynchronisation).
bool isUnsafeId3v2Tag(int fd, const uint8_t* head, off_t offset, off_t fileSize, uint64_t* tagSize) {
  const int version = head[3];
  const uint8_t flags = head[5];
  *tagSize = syncsafe32(head + 6);
  if (offset + 10 + static_cast<off_t>(*tagSize) > fileSize) return true;
  if (version == 2) return (flags & 0x40) != 0;
  if (version != 3 && version != 4) return false;
  std::vector<uint8_t> tag(*tagSize);
  const ssize_t got = ::pread(fd, tag.data(), tag.size(), offset + 10);
  tag.resize(got > 0 ? static_cast<size_t>(got) : 0);
  if (version == 3 && (flags & 0x80)) {  // unsynchronised: every FF 00 stands for FF
    size_t kept = 0;
    for (size_t i = 0; i < tag.size(); ++i)
      if (!(i > 0 && tag[i] == 0 && tag[i - 1] == 0xFF)) tag[kept++] = tag[i];
    tag.resize(kept);
  }
  uint64_t at = 0;
  if ((flags & 0x40) && tag.size() >= 4)  // an extended header comes first
    at = version == 3 ? 4 + uint64_t{bigEndian32(tag.data())} : syncsafe32(tag.data());
  if (at > tag.size()) return true;
  const uint8_t compressed = version == 3 ? 0x80 : 0x88;
  for (; at + 10 <= tag.size() && tag[at] != 0; at += 10 + uint64_t{bigEndian32(&tag[at + 4])}) {
    if (tag[at + 9] & compressed) return true;
  }
  if (version == 4 && (flags & 0x10)) *tagSize += 10;  // a footer follows
  return false;
}

// Whether the ID3v2 tags at the file's start (id3lib reads one after the
// other) are unsafe to hand to id3lib; see isUnsafeId3v2Tag.
bool hasUnsafeId3v2Tags(int fd) {
  const off_t fileSize = ::lseek(fd, 0, SEEK_END);
  off_t offset = 0;
  for (int tags = 0; tags < 64; ++tags) {
    uint8_t head[10];
    if (::pread(fd, head, sizeof head, offset) != static_cast<ssize_t>(sizeof head) ||
        std::memcmp(head, "ID3", 3) != 0)
      return false;
    uint64_t tagSize = 0;
    if (isUnsafeId3v2Tag(fd, head, offset, fileSize, &tagSize)) return true;
    offset += 10 + static_cast<off_t>(tagSize);
  }
  return true;  // more tags than any real file has
}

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

}  // namespace

Mp3TagReader::Mp3TagReader() = default;
Mp3TagReader::~Mp3TagReader() = default;

bool Mp3TagReader::open(const std::string& path) {
  close();
  path_ = path;
  flags_t tags = 0xFFFF;
  if (const int fd = platform::openRegularFile(path); fd >= 0) {
    if (hasUnsafeId3v2Tags(fd)) tags = ID3TT_APPENDED;  // the tags at the end still count
    ::close(fd);
  }
  try {
    tag_ = std::make_unique<ID3_Tag>();
    tag_->Link(path_.c_str(), tags);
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

std::unique_ptr<TextReader> mp3Open(const std::string& path) {
  int fd = platform::openRegularFile(path);
  if (fd < 0) return nullptr;
  ::close(fd);
  std::string text;
  Mp3TagReader reader;
  if (reader.open(path)) reader.writeText(text);
  return std::make_unique<Mp3TextReader>(std::move(text));
}

double mp3Estimate(double) { return 5000; }
