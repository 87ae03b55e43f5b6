// LangString: the texts of the user interface, looked up by numeric string
// id in the language module of the chosen language. A language module is a
// UTF-8 file "BVLang<CC>.lng" beside the program: one "id<TAB>text" per
// line, with \n, \t and \\ escapes; empty lines and lines starting with '#'
// are skipped.
//
// One module is in use for the whole process. Making a LangString selects a
// module by name (or the process-wide default name); a different name than
// the current one, compared ignoring case, replaces the module, and a name
// whose load failed is not tried again until another name is asked for.
// Each LangString keeps the module that was current when it was made, so a
// worker reading texts is never disturbed by a change of language on the
// main thread. The window halves (window texts and tooltips) live with the
// windows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// The texts of one language module.
class LanguageModule {
 public:
  // Parses the text of a module; malformed lines are skipped.
  static LanguageModule parse(std::string_view text);
  // Loads a module file; nothing when it can't be read.
  static std::shared_ptr<const LanguageModule> load(const std::string& path);

  // The text of an id, "" when the module has none.
  const std::string& text(uint32_t id) const;
  const std::map<uint32_t, std::string>& texts() const { return texts_; }

 private:
  std::map<uint32_t, std::string> texts_;
};

class LangString {
 public:
  // `moduleName` null takes the default name. A bare name is looked for in
  // the module folder; a path is taken as it stands.
  explicit LangString(const char* moduleName = nullptr);

  // Copies the text of `id` into `buffer` (at most size - 1 bytes, never
  // splitting a character, always ending with a NUL) and returns its length;
  // 0 when the id has no text.
  int Load(uint32_t id, char* buffer, int size) const;
  // The text of `id`, "" when it has none.
  std::string Get(uint32_t id) const;

  // Frees the current module (the program's end).
  static void UnloadLibrary();

  // The name a LangString made without one selects ("WWLangEN.lng" at
  // first); the application points it at its language's module.
  static void SetDefaultName(std::string name);
  static std::string DefaultName();
  // Folder of the modules; the executable's folder unless set.
  static void SetModuleFolder(std::string folder);
  static std::string ModuleFolder();

 private:
  std::shared_ptr<const LanguageModule> module_;
};
