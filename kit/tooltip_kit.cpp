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
