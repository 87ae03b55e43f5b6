// The one order in which the program's worker threads end, and the stop that
// follows it. Two roads use it: the main window's stop of its work
// (CBrisvaneDlg::stopAllThreads: before it closes, before a downloaded update
// is installed, before a damaged index is set aside) and the program's end
// (after the main window's last run, and when another instance asks the
// program to shut down, UWM_SHUTDOWN).
//
// Both stop in two rounds: first every worker is asked to end without
// waiting, so that they wind down side by side; then each is stopped and
// waited for, in the end order. A producer is always waited for before what
// it feeds, so a stop that a producer undid meanwhile (a refresh started
// again by the schedule) is asked again once nothing can undo it. See
// program_workers.cpp for the reason of each place.
#pragma once

#include <array>
#include <functional>

enum class ProgramWorker {
  UpdateCheck,
  IndexSchedule,
  SearchCountdown,  // the main window's
  FolderWatcher,
  Refresh,
  Index,
  Search,   // the main window's
  Context,  // the main window's
  Icon,
};

inline constexpr std::array<ProgramWorker, 9> kWorkerEndOrder = {
    ProgramWorker::UpdateCheck, ProgramWorker::IndexSchedule, ProgramWorker::SearchCountdown,
    ProgramWorker::FolderWatcher, ProgramWorker::Refresh, ProgramWorker::Index,
    ProgramWorker::Search, ProgramWorker::Context, ProgramWorker::Icon};

// The workers the main window owns; the rest are the program's globals.
bool isWindowWorker(ProgramWorker worker);

// The main window's own workers, which only it can reach.
struct WindowWorkerStops {
  // Asks the worker to end (wait false) or ends it and waits (wait true).
  std::function<void(ProgramWorker, bool wait)> stop;
  // Once every worker was asked, and after each was waited for (the window
  // shows progress and withdraws the messages of the work that ended).
  std::function<void()> allAsked;
  std::function<void(ProgramWorker)> stopped;
};

// The main window's road: every worker but the icon thread, which stays for
// the window's next run (it ends with the program).
void stopWindowWorkers(const WindowWorkerStops& window);

// The program's road: the program's own workers, the icon thread last (the
// main window's are gone with it). Each stop waits until its thread has
// ended; a worker that never started is passed at once, and stopping twice
// returns at once the second time.
//
// Both roads run on the main thread: while they wait, a box that a worker
// asks for gets its default answer (WorkerBoxesUnanswered), so the wait never
// hangs on a box the waiting main thread would have to show.
void stopProgramWorkers();
