// How often a sync run lets window messages through: at most every
// kSyncMessageInterval, however many files it passes meanwhile. One pass of
// the toolkit's events (with its idle handling of every window) costs more
// than judging an unchanged file, so a pass per file made a run in the
// window many times slower than the engine; the Cancel button and the
// repainting still answer within the interval.
#pragma once

#include <chrono>

inline constexpr std::chrono::milliseconds kSyncMessageInterval{10};

// Lets the waiting window messages through when the last time is at least
// kSyncMessageInterval ago (pumpMessages, on the main thread).
void letSyncMessagesThrough();
