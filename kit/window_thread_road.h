// The one road from any thread to the window's thread (the toolkit's main
// thread). Workers hand their results in here and nowhere else: the road is
// open while the window kit is installed and closed when it is removed (the
// toolkit's stop, before the toolkit itself goes).
//
// A call handed in while the road is open runs later on the window's
// thread, in the order handed in, unless the road has closed meanwhile. A
// call handed in once it has closed is dropped (and destroyed on the thread
// that handed it in): a detached worker that ends after the program's
// windows never touches the toolkit that is gone or going.
#pragma once

#include <functional>

// Hands `call` to the window's thread; false when the road is closed and the
// call will never run. Safe from any thread at any time, even after the
// toolkit has ended.
bool handToWindowThread(std::function<void()> call);
// The same for a worker's owner that takes a poster of calls and needs no
// answer.
void postToWindowThread(std::function<void()> call);

// Opened by installWindowKit, closed by removeWindowKit; on the window's
// thread. A call still queued when the road closes never runs.
void openWindowThreadRoad();
void closeWindowThreadRoad();
