#include "ui/main_window_texts.h"

#include <algorithm>

#include "core/app_language.h"
#include "core/status_line.h"
#include "wlib/langstring.h"

std::string fillTextArgument(const std::string& text, const std::string& argument) {
  std::string out;
  bool filled = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' as the last character is copied as it stands.
    if (text[i] != '%' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    if (text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    // An 'l' prefix is skipped only when a character follows it, so "%ld files" with "12" gives
    // "12 files".
    if (text[end] == 'l' && end + 1 < text.size()) ++end;
    const char conversion = text[end];
    if (!filled && (conversion == 'd' || conversion == 'i' || conversion == 'u' || conversion == 's')) {
      out += argument;
      filled = true;
      i = end;
      continue;
    }
    // A later placeholder or unknown conversion keeps its '%', and its letters are copied on the
    // next passes: "%d of %d" with "3" gives "3 of %d".
    out += text[i];
  }
  return out;
}

int resultCountStringId(std::int32_t count, std::int32_t maxResults) {
  if (count == 1) return 37;
  // Tested after one, so with a cap of 1 a single result still gets 37.
  if (count == maxResults) return 38;
  return 36;
}

std::string resultCountText(std::int32_t count, std::int32_t maxResults, const LangString& texts) {
  return fillTextArgument(texts.Get(resultCountStringId(count, maxResults)), std::to_string(count));
}

std::string trayTipText(const std::string& statusText, std::int32_t filesDone, std::int32_t filesTotal,
                        std::int32_t filesIndexed, bool indexThreadBusy, const LangString& texts) {
  if (!statusText.empty()) return cutAtCharacter(statusText, 127);
  if (filesTotal < 1) return trayText(113, texts);
  if (indexThreadBusy) {
    // Widened to 64 bits so filesDone times 100 cannot overflow; 250 of 1000 gives 25.
    const std::int64_t percent = static_cast<std::int64_t>(filesDone) * 100 / filesTotal;
    return fillTextArgument(texts.Get(110), std::to_string(percent));
  }
  return indexingDoneText(filesIndexed, texts);
}

std::string indexingDoneText(std::int32_t filesIndexed, const LangString& texts) {
  const std::string text = texts.Get(111);
  if (text.empty()) return "??";
  // The count is written as the module's language groups digits (as sizes
  // are in the results): "10\u00A0041 fichiers", "10.041 archivos".
  const std::string language = languageCodeForLocale(texts.Get(kTextLocaleName));
  // A negative count is shown as 0.
  return fillTextArgument(text, languageNumberText(language, static_cast<std::uint64_t>(std::max(filesIndexed, 0))));
}

std::string versionStatusText(const std::string& version, const LangString& texts) {
  constexpr std::uint32_t kTextVersion = 758;
  return texts.Get(kTextVersion) + ": " + version;
}

bool isBlankStatusLine(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

std::string trayText(std::uint32_t id, const LangString& texts) {
  std::string text = texts.Get(id);
  return text.empty() ? "??" : text;
}
