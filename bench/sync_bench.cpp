// sync_bench: the sync engine on two trees of unchanged files, beside
// `rsync -an --delete --dry-run` on the same trees (see README.md).
//
//   sync_bench make DIR [FILES]   two trees DIR/a and DIR/b of FILES files
//                                 (default 10,000) in folders of 100, equal
//                                 on both sides, with equal write times
//   sync_bench run DIR [ROUNDS] [CHANGED]
//                                 ROUNDS previews, then ROUNDS runs, of the
//                                 pair DIR/a -> DIR/b (one-way, deleting,
//                                 subfolders); before each one (untimed),
//                                 CHANGED percent of the files of DIR/a are
//                                 rewritten newer (default 0); prints the
//                                 median seconds
#include <cstdio>
#include <string>
#include <vector>

#include "bench/sync_bench_trees.h"

namespace {

int run(const std::string& dir, int rounds, int changedPercent) {
  for (const bool preview : {true, false}) {
    std::vector<double> seconds;
    syncbench::RunFigures figures;
    for (int round = 0; round < rounds; ++round) {
      syncbench::changeSource(dir, changedPercent, (preview ? 0 : rounds) + round);
      figures = syncbench::runPair(dir, preview);
      seconds.push_back(figures.seconds);
    }
    std::printf("%s total=%d copied=%d deleted=%d errors=%d median_s=%.3f\n", preview ? "preview" : "run",
                figures.total, figures.copied, figures.deleted, figures.errors, syncbench::median(seconds));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "make" && argc > 2) {
    syncbench::makeTrees(argv[2], argc > 3 ? std::stoi(argv[3]) : 10000);
    return 0;
  }
  if (command == "run" && argc > 2)
    return run(argv[2], argc > 3 ? std::stoi(argv[3]) : 5, argc > 4 ? std::stoi(argv[4]) : 0);
  std::fprintf(stderr, "usage: sync_bench make DIR [FILES] | run DIR [ROUNDS] [CHANGED_PERCENT]\n");
  return 2;
}
