// The size a picture declares in its header, read without decoding it.
#include "ui/picture_size.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string le16(unsigned v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string be32(unsigned v) { return be16(v >> 16) + be16(v & 0xFFFF); }
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }

std::string png(unsigned width, unsigned height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height) +
         std::string("\x08\x06\0\0\0", 5);
}
// An APP0 segment, the frame header of `sof` with `components`, then the
// first scan's header, which holds `scanned` of them.
std::string jpeg(unsigned sof, unsigned width, unsigned height, unsigned components = 3, unsigned scanned = 3) {
  std::string frame = std::string("\xFF\xD8\xFF\xE0", 4) + be16(16) + std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14) +
                      "\xFF" + static_cast<char>(sof) + be16(8 + 3 * components) + '\x08' + be16(height) +
                      be16(width) + static_cast<char>(components);
  for (unsigned c = 1; c <= components; ++c) frame += std::string{static_cast<char>(c), '\x11', '\0'};
  frame += "\xFF\xDA" + be16(6 + 2 * scanned) + static_cast<char>(scanned);
  for (unsigned c = 1; c <= scanned; ++c) frame += std::string{static_cast<char>(c), '\0'};
  return frame + std::string("\0\x3F\0", 3);
}
std::string gifFrame(unsigned width, unsigned height) {
  return '\x2C' + le16(0) + le16(0) + le16(width) + le16(height) + std::string("\0\x02\x02\x4C\x01\0", 6);
}
std::string gif(unsigned width, unsigned height, const std::string& frames) {
  return "GIF89a" + le16(width) + le16(height) + std::string("\x80\0\0", 3) + std::string(6, '\0') + frames + ";";
}
std::string bmp(int width, int height) {
  return "BM" + std::string(12, '\0') + le32(40) + le32(static_cast<unsigned>(width)) +
         le32(static_cast<unsigned>(height)) + le16(1) + le16(8);
}
std::string tiff(bool little, unsigned width, unsigned height) {
  auto u16 = little ? le16 : be16;
  auto u32 = little ? le32 : be32;
  return std::string(little ? "II*\0" : "MM\0*", 4) + u32(8) + u16(2) + u16(256) + u16(4) + u32(1) + u32(width) +
         u16(257) + u16(3) + u32(1) + (little ? le16(height) + le16(0) : be16(height) + be16(0)) + u32(0);
}
// A TIFF of height 100 whose width entry has `type` and `count` and holds
// `width`, after an entry of each of `earlier` widths.
std::string tiffWidths(unsigned count, unsigned type, unsigned width, std::vector<unsigned> earlier) {
  std::string entries;
  for (const unsigned w : earlier) entries += le16(256) + le16(4) + le32(1) + le32(w);
  entries += le16(256) + le16(type) + le32(count) + le32(width) + le16(257) + le16(4) + le32(1) + le32(100);
  return std::string("II*\0", 4) + le32(8) + le16(static_cast<unsigned>(earlier.size()) + 2) + entries + le32(0);
}
// An icon file of a small bitmap and a PNG.
std::string ico(unsigned pngWidth, unsigned pngHeight) {
  const std::string dib = le32(40) + le32(16) + le32(32) + std::string(28, '\0');
  const std::string picture = png(pngWidth, pngHeight);
  const unsigned first = 6 + 2 * 16;
  auto entry = [](unsigned size, unsigned offset) {
    return std::string("\x10\x10\0\0\1\0\x20\0", 8) + le32(size) + le32(offset);
  };
  return std::string("\0\0\1\0", 4) + le16(2) + entry(static_cast<unsigned>(dib.size()), first) +
         entry(static_cast<unsigned>(picture.size()), first + static_cast<unsigned>(dib.size())) + dib + picture;
}

std::optional<PictureSize> sizeOf(const std::string& bytes) {
  return readPictureSize([&](std::uint64_t offset, void* buffer, std::size_t size) {
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    std::memcpy(buffer, bytes.data() + offset, size);
    return true;
  });
}

TEST(PictureSize, IsReadFromTheHeaderOfEachKind) {
  struct Case {
    const char* name;
    std::string bytes;
    PictureKind kind;
    std::uint32_t width, height;
    std::uint64_t pixels;
  };
  const Case cases[] = {
      {"png", png(26000, 26000), PictureKind::Png, 26000, 26000, 676000000},
      {"baseline jpeg", jpeg(0xC0, 4000, 3000), PictureKind::Jpeg, 4000, 3000, 12000000},
      {"progressive jpeg", jpeg(0xC2, 65500, 65500), PictureKind::JpegProgressive, 65500, 65500, 4290250000},
      // A scan per component: decoded whole, as a progressive one.
      {"baseline jpeg in several scans", jpeg(0xC0, 20000, 20000, 3, 1), PictureKind::JpegProgressive, 20000, 20000,
       400000000},
      {"grey baseline jpeg", jpeg(0xC0, 4000, 3000, 1, 1), PictureKind::Jpeg, 4000, 3000, 12000000},
      {"gif, one frame", gif(20000, 20000, gifFrame(20000, 20000)), PictureKind::Gif, 20000, 20000, 400000000},
      // Every frame is decoded, each at least as large as the screen.
      {"gif, three frames", gif(100, 50, gifFrame(10, 10) + gifFrame(10, 10) + gifFrame(200, 10)), PictureKind::Gif,
       100, 50, 5000 + 5000 + 10000},
      {"bmp", bmp(20000, 20000), PictureKind::Bmp, 20000, 20000, 400000000},
      {"bmp drawn from the top", bmp(300, -200), PictureKind::Bmp, 300, 200, 60000},
      {"tiff, Intel order", tiff(true, 20000, 20000), PictureKind::Tiff, 20000, 20000, 400000000},
      {"tiff, Motorola order", tiff(false, 640, 480), PictureKind::Tiff, 640, 480, 307200},
      // Its decoder takes the first of two widths: the larger counts.
      {"tiff, width given twice", tiffWidths(1, 4, 8, {20000}), PictureKind::Tiff, 20000, 100, 2000000},
      {"icon holding a large PNG", ico(30000, 30000), PictureKind::Ico, 30000, 30000, 900000000},
      {"icon of small pictures", ico(48, 48), PictureKind::Ico, 48, 48, 2304},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PictureSize> size = sizeOf(c.bytes);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->kind, c.kind);
    EXPECT_EQ(size->width, c.width);
    EXPECT_EQ(size->height, c.height);
    EXPECT_EQ(size->pixels, c.pixels);
  }
}

TEST(PictureSize, NoSizeFromAHeaderCutShortOrUnknown) {
  const std::string cases[] = {
      png(100, 100).substr(0, 20), jpeg(0xC0, 100, 100).substr(0, 24), std::string("\xFF\xD8\xFF\xDA", 4),
      jpeg(0xC0, 100, 100).substr(0, 40),
      // A width its decoder reads elsewhere: as the first of three values,
      // or of another type.
      tiffWidths(3, 3, 8, {}), tiffWidths(1, 16, 8, {}),
      // A stray byte between frames, which its decoder skips to decode the rest.
      gif(4000, 4000, gifFrame(4000, 4000) + std::string(1, '\0') + gifFrame(4000, 4000) + gifFrame(4000, 4000)),
      png(0, 100),                 bmp(0, 10),                         tiff(true, 100, 0),
      "GIF8",                      "<svg>",                            std::string("\0\0\1\0\0\0", 6),
  };
  for (const std::string& bytes : cases) EXPECT_FALSE(sizeOf(bytes).has_value()) << bytes.size() << " bytes";
}

TEST(PictureSize, ABaselineJpegCountsAtTheScaleItIsDecodedAt) {
  struct Case {
    PictureKind kind;
    std::uint32_t width, height;
    bool within;
  };
  const Case cases[] = {
      {PictureKind::Jpeg, 12000, 9000, true},            // 108 MP, decoded at 1/8
      {PictureKind::Jpeg, 65500, 65500, false},          // 67 MP at 1/8
      {PictureKind::JpegProgressive, 6000, 4000, false}, // kept whole while decoded
      {PictureKind::JpegProgressive, 4000, 3000, true},
      {PictureKind::Png, 4000, 4000, true},
      {PictureKind::Png, 4001, 4000, false},
  };
  for (const Case& c : cases) {
    const PictureSize size{c.kind, std::uint64_t{c.width} * c.height, c.width, c.height};
    EXPECT_EQ(isWithinThumbnailBound(size, 64), c.within) << c.width << "x" << c.height;
  }
}

// A TIFF of `width` x `height` with `samples` samples of `bits` bits (one
// value each, or the values elsewhere in the file), in strips of `rows`
// rows or tiles of `tile` x `tile` when they are not 0.
std::string tiffBlocks(unsigned width, unsigned height, unsigned samples, unsigned bits, unsigned rows, unsigned tile,
                       bool bitsElsewhere = false) {
  auto entry = [](unsigned tag, unsigned value) { return le16(tag) + le16(4) + le32(1) + le32(value); };
  std::string entries = entry(256, width) + entry(257, height) + entry(277, samples);
  unsigned count = 3;
  const unsigned valuesAt = 8 + 2 + 12 * 6 + 4;
  if (bitsElsewhere) entries += le16(258) + le16(3) + le32(samples) + le32(valuesAt);
  else entries += le16(258) + le16(3) + le32(1) + le16(bits) + le16(0);
  ++count;
  if (rows) entries += entry(278, rows), ++count;
  if (tile) entries += entry(322, tile) + entry(323, tile), count += 2;
  std::string file = std::string("II*\0", 4) + le32(8) + le16(count) + entries + le32(0);
  if (bitsElsewhere) {
    file.resize(valuesAt, '\0');
    for (unsigned s = 0; s < samples; ++s) file += le16(bits);
  }
  return file;
}
// A progressive JPEG of 4000 x 4000 in `scans` scans, with a table and
// entropy data holding stuffed bytes and restart markers between them.
std::string progressiveJpeg(unsigned scans) {
  std::string file = jpeg(0xC2, 4000, 4000) + std::string("\x12\xFF\x00\x34\xFF\xD0\x56", 7);
  for (unsigned s = 1; s < scans; ++s) {
    file += std::string("\xFF\xC4", 2) + be16(6) + std::string("\xFF\xDA\xFF\xDA", 4);  // a table holding marker-like bytes
    file += std::string("\xFF\xDA", 2) + be16(8) + std::string("\x01\x01\0\0\x3F\0", 6) + std::string("\x9A\xFF\x00", 3);
  }
  return file + "\xFF\xD9";
}
// A PNG of 100 x 100 with `compressed` zTXt chunks and a tEXt one before its data.
std::string pngWithText(unsigned compressed) {
  auto chunk = [](const std::string& type, const std::string& data) {
    return be32(static_cast<unsigned>(data.size())) + type + data + be32(0);
  };
  std::string file = png(100, 100) + be32(0);
  file += chunk("tEXt", std::string("Title\0a", 7));
  for (unsigned c = 0; c < compressed; ++c) file += chunk("zTXt", std::string("Comment\0\0\x78\x9C\x03\0", 12));
  return file + chunk("IDAT", std::string(10, '\0')) + chunk("IEND", "");
}

// Besides its pixels, what a decoder holds or does for a picture whose
// header says it: a strip or tile of many samples, many frames, many scans,
// many compressed text chunks. Each is refused past its bound, and an
// ordinary picture of the same kind is not.
TEST(PictureSize, WhatTheDecoderHoldsOrDoesBesidesThePixelsIsBounded) {
  std::string gifFrames;
  for (unsigned f = 0; f <= kMostThumbnailFrames; ++f) gifFrames += gifFrame(1, 1);
  struct Case {
    const char* name;
    std::string bytes;
    bool within;
  };
  const Case cases[] = {
      {"tiff of 60 samples in one strip", tiffBlocks(4000, 4000, 60, 8, 0, 0), false},
      {"tiff of 60 samples, their sizes elsewhere", tiffBlocks(4000, 4000, 60, 8, 4000, 0, true), false},
      {"tiff of 16-bit samples in a large tile", tiffBlocks(1000, 1000, 16, 16, 0, 4096), false},
      {"tiff of 60 samples in strips of a row", tiffBlocks(4000, 4000, 60, 8, 1, 0), true},
      {"16-bit RGB tiff in strips", tiffBlocks(4000, 3000, 3, 16, 16, 0, true), true},
      {"tiff in ordinary tiles", tiffBlocks(4000, 3000, 4, 8, 0, 256), true},
      {"gif of many one-pixel frames", gif(1, 1, gifFrames), false},
      {"gif of a few frames", gif(1, 1, gifFrames.substr(0, 500 * gifFrame(1, 1).size())), true},
      {"progressive jpeg of many scans", progressiveJpeg(kMostThumbnailScans + 1), false},
      {"progressive jpeg of ten scans", progressiveJpeg(10), true},
      {"png of many compressed texts", pngWithText(kMostThumbnailTextChunks + 1), false},
      {"png of a few compressed texts", pngWithText(3), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PictureSize> size = sizeOf(c.bytes);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(isWithinThumbnailBound(*size, 64), c.within);
  }
  EXPECT_EQ(sizeOf(progressiveJpeg(10))->scans, 10u);
}

}  // namespace
