/*
 * Converts an IndexHeader to and from its fixed 204-byte layout: encode zeroes the buffer and
 * stores each field at its offset through filebytes, and decode reads the fields back from the
 * same offsets. Each text is cut one byte short of its room, so the zeroed buffer always leaves a
 * NUL after it, and getText also stops at the room's end.
 */
#include "index/store/index_header.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/guid_string.h"
#include "index/store/file_bytes.h"

namespace {

// The longest start of `text` of at most `limit` bytes that ends on a
// character boundary.
std::string_view cutUtf8(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

void putText(uint8_t* out, std::string_view text, size_t limit) {
  // Anything after an embedded NUL is dropped before cutting, since a reader stops at the first
  // zero anyway.
  const std::string_view cut = cutUtf8(text.substr(0, text.find('\0')), limit);
  std::memcpy(out, cut.data(), cut.size());
}

std::string getText(const uint8_t* in, size_t room) {
  const auto* p = reinterpret_cast<const char*>(in);
  return std::string(p, strnlen(p, room));
}

}  // namespace

void IndexHeader::encode(uint8_t* out) const {
  // Zeroing first leaves the reserved bytes and every text's tail at zero.
  std::memset(out, 0, kSize);
  filebytes::storeU32(out, static_cast<uint32_t>(version));
  filebytes::storeU16(out + 4, static_cast<uint16_t>(tableCount));
  out[6] = tokenIndex;
  out[7] = minWordLength;
  out[8] = maxWordLength;
  out[9] = drivelessPaths;
  std::memcpy(out + 12, guid.data(), guid.size());
  putText(out + 28, description, kDescriptionBytes);
  filebytes::storeU32(out + 156, volumeSerial);
  putText(out + 160, volumeLabel, kLabelBytes);
  filebytes::storeU64(out + 196, rootFolderTime);
}

IndexHeader IndexHeader::decode(const uint8_t* in) {
  IndexHeader h;
  h.version = static_cast<int32_t>(filebytes::loadU32(in));
  h.tableCount = static_cast<int16_t>(filebytes::loadU16(in + 4));
  h.tokenIndex = in[6];
  h.minWordLength = in[7];
  h.maxWordLength = in[8];
  h.drivelessPaths = in[9];
  std::memcpy(h.guid.data(), in + 12, h.guid.size());
  h.description = getText(in + 28, 128);
  h.volumeSerial = filebytes::loadU32(in + 156);
  h.volumeLabel = getText(in + 160, 33);
  h.rootFolderTime = filebytes::loadU64(in + 196);
  return h;
}

// The GUID's 16 bytes in memory order make the four parts of the text form.
std::string IndexHeader::guidText() const {
  return GuidString(filebytes::loadU32(guid.data()), filebytes::loadU32(guid.data() + 4),
                    filebytes::loadU32(guid.data() + 8), filebytes::loadU32(guid.data() + 12))
      .toString();
}
