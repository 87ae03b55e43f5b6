// The desktop's own dialogs (GTK's file and folder choosers) take their
// texts (Recent, Home, Cancel, Open) from the process's message catalogues,
// chosen by the locale and LANGUAGE, not from the program's language
// module. While one of these dialogs is made and runs, a
// ToolkitDialogLanguage has the catalogues speak the interface language.
//
// Only the messages change: LANGUAGE names the language (where the messages
// locale is the plain "C", under which gettext ignores LANGUAGE, that
// category alone becomes "C.UTF-8", built into the C library), so that no
// fr or es locale needs to be generated. Numbers, dates and collation keep
// the process locale. Main thread only.
#pragma once

#include <string>
#include <string_view>

class ToolkitDialogLanguage {
 public:
  // The interface language in use.
  ToolkitDialogLanguage();
  // `code`: "EN", "ES" or "FR".
  explicit ToolkitDialogLanguage(std::string_view code);
  ToolkitDialogLanguage(const ToolkitDialogLanguage&) = delete;
  ToolkitDialogLanguage& operator=(const ToolkitDialogLanguage&) = delete;
  ~ToolkitDialogLanguage();

  // Puts LANGUAGE in the environment, empty (which counts as unset) where
  // it is missing. Called at start, before other threads run: the C library
  // reallocates the environment's list to add a variable, under a thread
  // that may be reading it, whereas a dialog's language then only replaces
  // the value of one already there.
  static void prepareEnvironment();

 private:
  std::string language_;  // LANGUAGE before, "" when unset
  std::string messages_;  // the messages locale before
};
