// Diagnostics of an index: the statistics text (header, table positions and
// how full each table is) and the integrity checks of the heaps and the
// word hash.

#include <cinttypes>
#include <cstdarg>
#include <ctime>

#include "index/store/file_bytes.h"
#include "index/store/index_database.h"
#include "index/store/posting_list.h"
#include "platform/user_locale.h"

namespace {

void appendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    const size_t start = out.size();
    out.resize(start + size_t(length) + 1);
    std::vsnprintf(out.data() + start, size_t(length) + 1, format, again);
    out.resize(start + size_t(length));
  }
  va_end(again);
}

// A FILETIME as a calendar date and a 24-hour time, without a change of
// time zone.
std::string fileTimeText(uint64_t fileTime) {
  const int64_t seconds = int64_t(fileTime / 10000000) - 11644473600LL;
  const time_t t = static_cast<time_t>(seconds);
  struct tm calendar {};
  if (!gmtime_r(&t, &calendar)) return "?";
  const std::string date =
      platform::shortDateText(calendar.tm_year + 1900, calendar.tm_mon + 1, calendar.tm_mday);
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", calendar.tm_hour, calendar.tm_min, calendar.tm_sec);
  return date + " " + time;
}

void hashLine(std::string& out, const char* name, const HashIndex& table) {
  Int64Value slots, used, bytes;
  double percent = 0;
  table.statistics(&slots, &used, nullptr, &percent, &bytes);
  appendFormat(out, "%s: %.0lf %.0lf %.2lf%% %.0lf\n", name, slots.ToDouble(), used.ToDouble(), percent,
               bytes.ToDouble());
}

void stringLine(std::string& out, const char* name, const StringTable& table) {
  uint32_t capacity = 0, count = 0;
  double percent = 0;
  Int64Value bytes;
  table.statistics(&capacity, &count, nullptr, &percent, &bytes, nullptr);
  appendFormat(out, "%s: %ld %ld %.2lf%% %.0lf\n", name, long(capacity), long(count), percent, bytes.ToDouble());
}

void heapLine(std::string& out, const char* name, const BVlist& heap) {
  uint32_t size = 0, freeBytes = 0;
  double percent = 0;
  heap.statistics(&size, &freeBytes, &percent, nullptr);
  appendFormat(out, "%s: %ld %ld %ld %ld %ld %.2lf%% %.0lf\n", name, long(size), 0L, long(freeBytes), 0L, 0L, percent,
               double(size));
}

}  // namespace

std::string IndexDatabase::statistics(const char* path) {
  std::string out;
  if (!isOpen()) return out;
  for (int i = 0; i < kIndexTableCount; ++i) openTableAt(i, true, kOnDemandKeyLength);
  if (path) appendFormat(out, "File: %s\n", path);
  char now[128] = "";
  const time_t t = std::time(nullptr);
  struct tm local {};
  if (localtime_r(&t, &local)) std::strftime(now, sizeof now, "%x %X", &local);
  appendFormat(out, "*****(%s)*****\n", now);
  appendFormat(out, "desc: %s\n", header_.description.c_str());
  appendFormat(out, "volSN: %04lX-%04lX, ", static_cast<unsigned long>(header_.volumeSerial >> 16),
               static_cast<unsigned long>(header_.volumeSerial & 0xFFFF));
  appendFormat(out, "time: %s\n", fileTimeText(header_.rootFolderTime).c_str());
  appendFormat(out, "label: %s\n", header_.volumeLabel.c_str());
  appendFormat(out, "GUID: {%s}\n", header_.guidText().c_str());
  static const char* const kPositionNames[kIndexTableCount] = {"bvIndPos",  "bvIndUpdPos",  "bvFNindPos",
                                                               "bvFNpos",   "bvWLpos",      "bvWordPos",
                                                               "bvWordUpdPos", "bvHeadPos", "bvArrPos"};
  for (int i = 0; i < kIndexTableCount; ++i)
    appendFormat(out, "%s: %s%s", kPositionNames[i], positions_[i].Format().c_str(),
                 i + 1 < kIndexTableCount ? ", " : "\n");
  hashLine(out, "bvInd", bvInd_);
  hashLine(out, "bvIndUpd", bvIndUpd_);
  hashLine(out, "bvFNind", bvFNind_);
  stringLine(out, "bvFN", bvFN_);
  stringLine(out, "bvWL", bvWL_);
  hashLine(out, "bvWord", bvWord_);
  hashLine(out, "bvWordUpd", bvWordUpd_);
  heapLine(out, "bvHead", bvHead_);
  heapLine(out, "bvArr", bvArr_);
  return out;
}

void IndexDatabase::fileNameStats(uint32_t* capacity, uint32_t* count, double* percentUsed, Int64Value* tableSize) {
  if (!bvFN_.isOpen() && !openTable(IndexTable::bvFN, true)) return;
  bvFN_.statistics(capacity, count, nullptr, percentUsed, tableSize, nullptr);
}

void IndexDatabase::wordListStats(uint32_t* capacity, uint32_t* count, double* percentUsed, Int64Value* tableSize) {
  if (!bvWL_.isOpen() && !openTable(IndexTable::bvWL, true)) return;
  bvWL_.statistics(capacity, count, nullptr, percentUsed, tableSize, nullptr);
}

namespace {

// Whether a word head cannot be what it tells, counted over every head of
// `heads`, whose posting heap is `arrSize` bytes long.
bool wordHeadsFault(FILE* report, BVlist& heads, uint32_t arrSize) {
  WordHeadList list(heads);
  list.rewind();
  WordHead head;
  uint32_t offset = 0;
  long count = 0, used = 0, allocated = 0, impossible = 0;
  while (list.nextHead(&head, &offset)) {
    ++count;
    used += head.used;
    allocated += head.allocated;
    // A head whose block cannot lie in the posting heap or hold its bytes,
    // or whose last id is below 0, would have an update write past its
    // block or code nonsense.
    if (head.blockOffset <= 0 || head.allocated < head.used || head.lastId < 0 ||
        uint64_t(head.blockOffset) + uint64_t(head.allocated) > arrSize) {
      if (report && impossible == 0) std::fprintf(report, "damaged word head at %lu\n", static_cast<unsigned long>(offset));
      ++impossible;
    }
  }
  if (report) std::fprintf(report, "bvHead count, used, max=(%ld, %ld, %ld)\n", count, used, allocated);
  return impossible > 0;
}

// The database's own table where it holds it in memory or holds changes of
// it that the file lacks; otherwise null, and the check reads a copy.
template <typename Table>
Table* ownTable(Table& table) {
  return table.isInMemory() || table.isDirty() ? &table : nullptr;
}

}  // namespace

bool IndexDatabase::checkWordHeads(FILE* report) {
  if (!bvHead_.isOpen() && !openTable(IndexTable::bvHead, true)) return false;
  if (!bvArr_.isOpen() && !openTable(IndexTable::bvArr, true)) return false;
  return wordHeadsFault(report, bvHead_, bvArr_.size());
}

int IndexDatabase::checkIntegrity(FILE* report, int /*level*/, const std::function<bool()>& stopped) {
  if (!isOpen()) return 2;
  const auto stop = [&stopped] { return stopped && stopped(); };
  std::array<uint64_t, kIndexTableCount> sizes{};
  sectionSizes(&sizes, nullptr);
  const auto fits = [&](IndexTable table) {
    return memoryBudget_ == UINT64_MAX || bytesInMemory() + sizes[static_cast<int>(table)] <= memoryBudget_;
  };
  const auto at = [this](IndexTable table) { return positions_[static_cast<int>(table)]; };
  const auto end = [this](IndexTable table) { return sectionEnd(static_cast<int>(table)); };
  // The heads are walked whole, read into memory where they fit; of the
  // posting heap only its free list and size are read.
  BVlist headCopy, arrCopy;
  BVlist* heads = ownTable(bvHead_);
  if (!heads && headCopy.open(fd_, at(IndexTable::bvHead), fits(IndexTable::bvHead), end(IndexTable::bvHead)))
    heads = &headCopy;
  BVlist* arr = ownTable(bvArr_);
  if (!arr && arrCopy.open(fd_, at(IndexTable::bvArr), false, end(IndexTable::bvArr))) arr = &arrCopy;

  int result = 0;
  // Every check runs, so the report holds all that each finds.
  const bool headFault = !heads || heads->checkArrIntegrity(report, "bvHead") != 0;
  if (stop()) return kIntegrityCheckStopped;
  const bool arrFault = !arr || arr->checkArrIntegrity(report, "bvArr") != 0;
  if (stop()) return kIntegrityCheckStopped;
  const bool wordHeadFault = heads && arr && wordHeadsFault(report, *heads, arr->size());
  if (stop()) return kIntegrityCheckStopped;
  headCopy.discard();
  arrCopy.discard();
  if (headFault || arrFault || wordHeadFault) result += 1;
  if (isDamaged()) result += 4;

  HashIndex wordCopy;
  const HashIndex* wordHash = ownTable(bvWord_);
  if (!wordHash && wordCopy.open(fd_, at(IndexTable::bvWord), wordMatch_, wordMatchData_, kOnDemandKeyLength,
                                 loadTables_ && fits(IndexTable::bvWord), end(IndexTable::bvWord)))
    wordHash = &wordCopy;
  StringTable listCopy;
  const StringTable* wordList = ownTable(bvWL_);
  if (!wordList && listCopy.open(fd_, at(IndexTable::bvWL), true, end(IndexTable::bvWL))) wordList = &listCopy;
  if (!wordHash || !wordList) return result + 2;
  if (stop()) return kIntegrityCheckStopped;
  // The file names' entries are checked as the table is read into memory,
  // as opening with every table loaded checked them.
  if (!ownTable(bvFN_)) {
    StringTable namesCopy;
    if (!namesCopy.open(fd_, at(IndexTable::bvFN), true, end(IndexTable::bvFN))) return result + 2;
  }
  if (stop()) return kIntegrityCheckStopped;
  const uint64_t words = static_cast<uint64_t>(wordList->count());
  const uint32_t highest = static_cast<uint32_t>(std::min<uint64_t>(20 * words, UINT32_MAX));
  if (wordHash->validate(nullptr, 1, highest, Int64Value::fromU64(words))) result += 2;
  return result;
}

void IndexDatabase::traceReport(const IndexTraceFolders& folders, const char* title) {
  if (folders.traceFolder.empty() || folders.tempFolder.empty()) return;
  FILE* report = std::fopen((folders.tempFolder + "/integrity.txt").c_str(), "a");
  if (!report) return;
  std::string rule = std::string("--------------------") + title;
  rule.resize(80, '-');
  std::fprintf(report, "%s\n", rule.c_str());
  const std::string text = statistics(nullptr);
  std::fwrite(text.data(), 1, std::min<size_t>(text.size(), 20000), report);
  std::fputs("--------------------------------------------------------------------\n", report);
  if (checkIntegrity(report, 3) != 0) std::fputs("**** ERRORS DETECTED ****\n", report);
  std::fclose(report);
}
