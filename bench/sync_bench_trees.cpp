/*
 * Builds the benchmark trees on disk, changes them between rounds, and times one run of the sync
 * engine over them. makeTrees makes the two sides equal; changeSource or emptyDestination prepares
 * a round; runPair then builds a list of a single pair, runs it, and reads its counts from the
 * engine's shared run state, so the counts belong to the run just made.
 */
#include "bench/sync_bench_trees.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "sync/sync_copy.h"
#include "sync/sync_file_system.h"
#include "sync/sync_pair_list.h"
#include "sync/sync_runner.h"

namespace syncbench {

void makeTrees(const std::string& dir, int files) {
  for (const char* side : {"/a", "/b"}) {
    for (int i = 0; i < files; ++i) {
      const std::string folder = dir + side + "/d" + std::to_string(i / 100);
      if (i % 100 == 0) std::filesystem::create_directories(folder);
      const std::string path = folder + "/f" + std::to_string(i) + ".txt";
      std::ofstream(path) << "file " << i << "\n";
      // File i gets the same access and write time on both sides, 1700000000 + i seconds, so the
      // sides compare equal by time.
      const timespec times[2] = {{1700000000 + i, 0}, {1700000000 + i, 0}};
      utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
  }
}

// Rewrites every file whose number is a multiple of 100 / percent.
void changeSource(const std::string& dir, int percent, int round) {
  // A percent of zero or less changes nothing.
  if (percent <= 0) return;
  // Percent 1 gives every 100th file (0, 100, 200...). Percent 30 gives 100/30 = 3, every third
  // file. A percent above 100 gives 1, every file.
  const int every = std::max(1, 100 / percent);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir + "/a")) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    // For "f123.txt", substr(1) is "123.txt" and stoi stops at the dot, giving 123.
    const int number = std::stoi(name.substr(1));
    if (number % every != 0) continue;
    std::ofstream(entry.path()) << "file " << number << " changed in round " << round << "\n";
    // 1800000000 + 100 * round gives each round a time of its own, later than every time makeTrees
    // sets for any count under 100 million files.
    const timespec times[2] = {{1800000000 + 100 * round, 0}, {1800000000 + 100 * round, 0}};
    utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
  }
}

void emptyDestination(const std::string& dir) {
  std::filesystem::remove_all(dir + "/b");
  std::filesystem::create_directories(dir + "/b");
}

RunFigures runPair(const std::string& dir, bool preview) {
  // The pairs file lies beside the trees: the run saves it there.
  SyncFileListStore pairs;
  pairs.load(dir + "/syncFiles.xml");
  // Pairs loaded from a file that an earlier run saved are dropped, so the run covers only the one
  // pair inserted here.
  pairs.RemoveAll();
  SyncFileRecord::Texts texts{
      .sync1 = dir + "/a", .sync2 = dir + "/b", .syncType = "S1-S2", .permitDelete = "Y", .subdirs = "Y"};
  pairs.Insert(nullptr, new SyncFileRecord(std::move(texts)));
  PosixSyncFileSystem files;
  SyncRunner runner(&pairs, &files);
  SyncRunRequest request;
  request.preview = preview;
  request.caption = preview ? "Sync preview" : "Sync Now";
  request.logPath = dir + (preview ? "/preview.txt" : "/log.txt");
  request.mail = SyncMailSettings();
  request.showLogAfterSync = false;
  const auto start = std::chrono::steady_clock::now();
  runner.run(request);
  RunFigures figures;
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The counts are read from the engine's shared state after the run, so they are the figures of
  // this run.
  const SyncRunState& state = syncRunState();
  figures.total = state.totalFiles;
  figures.copied = state.filesCopied;
  figures.deleted = state.filesDeleted;
  figures.errors = state.errors;
  return figures;
}

// The values are taken by copy and sorted. With an even count, the upper of the two middle values
// is returned.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace syncbench
