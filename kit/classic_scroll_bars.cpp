/*
 * Turns off GTK overlay scrolling when the window's native widget is a scrolled window, otherwise
 * does nothing.
 */
#include "kit/classic_scroll_bars.h"

#include <gtk/gtk.h>

#include <wx/window.h>

void showClassicScrollBars(wxWindow& window) {
  GtkWidget* widget = static_cast<GtkWidget*>(window.GetHandle());
  if (widget && GTK_IS_SCROLLED_WINDOW(widget))
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
}
