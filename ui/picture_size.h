// The size a picture declares in its header, read before anything is
// decoded: a file of a few hundred bytes may declare billions of pixels, and
// a decoder would try to hold them all. Reads from a callback so the caller
// keeps the file (and how long a read may take) in hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

enum class PictureKind { Png, Jpeg, JpegProgressive, Gif, Bmp, Tiff, Ico };

struct PictureSize {
  PictureKind kind;
  // The largest area a decoder of this picture holds at once, in pixels:
  // width * height of the picture (of its largest icon; of all its frames
  // together for a GIF, whose frames are all decoded).
  std::uint64_t pixels = 0;
  std::uint32_t width = 0, height = 0;  // of the picture (largest icon, first frame)
  // What else its decoder holds or does whatever the pixels, where the
  // header tells it (counted up to one past the bound, then no further):
  std::uint64_t blockBytes = 0;  // a TIFF's strip or tile, held whole while it is read
  std::uint32_t frames = 0;      // a GIF's frames, each kept with its palette
  std::uint32_t scans = 0;       // a progressive JPEG's scans, each a pass over all of it
  std::uint32_t textChunks = 0;  // a PNG's compressed text chunks, each inflated
};

// Reads `size` bytes at `offset` into `buffer`; false when they are not all there.
using PictureReader = std::function<bool(std::uint64_t offset, void* buffer, std::size_t size)>;

// The kind and size of the picture, or nothing when the header is none of
// PNG, JPEG, GIF, BMP, TIFF or ICO, or is cut short or contradicts itself.
std::optional<PictureSize> readPictureSize(const PictureReader& read);

// The most pixels a thumbnail decodes: about 64 MB of pixels with their
// alpha, besides what the decoder keeps of its own.
inline constexpr std::uint64_t kMostThumbnailPixels = 16'000'000;

// The most a thumbnail's decoder may hold or do besides the pixels.
inline constexpr std::uint64_t kMostThumbnailBlockBytes = 64ull << 20;
inline constexpr std::uint32_t kMostThumbnailFrames = 10'000;
inline constexpr std::uint32_t kMostThumbnailScans = 100;
inline constexpr std::uint32_t kMostThumbnailTextChunks = 32;

// Whether a thumbnail `height` pixels high may be made of the picture: its
// decoded pixels stay within kMostThumbnailPixels, and what its decoder
// holds or does besides within the bounds above. A baseline JPEG counts
// as decoded at the reduced scale its decoder uses (down to 1/8); every
// other picture, a progressive JPEG among them (its decoder keeps the
// whole picture's coefficients, as for a JPEG whose components come in
// scans of their own, which counts as progressive), counts whole.
bool isWithinThumbnailBound(const PictureSize& size, int height);
