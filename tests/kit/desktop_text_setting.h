// The desktop's font and text resolution, set for a test as the desktop's
// settings service sets them, and put back when the object goes.
#pragma once

#include <string>

#include <gtk/gtk.h>

class DesktopTextSetting {
 public:
  DesktopTextSetting(const char* font, int dpi) {
    GtkSettings* settings = gtk_settings_get_default();
    gchar* name = nullptr;
    g_object_get(settings, "gtk-font-name", &name, "gtk-xft-dpi", &dpi_, nullptr);
    font_ = name ? name : "";
    g_free(name);
    g_object_set(settings, "gtk-font-name", font, "gtk-xft-dpi", dpi * 1024, nullptr);
  }
  ~DesktopTextSetting() {
    g_object_set(gtk_settings_get_default(), "gtk-font-name", font_.c_str(), "gtk-xft-dpi", dpi_, nullptr);
  }
  DesktopTextSetting(const DesktopTextSetting&) = delete;
  DesktopTextSetting& operator=(const DesktopTextSetting&) = delete;

 private:
  std::string font_;
  gint dpi_ = -1;
};
