/*
 * Runs the program's file, folder and sound choosers and moves names in and out of GTK's file
 * chooser as raw file-system bytes. runChooserHere picks the dialog by request kind: Sound goes to
 * showSoundFileDialog, Folder to a wxDirDialog, and the other kinds to a wxFileDialog styled for
 * saving or opening. The Folder and file choosers are started in the request's folder, then
 * runMade hands them to the made callback, runs them through CBVDialog::RunToolkitDialog and reads
 * the names back. The GTK helpers do nothing, or return empty, when the dialog's handle is not a
 * GTK file chooser.
 */
#include "kit/desktop_chooser.h"

#include <gtk/gtk.h>

#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include "kit/bv_dialog.h"
#include "kit/sound_file_dialog.h"
#include "kit/toolkit_dialog_language.h"

namespace {

GtkFileChooser* fileChooserOf(wxDialog& chooser) {
  GtkWidget* widget = chooser.GetHandle();
  return widget && GTK_IS_FILE_CHOOSER(widget) ? GTK_FILE_CHOOSER(widget) : nullptr;
}

// Runs a made chooser: its names, or nothing when cancelled.
std::optional<std::vector<std::string>> runMade(wxDialog& dialog, bool many,
                                                const std::function<void(wxDialog&)>& made) {
  if (made) made(dialog);
  if (CBVDialog::RunToolkitDialog(dialog) != wxID_OK) return std::nullopt;
  // The names' bytes: a name not in UTF-8 is chosen as it is.
  if (many) return chosenNames(dialog);
  // An OK with no filename counts as cancelled, so a single-choice result never holds an empty
  // name.
  const std::string chosen = chosenName(dialog);
  if (chosen.empty()) return std::nullopt;
  return std::vector<std::string>{chosen};
}

}  // namespace

std::string chosenName(wxDialog& chooser) {
  GtkFileChooser* gtk = fileChooserOf(chooser);
  if (!gtk) return {};
  // The returned string is the caller's to free; it is copied into the result first so that g_free
  // can release it.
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
  // Frees each name and the list itself, after all of them have been copied.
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

std::optional<std::vector<std::string>> runChooserHere(wxWindow* owner, const ChooserRequest& request,
                                                       const std::function<void(wxDialog&)>& made) {
  using Kind = ChooserRequest::Kind;
  // The sound dialog takes the callback itself and yields one name, which is wrapped here in a
  // one-element list.
  if (request.kind == Kind::Sound) {
    const std::optional<std::string> sound = showSoundFileDialog(owner, request.start, request.title, made);
    if (!sound) return std::nullopt;
    return std::vector<std::string>{*sound};
  }
  // Its own texts (places, buttons) in the interface language as well.
  const ToolkitDialogLanguage language;
  const wxString title = wxString::FromUTF8(request.title);
  if (request.kind == Kind::Folder) {
    wxDirDialog dialog(owner, title, wxString(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    // Names as bytes, in and out: a folder not named in UTF-8 is chosen as it is.
    startChooserIn(dialog, request.start);
    return runMade(dialog, false, made);
  }
  const bool save = request.kind == Kind::SaveFile;
  // Opening allows several files, so runMade then reads every name; saving reads only one.
  const long style = save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST;
  const wxString filters =
      request.filters.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wxString::FromUTF8(request.filters);
  wxFileDialog dialog(owner, title, wxString(), wxString::FromUTF8(request.fileName), filters, style);
  dialog.SetFilterIndex(0);
  startChooserIn(dialog, request.start);
  // The proposed name again: moving to the folder may have cleared it.
  if (save && !request.start.empty() && !request.fileName.empty()) dialog.SetFilename(wxString::FromUTF8(request.fileName));
  return runMade(dialog, !save, made);
}
