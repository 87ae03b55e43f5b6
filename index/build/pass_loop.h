// The loop of the index and refresh threads: the thread begins paused; each
// resume runs one pass, after which the thread pauses itself again, also
// when the pass could not run, so that nothing is retried in a loop while
// no one asked. A stop ends the loop.
#pragma once

#include <functional>

class ThreadControl;

void runPassLoop(ThreadControl& control, const std::function<void()>& pass);
