/*
 * Builds the clipboard texts. Paths are joined with "\r\n" line ends. For file text, each file is
 * read piece by piece, with blanks folded, under a byte limit and an optional stop flag that is
 * looked at between pieces.
 */
#include "ui/result_clipboard_text.h"

#include <vector>

#include "index/text/text_file.h"
#include "index/text/text_folds.h"

namespace {

// The text front hands out pieces of at most this many characters.
constexpr std::size_t kPieceChars = 19998;

}  // namespace

std::string pathListText(const std::vector<std::string>& paths) {
  std::string text;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // The first path gets its line end only once a second path follows, so a single path has none.
    if (i == 1) text += "\r\n";
    text += paths[i];
    if (i >= 1) text += "\r\n";
  }
  return text;
}

std::string filesText(const std::vector<std::string>& paths, const std::string& noText, std::size_t maxBytes,
                      const std::atomic<bool>* stop) {
  const auto stopped = [stop] { return stop && stop->load(); };
  std::string text;
  std::vector<char> piece(kPieceChars + 1);
  for (const std::string& path : paths) {
    if (text.size() > maxBytes || stopped()) break;
    text += path + "\r\n\r\n";
    if (auto file = fileOpen(path)) {
      // The limit is checked only before each piece, so the result can pass maxBytes by the last
      // piece and the separators.
      while (text.size() <= maxBytes && !stopped() && fileReadLine(piece.data(), piece.size(), *file)) {
        collapseSpaces(piece.data());
        text += piece.data();
      }
      fileClose(std::move(file));
    } else {
      text += noText;
    }
    text += "\r\n********************************\r\n";
  }
  return text;
}
