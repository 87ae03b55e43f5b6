// Stopping the program's workers, at the program's end (after the main
// window's last run) and when another instance asks the program to shut down
// (UWM_SHUTDOWN), always in this order: the icon thread; running index work
// is told to give up; the index thread; the folder watcher; the refresh
// thread; the update-check thread; the index schedule thread. Each stop
// waits until its thread has ended; a worker that never started is passed
// at once, and stopping twice returns at once the second time.
//
// Call it on the main thread: while it waits, a box that a worker asks for
// gets its default answer (WorkerBoxesUnanswered), so the wait never hangs
// on a box the waiting main thread would have to show.
#pragma once

void stopProgramWorkers();
