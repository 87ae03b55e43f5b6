#include "kit/progress_win.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/app.h>
#include <wx/gauge.h>

#include "core/tick_count.h"
#include "kit/lang_window.h"
#include "kit/skin_background.h"
#include "kit/wbutton.h"
#include "kit/window_thread_road.h"

namespace {

constexpr int kCancelId = 2;

const DialogTemplate& progressTemplate() {
  static const DialogTemplate window{104, 310, 80, {
      // The picture first, so the text and the bar lie over it where they meet.
      {kProgressPictureId, ControlKind::SkinButton, 3, 3, 75, 75, ""},
      {kCancelId, ControlKind::SkinButton, 142, 50, 77, 20, "Cancel"},
      {kProgressBarId, ControlKind::Progress, 75, 30, 227, 14, ""},
      {kProgressTextId, ControlKind::SkinButton, 71, 7, 226, 18, "Static"},
  }};
  return window;
}

// The gauge takes an int range; the window keeps the positions it was given.
int clampToInt(std::int64_t value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace

namespace {

// The progress windows that exist, in the order they were made.
std::vector<ProgressWin*>& liveProgressWindows() {
  static std::vector<ProgressWin*> windows;
  return windows;
}

}  // namespace

ProgressWin* shownProgressWindow() {
  const auto& windows = liveProgressWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if ((*it)->GetHandle() && (*it)->IsShown()) return *it;
  return nullptr;
}

ProgressWin::~ProgressWin() { std::erase(liveProgressWindows(), this); }

ProgressWin::ProgressWin(wxWindow* parent) : CBVDialog(progressTemplate(), parent) {
  liveProgressWindows().push_back(this);
  drawTimer_.SetOwner(this);
  Bind(wxEVT_TIMER, &ProgressWin::onDrawTimer, this, drawTimer_.GetId());
}

bool ProgressWin::OnInitDialog() {
  CBVDialog::OnInitDialog();
  cancelled_ = false;
  auto* text = control<WButton>(kProgressTextId);
  text->SetFlat();
  text->SetHotLook(false);
  text->SetTakesFocus(false);
  text->SetFixedSize(true);
  text->SetTextFont(-12, 400);
  auto* picture = control<WButton>(kProgressPictureId);
  picture->SetFlatBitmaps(headerBitmapId(), 0xFFC960, -1);
  picture->SetHotLook(false);
  picture->SetTakesFocus(false);
  // The picture ends where the text begins: the text paints the window's
  // background under it, which would cut a notch out of the picture.
  wxRect pictureRect = picture->GetRect();
  pictureRect.width = std::max(0, text->GetRect().x - pictureRect.x);
  picture->SetSize(pictureRect);
  auto* cancel = control<WButton>(kCancelId);
  cancel->SetFlatBitmaps(375, 0xFF00FF, 376);
  cancel->SetHoverCursor(IDC_HAND);
  SetWindowStyleFlag(GetWindowStyleFlag() & ~wxSTAY_ON_TOP);
  return true;
}

void ProgressWin::setTexts() {
  LangWindowText().SetWindowText(control<WButton>(kCancelId), 800);
  Refresh();
  Update();
}

void ProgressWin::setRange(const char* text, int lower, int upper, int step) {
  auto* bar = control<wxGauge>(kProgressBarId);
  if (!bar) return;
  bar->SetRange(std::max(1, clampToInt(std::int64_t{upper} - lower)));
  bar->SetValue(0);
  rangeLower_ = lower;
  control<WButton>(kProgressTextId)->SetText(text ? text : "");
  step_ = step;
  lastShown_ = lower;
  current_ = lower;
}

int ProgressWin::setPos(int pos) {
  // Positions are added in 64 bits: a step past the largest one stays there.
  if (pos < 0) pos = clampToInt(std::int64_t{current_} - pos);
  current_ = pos;
  if (!cancelled_ && std::llabs(std::int64_t{pos} - lastShown_) >= step_) {
    const std::uint32_t since = getTickCount() - lastDrawTick_;
    if (!drawn_ || since >= kProgressDrawInterval) draw();
    else if (!drawTimer_.IsRunning()) drawTimer_.StartOnce(static_cast<int>(kProgressDrawInterval - since));
  }
  return pos;
}

void ProgressWin::draw() {
  drawTimer_.Stop();
  if (auto* bar = control<wxGauge>(kProgressBarId)) {
    bar->SetValue(
        static_cast<int>(std::clamp<std::int64_t>(std::int64_t{current_} - rangeLower_, 0, bar->GetRange())));
    bar->Refresh();
    bar->Update();
    ++redraws_;
  }
  lastShown_ = current_;
  lastDrawTick_ = getTickCount();
  drawn_ = true;
}

void ProgressWin::onDrawTimer(wxTimerEvent&) {
  if (!cancelled_ && current_ != lastShown_) draw();
}

void ProgressWin::OnCancel() {
  // The owner holds the window and destroys it when its work ends; a cancel
  // only hides it, so the owner's further calls are safe.
  cancelled_ = true;
  drawTimer_.Stop();
  Hide();
  if (cancelNotice_) cancelNotice_();
}

namespace {

// The engine's progress window over a ProgressWin.
class ProgressWinHandle : public ProgressWindow {
 public:
  ProgressWinHandle() : window_(new ProgressWin(nullptr)) {
    window_->Create();
    window_->Show();
  }
  ~ProgressWinHandle() override {
    // Deleted at idle time, which nothing else may bring soon.
    window_->Destroy();
    wxWakeUpIdle();
  }
  void setRange(const std::string& text, int64_t lower, int64_t upper, int64_t step) override {
    window_->setRange(text.c_str(), clampToInt(lower), clampToInt(upper), clampToInt(step));
  }
  void setPos(int64_t position) override { window_->setPos(clampToInt(position)); }
  bool isCancelled() const override { return window_->isCancelled(); }

 private:
  ProgressWin* window_;
};

// The engine's progress window asked for on a worker (a sync run): the
// window lives on the main thread and the worker's calls are handed to it
// there, so the worker never touches a window and never waits for the main
// thread. Positions asked for meanwhile are joined into one hand-over.
class WorkerProgressHandle : public ProgressWindow {
 public:
  WorkerProgressHandle() : shared_(std::make_shared<Shared>()) {
    post([shared = shared_] {
      if (shared->ended) return;
      shared->window = new ProgressWin(nullptr);
      shared->window->setCancelNotice([shared] { shared->cancelled = true; });
      shared->window->Create();
      shared->window->Show();
    });
  }
  ~WorkerProgressHandle() override {
    post([shared = shared_] {
      shared->ended = true;
      if (!shared->window) return;
      shared->window->setCancelNotice(nullptr);
      shared->window->Destroy();
      shared->window = nullptr;
      wxWakeUpIdle();
    });
  }
  void setRange(const std::string& text, int64_t lower, int64_t upper, int64_t step) override {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->position.reset();
      shared_->steps = 0;
    }
    post([shared = shared_, text, lower, upper, step] {
      if (shared->window) shared->window->setRange(text.c_str(), clampToInt(lower), clampToInt(upper), clampToInt(step));
    });
  }
  void setPos(int64_t position) override {
    {
      std::lock_guard lock(shared_->mutex);
      if (position >= 0) {
        shared_->position = position;
        shared_->steps = 0;
      } else {
        shared_->steps -= position;
      }
      if (shared_->queued) return;
      shared_->queued = true;
    }
    post([shared = shared_] {
      std::optional<int64_t> position;
      int64_t steps = 0;
      {
        std::lock_guard lock(shared->mutex);
        position = shared->position;
        steps = shared->steps;
        shared->position.reset();
        shared->steps = 0;
        shared->queued = false;
      }
      if (!shared->window) return;
      if (position) shared->window->setPos(clampToInt(*position));
      if (steps > 0) shared->window->setPos(clampToInt(-steps));
    });
  }
  bool isCancelled() const override { return shared_->cancelled; }

 private:
  struct Shared {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::optional<int64_t> position;
    int64_t steps = 0;
    bool queued = false;
    // Main thread only.
    ProgressWin* window = nullptr;
    bool ended = false;
  };

  // Through the one road to the window's thread: closed at the program's
  // end, so nothing reaches a window kit that is gone.
  static void post(std::function<void()> call) { handToWindowThread(std::move(call)); }

  std::shared_ptr<Shared> shared_;
};

}  // namespace

void installProgressWindows() {
  installProgressWindowFactory([]() -> std::unique_ptr<ProgressWindow> {
    if (!wxIsMainThread()) return std::make_unique<WorkerProgressHandle>();
    return std::make_unique<ProgressWinHandle>();
  });
}

void removeProgressWindows() {
  installProgressWindowFactory({});
}
