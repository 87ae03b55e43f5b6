// How a result row lays out its texts, apart from any drawing: the snippet
// cut into lines that fit the row's width, and a highlighted text cut into
// runs of equal highlight code, each with its background colour. Texts are
// UTF-8 with one highlight code per byte; lines and runs never split a
// character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The width in pixels of a text in the font being drawn.
using TextMeasure = std::function<int(std::string_view text)>;

// The number of bytes of `text` that go on a line `width` pixels wide: as
// many characters as fit, found by halving; a line longer than 20
// characters that would end inside a word ends instead at the last space
// among the 20 characters before, and the space begins the next line. At
// least one character, so a snippet always advances.
std::size_t fitLine(std::string_view text, int width, const TextMeasure& measure);

struct HighlightRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::uint8_t code = 0;
};
// The runs of equal code over the first `length` bytes (codes missing past
// the end of `codes` count as 0).
std::vector<HighlightRun> highlightRuns(const std::vector<std::uint8_t>& codes, std::size_t length);

// The lines a row of a file on a medium shows until its snippet comes: the
// medium's name (the source's description) and its label, those that are
// not empty; never its raw identity, which tells the user nothing.
std::vector<std::string> mediumLines(const std::string& description, const std::string& label);

// The background (0x00BBGGRR) of a found word with code `code`: six colours
// in turn from code 1; none for code 0, which is drawn on the row's own
// background.
std::optional<std::uint32_t> highlightColour(std::uint8_t code);
