// bvbench: measures the index engine on a folder tree.
//   bvbench index DIR OUT      builds OUT.bvt of every file under DIR
//   bvbench query INDEX.bvt [criteria]   one search, the matching paths sorted
//   bvbench search INDEX.bvt QUERIES [--repeat N]   all-words searches timed
// See bench/README.md.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/data_source_list.h"
#include "index/index_build.h"
#include "index/index_builder.h"
#include "index/index_error.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long peakRssKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int usage() {
  std::fputs(
      "usage: bvbench index DIR OUT\n"
      "       bvbench query INDEX.bvt [--all TEXT] [--phrase TEXT] [--any TEXT] [--none TEXT] [--name PATTERNS]\n"
      "                     [--fuzzy] [--size-from KB] [--size-to KB] [--date-from YYYY-MM-DD] [--date-to YYYY-MM-DD]\n"
      "       bvbench search INDEX.bvt QUERIES [--repeat N]\n",
      stderr);
  return 2;
}

int runIndex(const std::string& folder, const std::string& out) {
  DataSourceList sources;
  sources.Insert(nullptr, new DataSourceBase('L', true, false, false, true, "bvbench", "bench", "", ".*", folder, ""));
  IndexBuilder builder("bvbench", &sources);
  const IndexBuildFiles files{out + ".bvx", out + ".bvw", out + ".bvp", out + ".bvt"};
  IndexBuildOptions options;
  options.compact = true;
  options.rootPath = folder.c_str();
  options.description = "bvbench";

  const Clock::time_point start = Clock::now();
  const IndexBuildResult result = buildIndexFile(builder, files, options);
  const double seconds = secondsSince(start);
  if (!result.built()) {
    std::fprintf(stderr, "bvbench: the build failed: %s\n", result.error.c_str());
    return 1;
  }
  uint64_t fileCount = 0;
  for (ListNode* node = builder.extensionStats.GetHead(); node; node = node->GetNext())
    fileCount += static_cast<ExtensionStats*>(node)->files.U64();
  struct stat status {};
  ::stat(files.indexPath.c_str(), &status);
  std::printf("files=%llu bytes=%.0f seconds=%.3f index_bytes=%lld peak_rss_kb=%ld\n",
              static_cast<unsigned long long>(fileCount), builder.totalBytes, seconds,
              static_cast<long long>(status.st_size), peakRssKb());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setIndexErrorHandler([](int, std::string_view text) { std::fprintf(stderr, "bvbench: %.*s\n", int(text.size()), text.data()); });
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "index" && argc == 4) return runIndex(argv[2], argv[3]);
  return usage();
}
