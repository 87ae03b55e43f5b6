// The brisvane program. The filter child of the text extraction
// ("-ifilter <file> <output>") runs before anything else, so that the many
// children an index build starts stay cheap: no settings, no toolkit.
#include "app/command_line.h"
#include "app/program_start.h"
#include "index/text/filter_process.h"

int main(int argc, char** argv) {
  const CommandLine commandLine(argc, argv);
  if (commandLine.beginsWith("-ifilter")) return runFilterChild(commandLine.filterArguments());
  return runProgram(argc, argv);
}
