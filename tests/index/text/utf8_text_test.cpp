/*
 * Tests the UTF-8 helpers and the chunked reader: bytes that are not valid UTF-8 are read as
 * Windows-1252, cut lengths fall on character boundaries, and pieces read through small buffers
 * join back into the input without splitting a character or a chunk, or a word wherever a whole
 * word fits.
 */
#include "index/text/utf8_text.h"

#include <gtest/gtest.h>

#include "index/text/text_reader.h"
#include "tests/index/text_test_files.h"

TEST(Utf8Text, InvalidBytesAreTakenAsWindows1252) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"Cr\xC3\xA8me", "Cr\xC3\xA8me"},             // valid UTF-8 stays
      {"Cr\xE8me", "Cr\xC3\xA8me"},                 // Latin-1 è
      {"\x80 5", "\xE2\x82\xAC 5"},                 // cp1252 euro sign
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},             // overlong form: two characters
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // surrogate
      {"\x81", "\xEF\xBF\xBD"},                     // undefined in cp1252
      {"end\xE2\x82", "end\xC3\xA2\xE2\x80\x9A"},    // cut sequence at the end
  };
  // The raw input is streamed as the failure message, so a failing case can be told apart from the
  // others.
  for (const Case& c : cases) EXPECT_EQ(toValidUtf8(c.in), c.out) << c.in;
}

TEST(Utf8Text, CutsOnlyAtCharacterBoundaries) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
  // The boundaries lie at 0, 1, 3, 6 and 10, and each cut is the largest of them not above max;
  // for example, max 4 gives 3, because the euro sign takes bytes 3 to 5.
  const size_t expected[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10};
  for (size_t max = 0; max < std::size(expected); ++max) EXPECT_EQ(utf8CutLength(text, max), expected[max]) << max;
  // Only the bytes of a sequence that is started but not finished count, so a complete three-byte
  // character at the end gives 0.
  EXPECT_EQ(incompleteUtf8Tail("ab\xE2\x82"), 2u);
  EXPECT_EQ(incompleteUtf8Tail("ab\xF0"), 1u);
  EXPECT_EQ(incompleteUtf8Tail("ab\xE2\x82\xAC"), 0u);
  EXPECT_EQ(incompleteUtf8Tail("abc"), 0u);
}

TEST(ChunkTextReader, TwoChunksOf300InPiecesOf256) {
  ChunkTextReader reader(std::string(300, 'a') + std::string(300, 'b'), {300});
  std::vector<size_t> lengths;
  for (const std::string& piece : readPieces(reader, 256)) lengths.push_back(piece.size());
  // With 256-byte buffers each piece holds at most 255 bytes, and no piece crosses the chunk
  // border at 300, so each chunk gives 255 + 45.
  EXPECT_EQ(lengths, (std::vector<size_t>{255, 45, 255, 45}));
}

TEST(ChunkTextReader, NeverCutsAWordOrACharacterAtAPieceBorder) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "docum\xC3\xA9nt \xE2\x82\xAC" "42, ";
  // At lengths 5 and 8 the 9-byte word with the accent cannot fit, so only character borders are
  // checked there.
  for (size_t length : {5u, 8u, 13u, 64u, 256u}) {
    ChunkTextReader reader = ChunkTextReader::whole(text);
    std::vector<std::string> pieces = readPieces(reader, length);
    EXPECT_EQ(joinPieces(pieces), text) << length;
    for (const std::string& piece : pieces) {
      // One byte of each buffer goes to the terminating zero.
      ASSERT_LE(piece.size(), length - 1);
      // Valid UTF-8 comes back unchanged, so equality means that no character was split.
      EXPECT_EQ(toValidUtf8(piece), piece);
      // Whenever a whole word fits, a piece ends at a word border.
      if (length >= 13) {
        EXPECT_TRUE(piece.back() == ' ' || piece.back() == ',') << piece;
      }
    }
  }
}
