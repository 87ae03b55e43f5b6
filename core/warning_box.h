// showWarningDlg: the program's warning box, run modally. The box itself
// comes with the main window, which installs it; until then, and without a
// display, the texts go to standard error and the box's default answer is
// returned.
#pragma once

#include <functional>
#include <future>
#include <optional>
#include <string>

class CWarningDlg;  // the main window's warning box

// The box's answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The string id that stands for no text.
inline constexpr int kNoTextId = 138;

// Box kinds: 0 closes at once, 1 and 2 a close box with a check box, 3 OK,
// 4 OK and Cancel, 5 Yes and No, 6 Yes, Yes to all, No, No to all and
// Cancel, 7 Yes, No and Cancel, 8 the splash.
struct WarningRequest {
  int textId = kNoTextId;   // first line
  int titleId = kNoTextId;  // title; the second line has no id
  int kind = 3;
  // Texts shown instead of the string ids, when given.
  std::optional<std::string> firstLine;
  std::optional<std::string> secondLine;
  std::optional<std::string> title;
  // Points at the open box while it runs (so the main window can close it).
  CWarningDlg** openBox = nullptr;
  // False for a box that only informs (kind 3) raised by a worker that must
  // not wait for the main thread: it may hold a lock or a work phase that
  // the main thread waits for. The runner then hands the box to the main
  // thread and returns IDOK at once.
  bool waitForAnswer = true;
};

// Runs the box modally and returns the button pressed; sets *applyToAll for
// Yes to all and No to all. showWarningDlg (and reportError with a box) may
// be called on a worker thread: the runner then has the main thread show the
// box and waits for its answer.
using WarningBoxRunner = std::function<int(const WarningRequest& request, bool* applyToAll)>;
void installWarningBox(WarningBoxRunner runner);

// While the main thread waits for the workers to end (at the program's end,
// on a shutdown request) it shows no box: a box that a worker asks for
// meanwhile gets its default answer, so the wait never hangs on it. The
// waiting main thread holds one of these for as long as it waits.
class WorkerBoxesUnanswered {
 public:
  WorkerBoxesUnanswered();
  ~WorkerBoxesUnanswered();
  WorkerBoxesUnanswered(const WorkerBoxesUnanswered&) = delete;
  WorkerBoxesUnanswered& operator=(const WorkerBoxesUnanswered&) = delete;
};
bool isMainThreadWaitingForWorkers();
// For a runner called on a worker: waits for the main thread's answer to
// the box; nothing when the main thread began to wait for the workers
// before it answered (the worker then takes the default answer).
std::optional<int> waitForMainThreadAnswer(std::future<int>& answer);

// The texts given by string id come from the language module (LangString);
// tests may install their own lookup (null restores the language module).
using TextById = std::function<std::string(int id)>;
void installWarningTexts(TextById texts);

// The answer of a box that nobody sees: OK for boxes that only inform, and
// the answer that changes nothing for the boxes that ask.
int defaultWarningAnswer(int kind);

int showWarningDlg(int textId, int titleId, int kind, CWarningDlg** openBox, const char* firstLine,
                   const char* secondLine, const char* title, bool* applyToAll);
// Runs the box of a prepared request (showWarningDlg builds one).
int showWarningBox(const WarningRequest& request, bool* applyToAll);
