#include "kit/window_ownership.h"

#include <gtk/gtk.h>

#include <wx/dialog.h>
#include <wx/toplevel.h>

namespace {

GtkWindow* gtkWindowOf(wxTopLevelWindow* window) {
  return window && window->GetHandle() ? GTK_WINDOW(window->GetHandle()) : nullptr;
}

}  // namespace

wxDialog* runningModalDialog() {
  // Windows are listed in the order they were made: the last modal one is
  // the innermost.
  wxDialog* innermost = nullptr;
  for (wxWindow* top : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(top);
    if (dialog && dialog->IsModal() && dialog->IsShown()) innermost = dialog;
  }
  return innermost;
}

void setModalOwner(wxDialog& dialog, wxTopLevelWindow* owner) {
  GtkWindow* window = gtkWindowOf(&dialog);
  if (!window) return;
  // The toolkit would choose the active window, which may be one beside
  // the dialogs: a dialog transient for it joins its group, and its grab
  // would then leave the real owner open to input.
  dialog.SetWindowStyleFlag(dialog.GetWindowStyleFlag() | wxDIALOG_NO_PARENT);
  GtkWindow* parent = owner != &dialog ? gtkWindowOf(owner) : nullptr;
  gtk_window_set_transient_for(window, parent);
}

void keepAbove(wxTopLevelWindow& window, wxTopLevelWindow& below) {
  GtkWindow* upper = gtkWindowOf(&window);
  GtkWindow* lower = &below != &window ? gtkWindowOf(&below) : nullptr;
  GdkWindow* shown = upper ? gtk_widget_get_window(GTK_WIDGET(upper)) : nullptr;
  GdkWindow* under = lower ? gtk_widget_get_window(GTK_WIDGET(lower)) : nullptr;
  if (shown && under) gdk_window_set_transient_for(shown, under);
}

void keepBesideDialogs(wxTopLevelWindow& window, wxTopLevelWindow* owner) {
  GtkWindow* gtkWindow = gtkWindowOf(&window);
  if (!gtkWindow) return;
  gtk_window_set_transient_for(gtkWindow, nullptr);
  if (!gtk_window_has_group(gtkWindow)) {
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, gtkWindow);
    g_object_unref(group);  // the window holds it
  }
  GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(gtkWindow));
  GtkWindow* gtkOwner = owner != &window ? gtkWindowOf(owner) : nullptr;
  GdkWindow* above = gtkOwner ? gtk_widget_get_window(GTK_WIDGET(gtkOwner)) : nullptr;
  if (shown && above) gdk_window_set_transient_for(shown, above);
}
