#include "kit/desktop_chooser.h"

#include <gtk/gtk.h>

#include <wx/dialog.h>

namespace {

GtkFileChooser* fileChooserOf(wxDialog& chooser) {
  GtkWidget* widget = chooser.GetHandle();
  return widget && GTK_IS_FILE_CHOOSER(widget) ? GTK_FILE_CHOOSER(widget) : nullptr;
}

}  // namespace

std::string chosenName(wxDialog& chooser) {
  GtkFileChooser* gtk = fileChooserOf(chooser);
  if (!gtk) return {};
  gchar* name = gtk_file_chooser_get_filename(gtk);
  std::string chosen = name ? name : "";
  g_free(name);
  return chosen;
}

std::vector<std::string> chosenNames(wxDialog& chooser) {
  std::vector<std::string> chosen;
  GtkFileChooser* gtk = fileChooserOf(chooser);
  if (!gtk) return chosen;
  GSList* names = gtk_file_chooser_get_filenames(gtk);
  for (GSList* name = names; name; name = name->next) chosen.emplace_back(static_cast<const char*>(name->data));
  g_slist_free_full(names, g_free);
  return chosen;
}

void startChooserIn(wxDialog& chooser, const std::string& folder) {
  GtkFileChooser* gtk = fileChooserOf(chooser);
  if (gtk && !folder.empty()) gtk_file_chooser_set_current_folder(gtk, folder.c_str());
}

void startChooserOn(wxDialog& chooser, const std::string& file) {
  GtkFileChooser* gtk = fileChooserOf(chooser);
  if (gtk && !file.empty()) gtk_file_chooser_set_filename(gtk, file.c_str());
}
