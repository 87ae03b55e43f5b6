// Bringing the window kit up and down with the program's windows: image
// handlers, the skin folder, the delivery of window messages, and the
// warning box and progress window that the engine asks for.
#pragma once

#include <string>

// Main thread, once the wxApp exists. `skinFolder` empty keeps the default.
void installWindowKit(const std::string& skinFolder = {});
void removeWindowKit();
