/*
 * Keeps the registered main window in one file-wide pointer, null until set.
 */
#include "kit/main_window_link.h"

namespace {

MainWindowLink* theLink = nullptr;

}  // namespace

MainWindowLink* mainWindowLink() { return theLink; }

void setMainWindowLink(MainWindowLink* window) { theLink = window; }
