#include "ui/picture_size.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::uint32_t be16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] << 8 | p[1]); }
std::uint32_t le16(const unsigned char* p) { return static_cast<std::uint32_t>(p[1] << 8 | p[0]); }
std::uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }
std::uint32_t le32(const unsigned char* p) { return le16(p + 2) << 16 | le16(p); }

std::optional<PictureSize> sized(PictureKind kind, std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX) return std::nullopt;
  return PictureSize{kind, width * height, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

// Its decoder inflates every compressed text chunk (zTXt, iTXt) of the file.
std::optional<PictureSize> pngSize(const PictureReader& read, std::uint64_t at) {
  unsigned char h[24];
  if (!read(at, h, sizeof h) || std::memcmp(h + 12, "IHDR", 4) != 0) return std::nullopt;
  std::optional<PictureSize> size = sized(PictureKind::Png, be32(h + 16), be32(h + 20));
  if (!size) return std::nullopt;
  // A file cut short or damaged ends where its decoder would stop too.
  std::uint64_t chunk = at + 8;
  for (unsigned char c[8]; read(chunk, c, sizeof c);) {
    if (std::memcmp(c + 4, "IEND", 4) == 0) break;
    if (std::memcmp(c + 4, "zTXt", 4) == 0 || std::memcmp(c + 4, "iTXt", 4) == 0) {
      if (++size->textChunks > kMostThumbnailTextChunks) break;
    }
    chunk += 12 + std::uint64_t{be32(c)};
  }
  return size;
}

// Reads from `at` as far as there is, in pieces of at most 64 KB; calls
// `take` with each piece until it answers false. Ends at the file's end.
template <typename Take>
void readOnward(const PictureReader& read, std::uint64_t at, Take take) {
  std::vector<unsigned char> piece(65536);
  std::size_t length = piece.size();
  while (length > 0) {
    if (!read(at, piece.data(), length)) {
      length /= 2;  // near the end: less is there
      continue;
    }
    if (!take(piece.data(), length)) return;
    at += length;
  }
}

// The scans of a progressive JPEG, from the end of its first scan's header
// at `at`: each scan's data runs to the next marker that is no restart
// marker, and the markers between scans have their lengths.
void countScans(const PictureReader& read, std::uint64_t at, PictureSize& size) {
  size.scans = 1;
  std::uint64_t skip = 0;  // bytes of a marker segment still to pass
  bool afterFF = false;
  unsigned lengthBytes = 0;  // of a segment's length still to read
  std::uint32_t length = 0;
  bool scanHeader = false;
  readOnward(read, at, [&](const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char b = bytes[i];
      if (skip > 0) {
        --skip;
        continue;
      }
      if (lengthBytes > 0) {
        length = length << 8 | b;
        if (--lengthBytes == 0) {
          if (length < 2) return false;
          skip = length - 2;
          if (scanHeader && ++size.scans > kMostThumbnailScans) return false;
        }
        continue;
      }
      if (!afterFF) {
        afterFF = b == 0xFF;
        continue;
      }
      if (b == 0xFF) continue;  // fill byte
      afterFF = false;
      if (b == 0x00 || b == 0x01 || (b >= 0xD0 && b <= 0xD7)) continue;  // a data byte, or no segment
      if (b == 0xD9) return false;  // the end of the picture
      scanHeader = b == 0xDA;
      lengthBytes = 2;
      length = 0;
    }
    return true;
  });
}

// The frame header (SOFn) among the markers; SOF2, 6, 10 and 14 are
// progressive. A sequential picture whose first scan holds fewer components
// than its frame comes in several scans: its decoder keeps all of it until
// the last one, as for a progressive one.
std::optional<PictureSize> jpegSize(const PictureReader& read) {
  std::uint64_t at = 2;
  std::optional<PictureSize> size;
  unsigned components = 0;
  for (int markers = 0; markers < 10000; ++markers) {
    unsigned char m[4];
    if (!read(at, m, 2)) return std::nullopt;
    if (m[0] != 0xFF) return std::nullopt;
    if (m[1] == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const unsigned marker = m[1];
    at += 2;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD9) return std::nullopt;  // no image data
    if (!read(at, m, 3)) return std::nullopt;
    const std::uint32_t length = be16(m);
    if (length < 2) return std::nullopt;
    if (marker == 0xDA) {
      if (!size) return std::nullopt;  // image data before any frame
      if (m[2] < components) size->kind = PictureKind::JpegProgressive;
      if (size->kind == PictureKind::JpegProgressive) countScans(read, at + length, *size);
      return size;
    }
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && !size) {
      unsigned char f[8];
      if (length < 8 || !read(at, f, sizeof f)) return std::nullopt;
      const bool progressive = (marker & 3) == 2;
      size = sized(progressive ? PictureKind::JpegProgressive : PictureKind::Jpeg, be16(f + 5), be16(f + 3));
      if (!size) return std::nullopt;
      components = f[7];
    }
    at += length;
  }
  return std::nullopt;
}

// Every frame of a GIF is decoded: their areas add up.
std::optional<PictureSize> gifSize(const PictureReader& read) {
  unsigned char h[13];
  if (!read(0, h, sizeof h)) return std::nullopt;
  std::optional<PictureSize> size = sized(PictureKind::Gif, le16(h + 6), le16(h + 8));
  if (!size) return std::nullopt;
  size->pixels = 0;
  std::uint64_t at = 13;
  if (h[10] & 0x80) at += 3u << ((h[10] & 7) + 1);
  auto skipSubBlocks = [&] {
    for (;;) {
      unsigned char length;
      if (!read(at, &length, 1)) return false;
      ++at;
      if (length == 0) return true;
      at += length;
    }
  };
  for (;;) {
    unsigned char block;
    // A GIF cut short ends where its decoder would stop too.
    if (!read(at, &block, 1) || block == 0x3B) break;
    ++at;
    if (block == 0x21) {  // extension: its label, then sub-blocks
      ++at;
      if (!skipSubBlocks()) break;
    } else if (block == 0x2C) {
      unsigned char d[9];
      if (!read(at, d, sizeof d)) break;
      at += 9;
      if (++size->frames > kMostThumbnailFrames) break;  // refused anyway
      const std::uint64_t width = le16(d + 4), height = le16(d + 6);
      size->pixels += std::max<std::uint64_t>(width, size->width) * std::max<std::uint64_t>(height, size->height);
      if (size->pixels > 64 * kMostThumbnailPixels) break;  // refused anyway
      if (d[8] & 0x80) at += 3u << ((d[8] & 7) + 1);
      ++at;  // the LZW code size
      if (!skipSubBlocks()) break;
    } else {
      // Its decoder skips a byte that begins no block and decodes the
      // frames after it: they could not be counted here.
      return std::nullopt;
    }
  }
  if (size->pixels == 0) size->pixels = std::uint64_t{size->width} * size->height;
  return size;
}

// The bitmap header of a BMP file, or of an icon's picture (twice as high:
// the picture and its mask).
std::optional<PictureSize> dibSize(const PictureReader& read, std::uint64_t at, PictureKind kind, bool icon) {
  unsigned char h[12];
  if (!read(at, h, sizeof h)) return std::nullopt;
  const std::uint32_t headerSize = le32(h);
  std::int64_t width = 0, height = 0;
  if (headerSize == 12) {
    width = le16(h + 4);
    height = le16(h + 6);
  } else if (headerSize >= 40) {
    width = static_cast<std::int32_t>(le32(h + 4));
    height = static_cast<std::int32_t>(le32(h + 8));
  } else {
    return std::nullopt;
  }
  if (height < 0) height = -height;  // drawn from the top down
  if (width <= 0) return std::nullopt;
  if (icon) height = (height + 1) / 2;
  return sized(kind, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
}

// a * b, or UINT64_MAX when it is more.
std::uint64_t product(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

// Its decoder reads a strip (RowsPerStrip rows, the whole picture when none
// is given) or a tile whole, of every sample of its pixels: that block is
// held at once, whatever the pixels.
std::optional<PictureSize> tiffSize(const PictureReader& read, bool little) {
  auto u16 = [little](const unsigned char* p) { return little ? le16(p) : be16(p); };
  auto u32 = [little](const unsigned char* p) { return little ? le32(p) : be32(p); };
  unsigned char h[8];
  if (!read(0, h, sizeof h)) return std::nullopt;
  const std::uint64_t directory = u32(h + 4);
  unsigned char c[2];
  if (!read(directory, c, 2)) return std::nullopt;
  const std::uint32_t entries = u16(c);
  std::uint64_t width = 0, height = 0, samples = 1, bits = 1, rows = UINT32_MAX, tileWidth = 0, tileHeight = 0;
  for (std::uint32_t i = 0; i < entries && i < 4096; ++i) {
    unsigned char e[12];
    if (!read(directory + 2 + 12 * std::uint64_t{i}, e, sizeof e)) return std::nullopt;
    const std::uint32_t tag = u16(e), type = u16(e + 2), count = u32(e + 4);
    if (tag == 258 && type == 3 && count > 2) {
      // A value for each sample, elsewhere in the file: the largest counts.
      for (std::uint32_t v = 0; v < count && v < 1024; ++v) {
        unsigned char one[2];
        if (!read(std::uint64_t{u32(e + 8)} + 2 * std::uint64_t{v}, one, 2)) return std::nullopt;
        bits = std::max<std::uint64_t>(bits, u16(one));
      }
      continue;
    }
    if (tag == 258 && type == 3 && count == 2) {
      bits = std::max<std::uint64_t>(u16(e + 8), u16(e + 10));
      continue;
    }
    std::uint64_t* value = tag == 256   ? &width
                           : tag == 257 ? &height
                           : tag == 258 ? &bits
                           : tag == 277 ? &samples
                           : tag == 278 ? &rows
                           : tag == 322 ? &tileWidth
                           : tag == 323 ? &tileHeight
                                        : nullptr;
    if (!value) continue;
    // One SHORT or LONG value, held in the entry. Its decoder takes other
    // forms too (a value elsewhere in the file, the first of several) and
    // the first of two entries of a tag: any other form is refused, and of
    // two entries the larger counts.
    if ((type != 3 && type != 4) || count != 1) return std::nullopt;
    const std::uint64_t read16or32 = type == 3 ? u16(e + 8) : u32(e + 8);
    *value = tag == 256 || tag == 257 ? std::max(*value, read16or32) : read16or32;
  }
  std::optional<PictureSize> size = sized(PictureKind::Tiff, width, height);
  if (!size) return std::nullopt;
  const std::uint64_t blockPixels = tileWidth > 0 || tileHeight > 0
                                        ? product(tileWidth, tileHeight)
                                        : product(width, std::min(std::max<std::uint64_t>(rows, 1), height));
  size->blockBytes = product(product(blockPixels, samples), bits) / 8;
  return size;
}

// An icon file holds several pictures, each a bitmap or a PNG: the largest counts.
std::optional<PictureSize> icoSize(const PictureReader& read) {
  unsigned char h[6];
  if (!read(0, h, sizeof h)) return std::nullopt;
  const std::uint32_t count = le16(h + 4);
  if (count == 0) return std::nullopt;
  std::optional<PictureSize> largest;
  for (std::uint32_t i = 0; i < count; ++i) {
    unsigned char e[16];
    if (!read(6 + 16 * std::uint64_t{i}, e, sizeof e)) return std::nullopt;
    const std::uint64_t offset = le32(e + 12);
    unsigned char magic[8];
    if (!read(offset, magic, sizeof magic)) return std::nullopt;
    const std::optional<PictureSize> one = std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0
                                               ? pngSize(read, offset)
                                               : dibSize(read, offset, PictureKind::Ico, true);
    if (!one) return std::nullopt;
    if (!largest || one->pixels > largest->pixels) largest = one;
  }
  largest->kind = PictureKind::Ico;
  return largest;
}

}  // namespace

std::optional<PictureSize> readPictureSize(const PictureReader& read) {
  unsigned char magic[8];
  if (!read(0, magic, 4)) return std::nullopt;
  const bool eight = read(0, magic, 8);
  if (eight && std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0) return pngSize(read, 0);
  if (magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) return jpegSize(read);
  if (std::memcmp(magic, "GIF8", 4) == 0) return gifSize(read);
  if (magic[0] == 'B' && magic[1] == 'M') return dibSize(read, 14, PictureKind::Bmp, false);
  if (std::memcmp(magic, "II*\0", 4) == 0) return tiffSize(read, true);
  if (std::memcmp(magic, "MM\0*", 4) == 0) return tiffSize(read, false);
  if (std::memcmp(magic, "\0\0\1\0", 4) == 0) return icoSize(read);
  return std::nullopt;
}

bool isWithinThumbnailBound(const PictureSize& size, int height) {
  if (size.blockBytes > kMostThumbnailBlockBytes || size.frames > kMostThumbnailFrames ||
      size.scans > kMostThumbnailScans || size.textChunks > kMostThumbnailTextChunks)
    return false;
  if (size.kind != PictureKind::Jpeg) return size.pixels <= kMostThumbnailPixels;
  // The decoder scales down by 1/2, 1/4 or 1/8 while the picture stays at
  // least as large as the thumbnail's bounds (twice and four times its
  // height); counted with the least scale it might take.
  const std::uint64_t wide = 4 * static_cast<std::uint64_t>(std::max(height, 1));
  const std::uint64_t high = 2 * static_cast<std::uint64_t>(std::max(height, 1));
  std::uint64_t scale = 1;
  while (scale < 8 && size.width / (2 * scale) >= wide && size.height / (2 * scale) >= high) scale *= 2;
  const std::uint64_t w = (size.width + scale - 1) / scale, h = (size.height + scale - 1) / scale;
  return w * h <= kMostThumbnailPixels;
}
