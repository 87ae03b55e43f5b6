// bvbench: measures the index engine on a folder tree.
//   bvbench index DIR OUT [--memory-budget MB]   builds OUT.bvt of every file under DIR
//   bvbench query INDEX.bvt [criteria]   one search, the matching paths sorted
//   bvbench search INDEX.bvt QUERIES [--repeat N]   all-words searches timed
//   bvbench update INDEX.bvt CHANGES   the changes applied as the index thread does
//   bvbench tree DIR FILES     writes a tree of FILES small text files
//   bvbench queue N...         the watcher's queue of pending changes timed
//   bvbench start INDEX.bvt WORDS   a search typed while the start's check runs
// See bench/README.md.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/change_queue.h"
#include "bench/generated_tree.h"
#include "bench/index_changes.h"
#include "bench/start_search.h"
#include "bench/tree_index.h"
#include "index/query/query_evaluation.h"
#include "index/query/query_preparation.h"
#include "index/query/search_request.h"
#include "index/store/index_database.h"
#include "index/store/index_error.h"
#include "index/store/section_image.h"
#include "platform/volumes.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// getrusage reports the process's peak resident size, in kilobytes on Linux.
long peakRssKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int usage() {
  std::fputs(
      "usage: bvbench index DIR OUT [--memory-budget MB]\n"
      "       bvbench query INDEX.bvt [--all TEXT] [--phrase TEXT] [--any TEXT] [--none TEXT] [--name PATTERNS]\n"
      "                     [--fuzzy] [--size-from KB] [--size-to KB] [--date-from YYYY-MM-DD] [--date-to YYYY-MM-DD]\n"
      "       bvbench search INDEX.bvt QUERIES [--repeat N]\n"
      "       bvbench update INDEX.bvt CHANGES\n"
      "       bvbench tree DIR FILES\n"
      "       bvbench queue N...\n"
      "       bvbench start INDEX.bvt WORDS\n",
      stderr);
  // Exit code 2 marks a usage mistake, 1 a failed run and 0 success.
  return 2;
}

// Arguments after DIR and OUT may only be --memory-budget with a value in megabytes, turned into
// bytes (64 becomes 67,108,864). Anything else, including the option with no value, ends with
// usage. Only build.run is timed.
int runIndex(int argc, char** argv) {
  const std::string folder = argv[2], out = argv[3];
  std::optional<uint64_t> budget;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--memory-budget") == 0 && i + 1 < argc)
      budget = std::strtoull(argv[++i], nullptr, 10) * 1024 * 1024;
    else
      return usage();
  }
  TreeIndexBuild build(folder);
  // The table peak is reset here, so the printed peak_tables_kb belongs to this build alone.
  SectionImage::resetPeakBytesHeld();
  const Clock::time_point start = Clock::now();
  const IndexBuildResult result = build.run(out, budget);
  const double seconds = secondsSince(start);
  if (!result.built()) {
    std::fprintf(stderr, "bvbench: the build failed: %s\n", result.error.c_str());
    return 1;
  }
  uint64_t fileCount = 0;
  // The file count is summed from the builder's per-extension statistics.
  for (ListNode* node = build.builder().extensionStats.GetHead(); node; node = node->GetNext())
    fileCount += static_cast<ExtensionStats*>(node)->files.U64();
  struct stat status {};
  ::stat((out + ".bvt").c_str(), &status);
  std::printf("files=%llu bytes=%.0f seconds=%.3f index_bytes=%lld peak_rss_kb=%ld peak_tables_kb=%llu\n",
              static_cast<unsigned long long>(fileCount), build.builder().totalBytes, seconds,
              static_cast<long long>(status.st_size), peakRssKb(),
              static_cast<unsigned long long>(SectionImage::peakBytesHeld() / 1024));
  return 0;
}

// The index opened for searching as the program opens its local index:
// each table read when first needed.
bool openIndex(IndexDatabase& db, const std::string& path) {
  db.setTablesOnFirstUse(true);
  if (db.open(path, true, nullptr, nullptr, nullptr, 30, true)) return true;
  // On failure the database's last error is printed, and the caller exits with 1.
  std::fprintf(stderr, "bvbench: cannot open %s: %s\n", path.c_str(), db.lastError().c_str());
  return false;
}

// Local midnight of a YYYY-MM-DD date as a FILETIME; `days` later when given.
std::optional<uint64_t> dayStart(const char* text, int days = 0) {
  // sscanf fills the fields as plain numbers; the next two lines convert them to the std::tm
  // forms, years since 1900 and months from 0.
  std::tm day{};
  if (std::sscanf(text, "%d-%d-%d", &day.tm_year, &day.tm_mon, &day.tm_mday) != 3) return std::nullopt;
  day.tm_year -= 1900;
  day.tm_mon -= 1;
  // mktime normalises an overflowing day: 2024-01-31 with days 1 becomes February 1.
  day.tm_mday += days;
  // A value of -1 lets mktime decide whether daylight saving applies on that date.
  day.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&day);
  // mktime returns -1 for a time it cannot represent, so such a date is rejected.
  if (seconds == -1) return std::nullopt;
  return platform::fileTimeFromUnix(seconds);
}

// Runs one prepared search and collects the full paths it hands over. The
// search stops when its running count of results reaches the program's
// result limit; the count starts far below 0, so that every match counts.
std::vector<std::string> runSearch(IndexDatabase& db, SearchRequest& request) {
  std::vector<std::string> paths;
  prepareQuery(db, request);
  int running = INT_MIN / 2;
  evaluateQuery(db, request, &paths, nullptr,
                [](void* data, const char* fileText, QueryWordList*, const char*, const char*, const char*) {
                  const std::string text(fileText);
                  static_cast<std::vector<std::string>*>(data)->push_back(text.substr(0, text.find('\t')));
                },
                &running, nullptr);
  return paths;
}

// --fuzzy takes no value. Every other option consumes the next argument, and an option left with
// no value, or an unknown option, ends with usage. Only the search is timed; sorting the paths
// afterwards makes the output comparable between runs.
int runQuery(int argc, char** argv) {
  SearchRequest request;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--fuzzy") {
      request.isFuzzy = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    if (option == "--all") {
      request.allWordsText = value;
    } else if (option == "--phrase") {
      request.exactPhrase = value;
    } else if (option == "--any") {
      request.anyWordText = value;
    } else if (option == "--none") {
      request.noneOfThoseText = value;
    } else if (option == "--name") {
      request.fileNamePatterns = value;
    } else if (option == "--size-from") {
      request.sizeFrom = SearchRequest::sizeBoundFromKilobytes(value);
    } else if (option == "--size-to") {
      request.sizeTo = SearchRequest::sizeBoundFromKilobytes(value);
    } else if (option == "--date-from" || option == "--date-to") {
      // The last day counts whole: the bound is the start of the day after.
      const std::optional<uint64_t> bound = dayStart(value, option == "--date-to" ? 1 : 0);
      // A date that does not parse as three dash-separated numbers, or that mktime rejects, ends
      // with usage.
      if (!bound) return usage();
      if (option == "--date-from") {
        request.hasDateFrom = true;
        request.dateFrom = *bound;
      } else {
        request.hasDateTo = true;
        request.dateTo = *bound;
      }
    } else {
      return usage();
    }
  }
  IndexDatabase db;
  if (!openIndex(db, argv[2])) return 1;
  const Clock::time_point start = Clock::now();
  std::vector<std::string> paths = runSearch(db, request);
  const double seconds = secondsSince(start);
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) std::printf("%s\n", path.c_str());
  // The summary goes to standard error, so standard output holds only the paths.
  std::fprintf(stderr, "%zu files, %.3f ms\n", paths.size(), seconds * 1000);
  return 0;
}

// Each non-empty line of QUERIES is run as an all-words search. Every round runs all of them, so
// --repeat 3 with 10 queries yields 30 timings.
int runSearches(int argc, char** argv) {
  int repeat = 1;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      // A repeat below 1, or one that is not a number (atoi gives 0), becomes 1.
      repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      return usage();
    }
  }
  std::vector<std::string> queries;
  // An unreadable file yields no lines and so reaches the "no queries" error.
  std::ifstream in(argv[3]);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) queries.push_back(line);
  if (queries.empty()) {
    std::fprintf(stderr, "bvbench: no queries in %s\n", argv[3]);
    return 1;
  }
  IndexDatabase db;
  if (!openIndex(db, argv[2])) return 1;
  std::vector<double> times;
  size_t found = 0;
  for (int round = 0; round < repeat; ++round) {
    for (const std::string& query : queries) {
      SearchRequest request;
      request.allWordsText = query;
      const Clock::time_point start = Clock::now();
      found += runSearch(db, request).size();
      times.push_back(secondsSince(start) * 1000);
    }
  }
  std::sort(times.begin(), times.end());
  // With 30 sorted timings the median is index 15, the upper of the two middle values.
  const double median = times[times.size() / 2];
  // With 30 timings the 95th percentile is index 30 * 95 / 100 = 28.
  const double p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
  std::printf("queries=%zu searches=%zu results=%zu median_ms=%.3f p95_ms=%.3f\n", queries.size(), times.size(),
              found, median, p95);
  return 0;
}

int runUpdate(const std::string& indexPath, const std::string& changesPath) {
  const IndexUpdateRun run = applyIndexChangesFile(indexPath, changesPath);
  if (!run.applied) {
    std::fprintf(stderr, "bvbench: %s\n", run.error.c_str());
    return 1;
  }
  struct stat status {};
  ::stat(indexPath.c_str(), &status);
  // index_bytes is the size of the index file after applyIndexChangesFile has written it.
  std::printf("changes=%zu seconds=%.3f index_bytes=%lld peak_rss_kb=%ld\n", run.changes, run.seconds,
              static_cast<long long>(status.st_size), peakRssKb());
  return 0;
}

int runQueue(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    // atoll gives 0 for text that is not a number, so such a count ends with usage, as a negative
    // one does. Each N is timed separately and prints its own line.
    const long long changes = std::atoll(argv[i]);
    if (changes <= 0) return usage();
    const ChangeQueueTimes times = timeChangeQueue(static_cast<size_t>(changes));
    std::printf("changes=%lld queued_s=%.3f merged_s=%.3f while_held_s=%.3f taken_s=%.3f\n", changes, times.queued,
                times.merged, times.whileHeld, times.taken);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Errors reported by the index code are printed with the program's prefix.
  setIndexErrorHandler([](int, std::string_view text) { std::fprintf(stderr, "bvbench: %.*s\n", int(text.size()), text.data()); });
  if (argc < 2) return usage();
  const std::string command = argv[1];
  // Each command runs only when its argument count fits. update, start and tree need exactly four
  // arguments; any other mismatch falls through to usage.
  if (command == "index" && argc >= 4) return runIndex(argc, argv);
  if (command == "query" && argc >= 3) return runQuery(argc, argv);
  if (command == "search" && argc >= 4) return runSearches(argc, argv);
  if (command == "update" && argc == 4) return runUpdate(argv[2], argv[3]);
  if (command == "queue" && argc >= 3) return runQueue(argc, argv);
  if (command == "start" && argc == 4) return runStartSearch(argv[2], argv[3]);
  if (command == "tree" && argc == 4) {
    std::string error;
    // A FILES value that is not a number becomes 0, which creates only the top folder.
    if (makeGeneratedTree(argv[2], std::atoi(argv[3]), &error)) return 0;
    std::fprintf(stderr, "bvbench: %s\n", error.c_str());
    return 1;
  }
  return usage();
}
