// The brisvane program. The filter child of the text extraction
// ("-ifilter <file> <output>"), the thumbnail child ("-thumbnail
// <memory MB> <seconds>", thumbnail_child.h) and the chooser child ("-chooser",
// chooser_child.h) run before anything else, so that the many children an
// index build or a search starts stay cheap: no settings, and only the
// chooser's toolkit.
#include <cstdio>

#include "app/command_line.h"
#include "app/program_start.h"
#include "index/text/filter_process.h"
#include "kit/chooser_child.h"
#include "platform/closing_files.h"
#include "platform/exit_watchdog.h"
#include "ui/thumbnail_child.h"

// In the sanitizer build: what the desktop libraries keep until the process
// ends (font and theme caches) is not the program's leak.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libgio-2.0\n"
         "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libX11\nleak:libdbus\nleak:libatk\n"
         "leak:libharfbuzz\nleak:libgdk_pixbuf\nleak:libEGL\nleak:libGLX\nleak:libepoxy\nleak:libatspi\n";
}

int main(int argc, char** argv) {
  const CommandLine commandLine(argc, argv);
  if (commandLine.beginsWith("-ifilter")) return runFilterChild(commandLine.filterArguments());
  if (commandLine.beginsWith("-thumbnail")) return runThumbnailChild(commandLine.filterArguments());
  if (commandLine.beginsWith("-chooser")) return runChooserChild();
  const int code = runProgram(argc, argv);
  platform::stopExitWatchdog();
  // The program has ended for the user, whatever a worker held by a medium
  // still waits for: its display connection, socket and lock go now.
  std::fflush(stdout);
  std::fflush(stderr);
  platform::closeFilesOffMedia();
  return code;
}
