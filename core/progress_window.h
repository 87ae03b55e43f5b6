// The progress window of long operations (a download that is not quiet).
// The window itself belongs to the GUI, which installs how one is made;
// without that, work goes on without a window and is never cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  // Shows `text` and sets the bar's range and redraw step; the position
  // goes to `lower`.
  virtual void setRange(const std::string& text, int64_t lower, int64_t upper, int64_t step) = 0;
  virtual void setPos(int64_t position) = 0;
  // The user pressed its cancel button (the window then closes itself).
  virtual bool isCancelled() const = 0;
};

using ProgressWindowFactory = std::function<std::unique_ptr<ProgressWindow>()>;

// Installed by the GUI from the main thread; an empty factory removes it.
void installProgressWindowFactory(ProgressWindowFactory factory);

// A new, shown progress window; null when none can be made.
std::unique_ptr<ProgressWindow> createProgressWindow();

// The cancel flag of the progress window that `window` points to; false
// without a window.
bool isProgressCancelled(const ProgressWindow* window);
