/*
 * Sends each warning box to the installed runner, or prints it to standard error and returns the
 * kind's default answer when no runner is installed or a worker asks while the main thread waits
 * for workers. The runner and the text lookup are copied out under one mutex before use. A second
 * mutex and condition variable count the main thread's waits. Each new wait wakes the workers
 * polling in waitForMainThreadAnswer, which then give up.
 */
#include "core/warning_box.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "core/message_pump.h"
#include "wlib/langstring.h"

namespace {

std::mutex boxMutex;
WarningBoxRunner boxRunner;
TextById textById;

// How many waits of the main thread for the workers are under way.
std::mutex stopMutex;
std::condition_variable stopBegun;
int stopWaits = 0;

}  // namespace

bool isMainThreadWaitingForWorkers() {
  std::lock_guard lock(stopMutex);
  return stopWaits > 0;
}

namespace {

std::optional<std::string> given(const char* text) {
  return text ? std::optional<std::string>(text) : std::nullopt;
}

std::string shownText(const std::optional<std::string>& text, int id, const TextById& texts) {
  if (text) return *text;
  // Negative ids and kNoTextId give an empty text instead of a lookup.
  if (id == kNoTextId || id < 0) return {};
  return texts ? texts(id) : LangString().Get(static_cast<std::uint32_t>(id));
}

}  // namespace

WorkerBoxesUnanswered::WorkerBoxesUnanswered() {
  {
    std::lock_guard lock(stopMutex);
    ++stopWaits;
  }
  // Notified after the mutex is released, so woken workers can take it at once, see stopWaits
  // above 0 and return.
  stopBegun.notify_all();
}

WorkerBoxesUnanswered::~WorkerBoxesUnanswered() {
  std::lock_guard lock(stopMutex);
  --stopWaits;
}

std::optional<int> waitForMainThreadAnswer(std::future<int>& answer) {
  // The future gives no wake-up of its own when the stop begins: look at it
  // in short steps while no stop has begun.
  for (;;) {
    if (answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) return answer.get();
    std::unique_lock lock(stopMutex);
    if (stopWaits > 0) return std::nullopt;
    // Wakes early when a wait begins, else rechecks the future every 20 ms.
    stopBegun.wait_for(lock, std::chrono::milliseconds(20));
  }
}

void installWarningBox(WarningBoxRunner runner) {
  std::lock_guard lock(boxMutex);
  boxRunner = std::move(runner);
}

void installWarningTexts(TextById texts) {
  std::lock_guard lock(boxMutex);
  textById = std::move(texts);
}

int defaultWarningAnswer(int kind) {
  switch (kind) {
    // Kinds 4 and 7 answer Cancel, 5 and 6 answer No, and every other kind answers OK.
    case 4:
    case 7:
      return IDCANCEL;
    case 5:
    case 6:
      return IDNO;
    default:
      return IDOK;
  }
}

int showWarningDlg(int textId, int titleId, int kind, CWarningDlg** openBox, const char* firstLine,
                   const char* secondLine, const char* title, bool* applyToAll) {
  WarningRequest request;
  request.textId = textId;
  request.titleId = titleId;
  request.kind = kind;
  request.firstLine = given(firstLine);
  request.secondLine = given(secondLine);
  request.title = given(title);
  request.openBox = openBox;
  return showWarningBox(request, applyToAll);
}

int showWarningBox(const WarningRequest& request, bool* applyToAll) {
  if (applyToAll) *applyToAll = false;
  WarningBoxRunner runner;
  TextById texts;
  {
    std::lock_guard lock(boxMutex);
    runner = boxRunner;
    texts = textById;
  }
  // On the main thread this is always false, so a main-thread call reaches an installed runner
  // even while waiting.
  const bool unanswered = !isMainThread() && isMainThreadWaitingForWorkers();
  if (runner && !unanswered) {
    const int answer = runner(request, applyToAll);
    // A box that does not wait reports IDOK whatever the runner returned.
    return request.waitForAnswer ? answer : IDOK;
  }

  const std::string heading = shownText(request.title, request.titleId, texts);
  const std::string first = shownText(request.firstLine, request.textId, texts);
  const std::string second = request.secondLine.value_or("");
  // The " - " separators appear only before a non-empty heading or second line.
  std::fprintf(stderr, "Brisvane%s%s: %s%s%s\n", heading.empty() ? "" : " - ", heading.c_str(), first.c_str(),
               second.empty() ? "" : " - ", second.c_str());
  return defaultWarningAnswer(request.kind);
}
