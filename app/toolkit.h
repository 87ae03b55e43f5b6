// The window toolkit (wxWidgets) for the life of the program's windows. It is
// started only once the start-up knows that windows are wanted, so the
// options that need no display run without one.
#pragma once

#include <string>

#include <wx/string.h>

class Toolkit {
 public:
  Toolkit() = default;
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;
  ~Toolkit() { stop(); }

  // Starts it (once); false (with `error`) when there is no display.
  bool start(const char* programPath, std::string* error);
  bool isRunning() const { return running_; }
  void stop();

 private:
  bool running_ = false;
};

// The text the system box shows: any bytes readable, a very long text cut
// in its middle, a path free to break after its slashes.
wxString systemBoxText(const std::string& text);
// The system box with only an OK button: with the toolkit when it runs,
// otherwise on standard error.
void showSystemBox(const Toolkit& toolkit, const std::string& text, const std::string& caption);
