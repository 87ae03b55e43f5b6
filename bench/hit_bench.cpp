// Turns every file under a folder into a result, as a click on a folder of
// the fixed selections does (SearchThread::resUpdate through a gathering
// sink: each file's date and size read from the disk, those on volumes that
// may stop answering in batches through the medium probe), and prints the
// time that took.
//
//   hit_bench DIR [ROUNDS]
//
// Prints hits=N median_s=S (of ROUNDS rounds, default 3).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "search/result_list.h"
#include "search/search_thread.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: hit_bench DIR [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1]))
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  std::vector<double> seconds;
  size_t hits = 0;
  for (int round = 0; round < rounds; ++round) {
    ResultList list;
    SearchHitSink sink{&list, false};
    sink.gathersHits = true;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : paths) SearchThread::resUpdate(&sink, path.c_str(), nullptr, "", "", "");
    SearchThread::addWaitingHits(sink);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    hits = static_cast<size_t>(list.GetCount());
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("hits=%zu median_s=%.4f\n", hits, seconds[seconds.size() / 2]);
  return 0;
}
