#include "kit/tooltip_kit.h"

#include <gtk/gtk.h>

#include <cstring>

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/tooltip.h>

#include "core/brisvane_app.h"

namespace {

// Calls `act` for every tip window the toolkit has shown.
template <class Act>
void forShownTipWindows(Act act) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (gtk_window_get_window_type(GTK_WINDOW(window)) != GTK_WINDOW_POPUP || !gtk_widget_get_visible(window))
      continue;
    const char* name = gtk_widget_class_get_css_name(GTK_WIDGET_GET_CLASS(window));
    if (name && std::strcmp(name, "tooltip") == 0) act(window);
  }
  g_list_free(windows);
}

// Sees every event before its window does: a menu or a window of the
// program that opens hides the tip.
class ToolTipHider : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU_OPEN) {
      hideShownToolTips();
    } else if (type == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown() &&
               dynamic_cast<wxTopLevelWindow*>(event.GetEventObject())) {
      hideShownToolTips();
    }
    return Event_Skip;
  }
};

// The toolkit asks a widget for its tip also while a modal dialog holds the
// input (the widget disabled, or outside the dialog's grab): the tip of the
// cell or button that the pointer crosses on its way to the dialog would
// show over it. Such a widget shows no tip.
gboolean refuseTipBelowModalDialog(GtkWidget* widget, gint, gint, gboolean, GtkTooltip*, gpointer) {
  GtkWidget* grab = gtk_grab_get_current();
  const bool held = grab && widget != grab && !gtk_widget_is_ancestor(widget, grab);
  if (held || !gtk_widget_is_sensitive(widget)) g_signal_stop_emission_by_name(widget, "query-tooltip");
  return FALSE;
}

// Every widget that is asked for a tip gets the guard above once, before the
// toolkit's own answer (an emission hook cannot hold the question itself).
gboolean guardTipQueries(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  static const char* const kGuarded = "brisvane-tip-guard";
  if (count == 0) return TRUE;
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
  if (widget && !g_object_get_data(G_OBJECT(widget), kGuarded)) {
    g_object_set_data(G_OBJECT(widget), kGuarded, widget);
    g_signal_connect(widget, "query-tooltip", G_CALLBACK(refuseTipBelowModalDialog), nullptr);
  }
  return TRUE;  // stays for every later question
}

}  // namespace

void setUpToolTips() {
  wxToolTip::Enable(true);
  wxToolTip::SetDelay(theApp.getTooltipInitialDelay());
  wxToolTip::SetAutoPop(theApp.getTooltipAutoPopDelay());
  static ToolTipHider* hider = nullptr;
  if (!hider && wxTheApp) {
    // Lives as long as the program: filters are looked at to its end.
    hider = new ToolTipHider;
    wxEvtHandler::AddFilter(hider);
    g_signal_add_emission_hook(g_signal_lookup("query-tooltip", GTK_TYPE_WIDGET), 0, guardTipQueries,
                               nullptr, nullptr);
  }
}

void hideShownToolTips() {
  forShownTipWindows([](GtkWidget* window) { gtk_widget_hide(window); });
}

bool isToolTipShown() {
  bool shown = false;
  forShownTipWindows([&](GtkWidget*) { shown = true; });
  return shown;
}
