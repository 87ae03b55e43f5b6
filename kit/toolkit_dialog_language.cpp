#include "kit/toolkit_dialog_language.h"

#include <clocale>
#include <cstdlib>

#include "core/app_language.h"

// gettext keeps the translations it found, keyed by the messages locale's
// name; raising this counter, which the C library exports for the purpose,
// makes it look them up again under a new LANGUAGE.
extern "C" int _nl_msg_cat_cntr;

namespace {

// The catalogue language of an interface language code.
const char* catalogueLanguage(std::string_view code) {
  if (code == "FR") return "fr";
  if (code == "ES") return "es";
  return "en";
}

}  // namespace

void ToolkitDialogLanguage::prepareEnvironment() { ::setenv("LANGUAGE", "", 0); }

ToolkitDialogLanguage::ToolkitDialogLanguage() : ToolkitDialogLanguage(interfaceLanguageCode()) {}

ToolkitDialogLanguage::ToolkitDialogLanguage(std::string_view code) {
  const char* language = std::getenv("LANGUAGE");
  language_ = language ? language : "";
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  messages_ = messages ? messages : "C";
  ::setenv("LANGUAGE", catalogueLanguage(code), 1);
  if (messages_ == "C" || messages_ == "POSIX") std::setlocale(LC_MESSAGES, "C.UTF-8");
  ++_nl_msg_cat_cntr;
}

ToolkitDialogLanguage::~ToolkitDialogLanguage() {
  // An empty LANGUAGE counts as unset; the variable is not taken out of the
  // environment, whose list other threads may be reading.
  ::setenv("LANGUAGE", language_.c_str(), 1);
  std::setlocale(LC_MESSAGES, messages_.c_str());
  ++_nl_msg_cat_cntr;
}
