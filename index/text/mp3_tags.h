// The MP3 tag handler: the texts of an MP3 file's ID3v1, ID3v2 and Lyrics3
// tags, read with id3lib and handed out as one text of blank-separated frame
// texts.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "index/text/text_reader.h"

class ID3_Tag;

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

// `mp3Open`: none when the file cannot be opened for reading.
std::unique_ptr<TextReader> mp3Open(const std::string& path);

// The MP3 row's estimate: 5000 text bytes whatever the size.
double mp3Estimate(double size);
