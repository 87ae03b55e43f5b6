/*
 * Keeps one process-wide language module, guarded by a mutex and shared by every LangString.
 * Constructing a LangString loads the named or default module only when that name differs,
 * ignoring case, from the current one. A module file is parsed into id-to-text pairs with escapes
 * expanded. Get gives an empty text when the id or the module is missing, and Load copies into a
 * caller's buffer without splitting a UTF-8 character. UnloadLibrary and SetModuleFolder clear the
 * current name, so the next construction loads anew.
 */
#include "wlib/langstring.h"

#include <strings.h>

#include <cstring>
#include <mutex>

#include "platform/files.h"
#include "platform/program_path.h"

namespace {

struct ProcessLanguage {
  std::mutex mutex;
  std::string defaultName = "WWLangEN.lng";
  std::string moduleFolder;  // empty: the executable's folder
  std::string currentName;
  std::shared_ptr<const LanguageModule> module;
};

ProcessLanguage& processLanguage() {
  // A function-local static is built on first use, with thread-safe initialisation.
  static ProcessLanguage state;
  return state;
}

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash as the last character is kept as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == 'n') out += '\n';
    else if (next == 't') out += '\t';
    else if (next == '\\') out += '\\';
    else {
      // An unknown escape keeps both characters, so "\x" stays "\x".
      out += '\\';
      out += next;
    }
  }
  return out;
}

std::string folderOfExecutable() {
  const std::string exe = platform::executablePath();
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

// Cuts a UTF-8 text to at most `limit` bytes without splitting a character.
size_t utf8Cut(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

LanguageModule LanguageModule::parse(std::string_view text) {
  LanguageModule module;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Lines are split at LF, and a trailing CR is removed so CRLF files read the same.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    // Only lines of 1 to 9 digits, a tab and a text count. Nine digits keep the id below 2^32.
    if (tab == std::string_view::npos || tab == 0 || tab > 9) continue;
    uint32_t id = 0;
    bool digits = true;
    for (char c : line.substr(0, tab)) {
      if (c < '0' || c > '9') digits = false;
      else id = id * 10 + static_cast<uint32_t>(c - '0');
    }
    // For a duplicate id the later line wins.
    if (!digits) continue;
    module.texts_[id] = unescape(line.substr(tab + 1));
  }
  return module;
}

std::shared_ptr<const LanguageModule> LanguageModule::load(const std::string& path) {
  std::string text;
  // An unreadable file gives no module; every Get then gives an empty text.
  if (!platform::readWholeFile(path, &text)) return nullptr;
  return std::make_shared<const LanguageModule>(parse(text));
}

const std::string& LanguageModule::text(uint32_t id) const {
  // A static empty string keeps the returned reference valid.
  static const std::string kNone;
  const auto found = texts_.find(id);
  return found == texts_.end() ? kNone : found->second;
}

LangString::LangString(const char* moduleName) {
  ProcessLanguage& state = processLanguage();
  std::lock_guard lock(state.mutex);
  const std::string name = moduleName ? std::string(moduleName) : state.defaultName;
  // A failed load still records the name, so that name is not tried again until it changes or the
  // current name is cleared.
  if (strcasecmp(name.c_str(), state.currentName.c_str()) != 0) {
    const std::string folder = state.moduleFolder.empty() ? folderOfExecutable() : state.moduleFolder;
    // A name that contains a slash is taken as a path.
    const std::string path = name.find('/') == std::string::npos ? folder + "/" + name : name;
    state.module = LanguageModule::load(path);
    state.currentName = name;
  }
  // Each LangString holds its own share of the module, so a later load under another name does not
  // take it away.
  module_ = state.module;
}

int LangString::Load(uint32_t id, char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  const std::string text = Get(id);
  // Size - 1 leaves room for the NUL; the return value is the number of bytes copied.
  const size_t length = utf8Cut(text, static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

std::string LangString::Get(uint32_t id) const { return module_ ? module_->text(id) : std::string(); }

void LangString::UnloadLibrary() {
  ProcessLanguage& state = processLanguage();
  std::lock_guard lock(state.mutex);
  // LangStrings that already exist keep their module; only later constructions load anew.
  state.module.reset();
  state.currentName.clear();
}

void LangString::SetDefaultName(std::string name) {
  ProcessLanguage& state = processLanguage();
  std::lock_guard lock(state.mutex);
  state.defaultName = std::move(name);
}

std::string LangString::DefaultName() {
  ProcessLanguage& state = processLanguage();
  std::lock_guard lock(state.mutex);
  return state.defaultName;
}

void LangString::SetModuleFolder(std::string folder) {
  ProcessLanguage& state = processLanguage();
  std::lock_guard lock(state.mutex);
  // A module of another folder is loaded anew under the same name: the one
  // loaded (or not found) in the old folder is no longer the current one.
  if (folder != state.moduleFolder) state.currentName.clear();
  state.moduleFolder = std::move(folder);
}

std::string LangString::ModuleFolder() {
  ProcessLanguage& state = processLanguage();
  std::lock_guard lock(state.mutex);
  // An empty folder means the executable's folder, or "." when its path has no slash.
  return state.moduleFolder.empty() ? folderOfExecutable() : state.moduleFolder;
}
