// Answers the desktop's file or folder chooser (GTK's) as a user does: once
// it shows, goes to a folder, chooses names in it and opens them. The names
// are the file system's bytes, so that tests can choose names that are not
// UTF-8, which the chooser lists as they are.
#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "tests/kit/gui_test_support.h"

// The desktop's file or folder chooser on the screen, if one is.
inline GtkWidget* shownDesktopChooser() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at; at = at->next) {
    auto* window = static_cast<GtkWidget*>(at->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(window) && gtk_widget_get_mapped(window)) found = window;
  }
  g_list_free(windows);
  return found;
}

class DesktopChooserAnswer : public wxTimer {
 public:
  // In `folder`, its files chosen, then Open; `names` are the files the
  // folder holds (none: the folder itself is chosen).
  DesktopChooserAnswer(std::string folder, std::vector<std::string> names)
      : folder_(std::move(folder)), names_(std::move(names)) {
    Start(30);
  }
  // Whether the chooser showed the folder with the names chosen and was
  // opened.
  bool answered() const { return answered_; }
  // The folder the chooser showed when it opened.
  const std::string& openedIn() const { return openedIn_; }

  // How many choosers showed again after the answer (each is cancelled).
  int shownAgain() const { return shownAgain_; }

  void Notify() override {
    GtkWidget* dialog = shownDesktopChooser();
    if (!dialog) return;
    if (done_) {
      ++shownAgain_;
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
      return;
    }
    done_ = true;
    Stop();  // not again while this answer waits for the chooser
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    // The chooser may take its start folder only as it settles.
    pumpUntil([&] {
      gchar* opened = gtk_file_chooser_get_current_folder(chooser);
      if (opened) openedIn_ = opened;
      g_free(opened);
      return opened != nullptr;
    });
    gtk_file_chooser_set_current_folder(chooser, folder_.c_str());
    const bool there = pumpUntil([&] {
      gchar* now = gtk_file_chooser_get_current_folder(chooser);
      const bool same = now && folder_ == now;
      g_free(now);
      return same;
    });
    std::vector<std::string> wanted;
    for (const std::string& name : names_) wanted.push_back(folder_ + "/" + name);
    std::sort(wanted.begin(), wanted.end());
    // Everything in the folder, as Ctrl+A in its list: the folder holds
    // just the names to choose. The folder loads in the background: they
    // are chosen once listed.
    const bool chosen = there && pumpUntil([&] {
      if (wanted.empty()) return true;
      gtk_file_chooser_select_all(chooser);
      return chosenNames(chooser) == wanted;
    });
    answered_ = chosen;
    gtk_dialog_response(GTK_DIALOG(dialog), chosen ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    Start(30);
  }

 private:
  static std::vector<std::string> chosenNames(GtkFileChooser* chooser) {
    std::vector<std::string> names;
    GSList* list = gtk_file_chooser_get_filenames(chooser);
    for (GSList* at = list; at; at = at->next) names.emplace_back(static_cast<const char*>(at->data));
    g_slist_free_full(list, g_free);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string folder_;
  std::vector<std::string> names_;
  std::string openedIn_;
  bool answered_ = false;
  bool done_ = false;
  int shownAgain_ = 0;
};
