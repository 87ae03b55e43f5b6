// The MP3 tag handler: the texts of an MP3 file's ID3v1, ID3v2 and Lyrics3
// tags, read with id3lib and handed out as one text of blank-separated frame
// texts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "index/text/file_words.h"
#include "index/text/text_reader.h"

class ID3_Tag;

// The largest ID3v2 tag whose text is read: as much as a file's text may be.
inline constexpr std::uint64_t kMostMp3TagBytes = static_cast<std::uint64_t>(kLargestFileText);

// Mp3TagReader: the tags of one MP3 file.
class Mp3TagReader {
 public:
  Mp3TagReader();
  Mp3TagReader(const Mp3TagReader&) = delete;
  Mp3TagReader& operator=(const Mp3TagReader&) = delete;
  ~Mp3TagReader();

  // Links the file's tags; false (and closed) when the file has no valid
  // MPEG audio header.
  bool open(const std::string& path);
  void close();

  // The text of a frame (id3lib frame id) as UTF-8: its text field, else its
  // URL field, when the frame has a text encoding; none otherwise.
  std::optional<std::string> frameText(int frameId) const;

  // Appends the text of the first frames (album, lead artist, comment,
  // title, track, year, composer, copyright, encoded by, original artist,
  // user URL), then of every frame of the tag but pictures and encapsulated
  // objects, each followed by one blank. Frames without text add nothing.
  void writeText(std::string& out);

 private:
  std::unique_ptr<ID3_Tag> tag_;
  std::string path_;
  bool ok_ = false;
};

// `mp3Open`: none when the file cannot be opened for reading. A file whose
// ID3v2 tag declares `mostTagBytes` or more (by default as much as a file's
// text may be, kLargestFileText) gives no text, and its tags are not read:
// the size rule of every other file, applied to the tag, which the MP3
// row's estimate does not see.
std::unique_ptr<TextReader> mp3Open(const std::string& path, std::uint64_t mostTagBytes = kMostMp3TagBytes);

// The MP3 row's estimate: 5000 text bytes whatever the size (the audio
// holds no text; the tag's own size is looked at when it is opened).
double mp3Estimate(double size);
