// The desktop's folder dialog speaks the interface language, whatever the
// desktop's: its places and its buttons as well as its title. The fr and es
// system locales need not be generated (a fresh machine has only C and
// C.UTF-8): the messages come from the toolkit's own catalogues.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "kit/folder_picker.h"
#include "kit/toolkit_dialog_language.h"
#include "tests/kit/desktop_chooser_answer.h"
#include "tests/kit/gui_test_support.h"
#include "wlib/langstring.h"

namespace {

void collectTexts(GtkWidget* widget, std::set<std::string>& texts) {
  if (GTK_IS_LABEL(widget)) texts.insert(gtk_label_get_text(GTK_LABEL(widget)));
  if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget))) {
    std::string label = gtk_button_get_label(GTK_BUTTON(widget));
    std::erase(label, '_');
    texts.insert(label);
  }
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget),
        +[](GtkWidget* child, gpointer found) { collectTexts(child, *static_cast<std::set<std::string>*>(found)); },
        &texts);
  }
}

}  // namespace

TEST(FolderPickerLanguage, TheDialogsOwnTextsAreInTheInterfaceLanguage) {
  const struct {
    const char* messagesLocale;  // the desktop's
    const char* desktopLanguage;
  } desktops[] = {{"C", ""}, {"C.UTF-8", "de"}};
  const struct {
    const char* module;
    const char* cancel;
    const char* recent;
  } languages[] = {{"BVLangEN.lng", "Cancel", "Recent"},
                   {"BVLangES.lng", "Cancelar", "Recientes"},
                   {"BVLangFR.lng", "Annuler", "R\u00e9cents"}};
  std::string folder = ::testing::TempDir() + "folders-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder.data()));
  const char* desktopLanguage = std::getenv("LANGUAGE");
  const std::optional<std::string> languageBefore =
      desktopLanguage ? std::optional<std::string>(desktopLanguage) : std::nullopt;
  const std::string messagesBefore = std::setlocale(LC_MESSAGES, nullptr);
  const std::string numbers = std::setlocale(LC_NUMERIC, nullptr);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "folders", wxPoint(50, 50), wxSize(300, 200));
  frame->Show();
  settle();
  for (const auto& desktop : desktops) {
    ASSERT_TRUE(std::setlocale(LC_MESSAGES, desktop.messagesLocale));
    ::setenv("LANGUAGE", desktop.desktopLanguage, 1);
    for (const auto& language : languages) {
      SCOPED_TRACE(std::string(desktop.messagesLocale) + " " + language.module);
      LangString::SetDefaultName(language.module);
      std::set<std::string> texts;
      bool seen = false;
      wxTimer whenShown;
      whenShown.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GtkWidget* dialog = shownDesktopChooser();
        if (seen || !dialog) return;
        seen = true;
        whenShown.Stop();
        // The places are listed once the dialog has looked for them.
        pumpUntil([&] {
          texts.clear();
          collectTexts(dialog, texts);
          return texts.count(language.recent) > 0;
        });
        wxUIActionSimulator().Char(WXK_ESCAPE);
      });
      whenShown.Start(30);
      EXPECT_EQ(browseForFolder(frame, folder, false), std::nullopt);
      ASSERT_TRUE(seen);
      std::string shown;
      for (const std::string& text : texts) shown += " [" + text + "]";
      EXPECT_TRUE(texts.count(language.cancel)) << "no " << language.cancel << " in" << shown;
      EXPECT_TRUE(texts.count(language.recent)) << "no " << language.recent;
      // The process is as it was: its messages locale, the desktop's
      // language, and numbers untouched all along.
      EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), desktop.messagesLocale);
      EXPECT_STREQ(std::getenv("LANGUAGE"), desktop.desktopLanguage);
      EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), numbers);
    }
  }
  LangString::SetDefaultName("BVLangEN.lng");
  std::setlocale(LC_MESSAGES, messagesBefore.c_str());
  if (languageBefore) {
    ::setenv("LANGUAGE", languageBefore->c_str(), 1);
  } else {
    ::unsetenv("LANGUAGE");
  }
  ::rmdir(folder.c_str());
  frame->Destroy();
  settle();
}

// The dialog language changes the environment on the main thread while
// other threads (the index update, searches, the sound player, the
// toolkit's own) may be reading it. Once the program has prepared the
// environment at start, only values change: the list those threads walk is
// never reallocated, and what the desktop set is kept.
TEST(ToolkitDialogLanguageEnvironment, PreparedAtStartTheListIsNeverReallocated) {
  const char* desktopLanguage = std::getenv("LANGUAGE");
  const std::optional<std::string> languageBefore =
      desktopLanguage ? std::optional<std::string>(desktopLanguage) : std::nullopt;
  const struct {
    const char* desktop;  // nullptr: not in the environment
    const char* prepared;
  } cases[] = {{nullptr, ""}, {"", ""}, {"de:en", "de:en"}};
  for (const auto& desktop : cases) {
    SCOPED_TRACE(desktop.desktop ? desktop.desktop : "(unset)");
    if (desktop.desktop) {
      ::setenv("LANGUAGE", desktop.desktop, 1);
    } else {
      ::unsetenv("LANGUAGE");
    }
    ToolkitDialogLanguage::prepareEnvironment();
    ASSERT_NE(std::getenv("LANGUAGE"), nullptr);
    EXPECT_STREQ(std::getenv("LANGUAGE"), desktop.prepared);
    char** const list = environ;
    for (const char* code : {"FR", "ES", "EN"}) {
      {
        const ToolkitDialogLanguage language(code);
        EXPECT_EQ(environ, list) << code;
        const ToolkitDialogLanguage nested("FR");
        EXPECT_STREQ(std::getenv("LANGUAGE"), "fr");
      }
      EXPECT_EQ(environ, list) << code;
      EXPECT_STREQ(std::getenv("LANGUAGE"), desktop.prepared);
    }
  }
  if (languageBefore) {
    ::setenv("LANGUAGE", languageBefore->c_str(), 1);
  } else {
    ::unsetenv("LANGUAGE");
  }
}
