#include "index/text/mp3_tags.h"

#include <id3/tag.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "index/text/text_file.h"
#include "tests/index/text_test_files.h"

namespace {

// Silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, 417 bytes each).
std::string mpegAudio(int frames = 20) {
  std::string frame(417, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  frame[3] = '\x44';
  std::string audio;
  for (int i = 0; i < frames; ++i) audio += frame;
  return audio;
}

void addTextFrame(ID3_Tag& tag, ID3_FrameID id, const char* text) {
  auto* frame = new ID3_Frame(id);
  frame->GetField(ID3FN_TEXT)->Set(text);
  tag.AttachFrame(frame);
}

// Writes an ID3v2 tag with id3lib in front of `file`'s audio.
void tagFile(const std::string& file, bool withCounter) {
  ID3_Tag tag;
  tag.Link(file.c_str(), ID3TT_NONE);
  addTextFrame(tag, ID3FID_TITLE, "Song");
  addTextFrame(tag, ID3FID_LEADARTIST, "Band");
  addTextFrame(tag, ID3FID_YEAR, "1999");
  if (withCounter) {
    auto* counter = new ID3_Frame(ID3FID_PLAYCOUNTER);
    counter->GetField(ID3FN_COUNTER)->Set(7u);
    tag.AttachFrame(counter);
  }
  tag.Update(ID3TT_ID3V2);
}

std::string mp3Text(const std::string& path, size_t length = 20000) {
  auto reader = mp3Open(path);
  if (!reader) return "<none>";
  return joinPieces(readPieces(*reader, length));
}

std::string bigEndian(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// An ID3v2.3 frame `id` of `data` compressed with zlib, declaring
// `declaredSize` bytes of inflated data.
std::string compressedFrame(const char* id, const std::string& data, uint32_t declaredSize) {
  uLongf packedSize = compressBound(data.size());
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(data.data()),
           data.size());
  packed.resize(packedSize);
  return id + bigEndian(4 + packed.size()) + std::string("\x00\x80", 2) + bigEndian(declaredSize) + packed;
}

// An ID3v2.3 tag of `frames` in front of MPEG audio.
std::string taggedFile(const std::string& frames) {
  const uint32_t size = frames.size();
  const char syncsafe[] = {static_cast<char>(size >> 21 & 0x7F), static_cast<char>(size >> 14 & 0x7F),
                           static_cast<char>(size >> 7 & 0x7F), static_cast<char>(size & 0x7F)};
  return std::string("ID3\x03\x00\x00", 6) + std::string(syncsafe, 4) + frames + mpegAudio(3);
}

// A file whose tag is one compressed title frame that declares
// `declaredSize` bytes of inflated data.
std::string compressedTitleFile(const std::string& title, uint32_t declaredSize) {
  return taggedFile(compressedFrame("TIT2", std::string(1, '\0') + title, declaredSize));
}

}  // namespace

TEST(Mp3Tags, TagTextInFrameOrderAndAgainInTheWalk) {
  TestFolder folder;
  std::string file = folder.write("song.mp3", mpegAudio());
  tagFile(file, true);
  std::string text = mp3Text(file);
  EXPECT_EQ(text.rfind("Band Song 1999 ", 0), 0u) << text;
  EXPECT_EQ(text.size(), 2 * std::string("Band Song 1999 ").size()) << text;
  // The play counter has no text and adds none of its field names.
  EXPECT_EQ(text.find("field"), std::string::npos);
  EXPECT_EQ(text.find("Counter"), std::string::npos);

  auto viaFront = fileOpen(file);
  ASSERT_NE(viaFront, nullptr);
  EXPECT_DOUBLE_EQ(fileEstimate(8000000, *viaFront), 5000);
  EXPECT_EQ(joinPieces(readPieces(*viaFront, 20000)), text);
  fileClose(std::move(viaFront));
}

// A tag that declares more than a file's text may be is not read at all:
// the file gives no text, as any other file over the size rule, and costs
// no memory for its tag. The bound is lowered here to keep the file small.
TEST(Mp3Tags, ATagOverTheTextSizeRuleIsNotRead) {
  TestFolder folder;
  const std::string title = "Overture " + std::string(100000, 'x');
  const std::string frame = "TIT2" + bigEndian(static_cast<uint32_t>(title.size() + 1)) + std::string(2, '\0') +
                            std::string(1, '\0') + title;
  const std::string file = folder.write("long-tag.mp3", taggedFile(frame));
  struct Case {
    uint64_t mostTagBytes;
    bool read;
  } cases[] = {{64 * 1024, false}, {frame.size() + 10, false}, {frame.size() + 11, true}, {kMostMp3TagBytes, true}};
  for (const Case& c : cases) {
    auto reader = mp3Open(file, c.mostTagBytes);
    ASSERT_NE(reader, nullptr);
    const std::string text = joinPieces(readPieces(*reader, 20000));
    EXPECT_EQ(text.find("Overture") != std::string::npos, c.read) << c.mostTagBytes << ": " << text.substr(0, 40);
  }
}

TEST(Mp3Tags, LongTextIsHandedOutOnceCutToTheBuffer) {
  TestFolder folder;
  std::string file = folder.write("long.mp3", mpegAudio());
  {
    ID3_Tag tag;
    tag.Link(file.c_str(), ID3TT_NONE);
    addTextFrame(tag, ID3FID_TITLE, std::string(249, 'x').c_str());
    tag.Update(ID3TT_ID3V2);
  }
  std::vector<std::string> pieces = readPieces(*mp3Open(file), 100);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0], std::string(99, 'x'));
}

TEST(Mp3Tags, NoMpegAudioGivesNoText) {
  TestFolder folder;
  std::string file = folder.write("noaudio.mp3", std::string(2000, 'z'));
  tagFile(file, false);
  EXPECT_EQ(mp3Text(file), "");
  EXPECT_EQ(mp3Text(folder.path() + "/missing.mp3"), "<none>");
}

TEST(Mp3Tags, DamagedTagsNeitherCrashNorHang) {
  TestFolder folder;
  std::string good = folder.write("good.mp3", mpegAudio());
  tagFile(good, true);
  std::string tagged;
  {
    std::ifstream in(good, std::ios::binary);
    tagged.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> damaged = {
      tagged.substr(0, 20),                                              // cut inside the tag
      std::string("ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10) + mpegAudio(),  // size past the end
      std::string("ID3\x03\x00\x00\x00\x00\x01\x00", 10) + std::string(128, '\xFF') + mpegAudio(),
      std::string("ID3\x03\x00\x40\x00\x00\x00\x20", 10) + std::string("\xFF\xFF\xFF\xFF\x00\x00", 6) +
          std::string(26, 'A') + mpegAudio(),                               // extended header of absurd size
      std::string("ID3\x03\x00\x00\x00\x00\x00\x30TIT2\x7F\xFF\xFF\xFF\x00\x00", 20) + std::string(38, 'b') +
          mpegAudio(),                                                     // frame longer than the tag
      mpegAudio(3) + "TAG" + std::string(125, '\xFF'),                    // ID3v1 of garbage
      // a compressed frame whose data does not inflate to the 4096 bytes it declares
      std::string("ID3\x03\x00\x00\x00\x00\x00\x1A" "COMM\x00\x00\x00\x10\x00\x80\x00\x00\x10\x00", 24) +
          "compressed??" + mpegAudio(3),
      // a tag that runs past the file's end, then a second tag whose
      // compressed frame declares 4 GB of inflated data
      std::string(
          "\x49\x44\x33\x03\x00\x54\x32\x00\x00\x00\x0B\x00\x00\x00\x53\x6F\x6E\x67\x20\x74\x69\x74\x6C\x65"
          "\x54\x50\x45\x31\x00\x00\x00\x0B\x00\xFF\xFF\x55\x46\x25\xF5\x4A\x3C\x00\x01\xFF\xFE\x42\x00\x61"
          "\x00\x6E\x00\x64\x00\x43\x4F\x4D\x4D\x00\x00\x00\x0E\x00\x00\x00\x65\x6E\x67\x00\x41\x20\x63\x6F"
          "\x6D\x6D\x65\x6E\x74\x49\x44\x33\x03\x00\x00\x00\x00\x01\x0F\x54\x49\x54\x32\x00\x00\x00\x0B\x00"
          "\x00\x00\x53\x6F\x6E\x00\x01\xFF\xFE\x42\x00\x61\x00\x6E\x00\x64\x00\x43\x4F\x6D\x61\x67\x65\x2F"
          "\x70\x6E",
          122),
  };
  for (size_t i = 0; i < damaged.size(); ++i) {
    std::string file = folder.write("bad" + std::to_string(i) + ".mp3", damaged[i]);
    auto reading = std::async(std::launch::async, [file] { return mp3Text(file); });
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(20)), std::future_status::ready) << i;
    reading.get();
  }
}

// A compressed frame is inflated safely whatever size it declares: the
// text of one that inflates whole is read, one that declares too little
// gives nothing, and no size it declares is allocated blindly.
TEST(Mp3Tags, CompressedFramesInflateWithinWhatTheirBytesHold) {
  TestFolder folder;
  const std::string title = "Packed title";
  const struct {
    const char* name;
    uint32_t declaredSize;
    bool found;
  } cases[] = {
      {"exact", static_cast<uint32_t>(title.size() + 1), true},
      {"declares 4 GB", 0xFFFFFFFFu, true},
      {"declares too little", 4, false},
  };
  for (const auto& c : cases) {
    const std::string file = folder.write(std::string(c.name) + ".mp3", compressedTitleFile(title, c.declaredSize));
    const std::string text = mp3Text(file);
    EXPECT_EQ(text.find(title) != std::string::npos, c.found) << c.name << ": " << text;
  }
}

// The compressed frames of one file inflate to no more than a bounded sum,
// however many small frames each inflate a thousandfold: a frame that
// inflates all of it leaves the frames after it empty, not those before.
TEST(Mp3Tags, CompressedFramesOfAFileInflateToABoundedSum) {
  TestFolder folder;
  const std::string title = "Packed title";
  const std::string titleFrame = compressedFrame("TIT2", std::string(1, '\0') + title, 0xFFFFFFFFu);
  const std::string bomb = compressedFrame("PRIV", std::string(17u << 20, '\0'), 0xFFFFFFFFu);
  const struct {
    const char* name;
    std::string frames;
    bool found;
  } cases[] = {
      {"title first", titleFrame + bomb, true},
      {"title after", bomb + titleFrame, false},
  };
  for (const auto& c : cases) {
    const std::string text = mp3Text(folder.write(std::string(c.name) + ".mp3", taggedFile(c.frames)));
    EXPECT_EQ(text.find(title) != std::string::npos, c.found) << c.name;
  }
}
