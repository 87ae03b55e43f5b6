// The child of the kill tests: applies a changes file to an index through
// the update of `bvbench update` (the update the index thread runs), and
// with a step number kills itself with SIGKILL when the index engine is
// about to take that step (a write, a resize or a flush of a file, a step
// of the journal): as a crash, an OOM kill or a power cut would stop it.
//   index_update_child INDEX.bvt CHANGES [STEP]
// Prints "steps=N" (the steps taken) when it was not killed.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "bench/index_changes.h"
#include "index/store/file_bytes.h"

namespace {

long stepsTaken = 0;
long killAt = 0;

void countStep() {
  if (++stepsTaken == killAt) std::raise(SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: index_update_child INDEX.bvt CHANGES [STEP]\n", stderr);
    return 2;
  }
  if (argc == 4) killAt = std::atol(argv[3]);
  filebytes::setStepHook(countStep);
  const IndexUpdateRun run = applyIndexChangesFile(argv[1], argv[2]);
  if (!run.applied) {
    std::fprintf(stderr, "index_update_child: %s\n", run.error.c_str());
    return 1;
  }
  std::printf("steps=%ld\n", stepsTaken);
  return 0;
}
