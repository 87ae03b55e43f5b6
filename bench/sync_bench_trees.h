// The trees of the sync benchmarks and one timed run of the sync engine
// over them: DIR/a -> DIR/b, one-way ("S1-S2"), deleting, with subfolders.
#pragma once

#include <string>
#include <vector>

namespace syncbench {

// Two trees DIR/a and DIR/b of `files` small files in folders of 100, equal
// on both sides, with equal write times.
void makeTrees(const std::string& dir, int files);
// Rewrites `percent` percent of the files of DIR/a newer than before (round
// `round` gives each a time of its own), so that a run copies them.
void changeSource(const std::string& dir, int percent, int round);
// Empties DIR/b, so that a run copies every file.
void emptyDestination(const std::string& dir);

struct RunFigures {
  double seconds = 0;
  int total = 0;
  int copied = 0;
  int deleted = 0;
  int errors = 0;
};
// One run (or preview) of the pair, through the engine's runner with
// whatever progress window and message pump are installed.
RunFigures runPair(const std::string& dir, bool preview);

double median(std::vector<double> values);

}  // namespace syncbench
