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
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sync/sync_copy.h"
#include "sync/sync_file_system.h"
#include "sync/sync_pair_list.h"
#include "sync/sync_runner.h"

namespace {

int make(const std::string& dir, int files) {
  for (const char* side : {"/a", "/b"}) {
    for (int i = 0; i < files; ++i) {
      const std::string folder = dir + side + "/d" + std::to_string(i / 100);
      if (i % 100 == 0) std::filesystem::create_directories(folder);
      const std::string path = folder + "/f" + std::to_string(i) + ".txt";
      std::ofstream(path) << "file " << i << "\n";
      const timespec times[2] = {{1700000000 + i, 0}, {1700000000 + i, 0}};
      utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
  }
  return 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Rewrites every file whose number is a multiple of 100 / percent, newer
// than before, so that a run copies it.
void change(const std::string& dir, int percent, int round) {
  if (percent <= 0) return;
  const int every = std::max(1, 100 / percent);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir + "/a")) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    const int number = std::stoi(name.substr(1));
    if (number % every != 0) continue;
    std::ofstream(entry.path()) << "file " << number << " changed in round " << round << "\n";
    const timespec times[2] = {{1800000000 + 100 * round, 0}, {1800000000 + 100 * round, 0}};
    utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
  }
}

int run(const std::string& dir, int rounds, int changedPercent) {
  SyncFileListStore pairs;
  SyncFileRecord::Texts texts;
  texts.sync1 = dir + "/a";
  texts.sync2 = dir + "/b";
  texts.syncType = "S1-S2";
  texts.permitDelete = "Y";
  texts.subdirs = "Y";
  pairs.Insert(nullptr, new SyncFileRecord(texts));
  PosixSyncFileSystem files;
  SyncRunner runner(&pairs, &files);
  for (const bool preview : {true, false}) {
    std::vector<double> seconds;
    for (int round = 0; round < rounds; ++round) {
      change(dir, changedPercent, (preview ? 0 : rounds) + round);
      SyncRunRequest request;
      request.preview = preview;
      request.logPath = dir + (preview ? "/preview.txt" : "/log.txt");
      request.mail = SyncMailSettings();
      request.showLogAfterSync = false;
      const auto start = std::chrono::steady_clock::now();
      runner.run(request);
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const SyncRunState& state = syncRunState();
    std::printf("%s total=%d copied=%d deleted=%d errors=%d median_s=%.3f\n", preview ? "preview" : "run",
                state.totalFiles, state.filesCopied, state.filesDeleted, state.errors, median(seconds));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "make" && argc > 2) return make(argv[2], argc > 3 ? std::stoi(argv[3]) : 10000);
  if (command == "run" && argc > 2)
    return run(argv[2], argc > 3 ? std::stoi(argv[3]) : 5, argc > 4 ? std::stoi(argv[4]) : 0);
  std::fprintf(stderr, "usage: sync_bench make DIR [FILES] | run DIR [ROUNDS] [CHANGED_PERCENT]\n");
  return 2;
}
