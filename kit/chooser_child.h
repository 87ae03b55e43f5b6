// Every file and folder chooser of the program runs in a child process of
// the program ("brisvane -chooser"). The toolkit's chooser lists the
// mounted media in its sidebar and looks at each one (access()) on the
// thread that shows it: a stick or a share that does not answer would hold
// that thread, and with it every window of the program, for as long as it
// hangs. In a child only the child waits. Meanwhile the program's windows
// are disabled, as under any modal dialog, but repaint, the tray answers,
// and the program's end (-stop, an end signal) ends the wait and the child.
// A child that shows no chooser within platform::kMediumAnswerLimit of being
// ready is ended, and the user is told that a medium does not answer; so is
// a shown chooser whose toolkit stops answering (it looks at a name the user
// chose on a medium that no longer answers).
//
// For the caller the chooser stays a modal call: it returns once the user
// has chosen or cancelled.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/desktop_chooser.h"

class wxWindow;

// Runs the chooser over `owner` (transient for its window, in the
// interface language): the chosen names as the file system's bytes, or
// nothing when the user cancelled, the chooser could not show, or the
// program is ending.
std::optional<std::vector<std::string>> chooseOnDesktop(wxWindow* owner, const ChooserRequest& request);

// Tests that answer the toolkit's chooser themselves run it in their own
// process (false: in the child again).
void runChoosersInThisProcess(bool here);
// The child's program; empty: this very program.
void setChooserProgram(std::string program);

// The child's side, for "-chooser": reads one request from its standard
// input, shows the chooser and writes what happens on its standard output.
int runChooserChild();
