// The eject of a medium from a window: the ejector (core/media_ejector.h)
// runs on a thread of its own, so the window stays live while the medium is
// written out and unmounted, and its result comes back on the main thread.
#pragma once

#include <functional>
#include <string>

#include "core/media_ejector.h"

class wxWindow;

// Ejects the medium of `root` (see MediaEjector::eject) off the main thread;
// `done` then runs on the main thread with the result, unless `owner` has
// been destroyed or closed meanwhile (a null owner: `done` runs unless the
// program has ended). Main thread only.
void startEject(wxWindow* owner, bool mediaPresent, const std::string& root,
                std::function<void(const EjectResult&)> done);

// The program's end, before the application object goes (main thread):
// the ejects under way are let go. Their threads may go on talking to the
// disk service, but post nothing more; what waited for their results is
// dropped here, on the main thread. A later eject starts afresh.
void endEjectRuns();

// What to tell the user about the result, in the user's language, with the
// system's reason on a line of its own when there is one.
std::string ejectResultText(const EjectResult& result, const std::string& root);

// Tells the user, in the warning box, why an eject failed; nothing when it
// was done.
void showEjectFailure(const EjectResult& result, const std::string& root);
