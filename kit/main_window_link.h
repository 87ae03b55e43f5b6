// The main window as the dialogs beneath it reach it: one accessor that
// answers null while there is no main window (the dialogs also run on their
// own, and some are opened before or after it lives). The main window
// registers itself for its lifetime.
#pragma once

class MainWindowLink {
 public:
  virtual ~MainWindowLink() = default;
  // Shows the splash option's check image from the setting IsHideSplash.
  virtual void updateHideSplashBtn() = 0;
  // Reloads every text of the window from the current language module.
  virtual void setTexts() = 0;
};

// The main window, or null.
MainWindowLink* mainWindowLink();
// Registers the main window (null: none). Main thread only.
void setMainWindowLink(MainWindowLink* window);
