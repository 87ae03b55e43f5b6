// ProgressWin: the modeless progress window of long operations on the main
// thread (template 104): the header picture, a line of text, a bar and
// Cancel. It redraws the bar only when the position moved by at least the
// step, and at most every kProgressDrawInterval: a position that comes
// sooner is drawn when that time is over (by a timer, so the last one shows
// also when no other follows). A run that steps the bar once per file thus
// costs a few dozen draws a second, not one per file. Cancel sets the
// window's own flag and hides it; the owner keeps the object and destroys it
// when the work is over, so calls after a cancel are safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/progress_window.h"
#include <wx/timer.h>

#include "kit/bv_dialog.h"

inline constexpr int kProgressBarId = 1056;
inline constexpr int kProgressTextId = 1057;
inline constexpr int kProgressPictureId = 1058;
// The least time between two draws of the bar, in ms (25 a second).
inline constexpr std::uint32_t kProgressDrawInterval = 40;

class ProgressWin : public CBVDialog {
 public:
  explicit ProgressWin(wxWindow* parent = nullptr);
  ~ProgressWin() override;

  bool Create() { return CreateDialog(); }
  void setRange(const char* text, int lower, int upper, int step);
  int setPos(int pos);
  bool isCancelled() const { return cancelled_; }
  // How many times the bar was redrawn (tests).
  int redrawCount() const { return redraws_; }
  int currentPos() const { return current_; }

  // Called by Cancel (the button, or OnCancel), after the flag is set.
  void setCancelNotice(std::function<void()> notice) { cancelNotice_ = std::move(notice); }
  void setTexts() override;
  void OnCancel() override;

 protected:
  bool OnInitDialog() override;

 private:
  // Draws the current position now.
  void draw();
  void onDrawTimer(wxTimerEvent& event);

  int step_ = 1;
  int lastShown_ = 0;
  int current_ = 0;
  bool cancelled_ = false;
  int redraws_ = 0;
  int rangeLower_ = 0;
  // When the bar was last drawn (getTickCount), if ever.
  std::uint32_t lastDrawTick_ = 0;
  bool drawn_ = false;
  // Draws a position that came too soon after the last draw.
  wxTimer drawTimer_;
  std::function<void()> cancelNotice_;
};

// Makes core's createProgressWindow give shown ProgressWins (main thread).
// Asked for on a worker, the window is made and driven on the main thread,
// as the worker's calls come, until removeProgressWindows.
void installProgressWindows();
// The program's end (main thread): no progress window is made any more, and
// the workers' calls reach no window.
void removeProgressWindows();

// The progress window made last that is shown, or null (main thread): a
// box raised during its work stands above it.
ProgressWin* shownProgressWindow();
