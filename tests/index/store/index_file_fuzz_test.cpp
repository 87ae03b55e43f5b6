// A seeded random run over damaged index files: each run mutates a filled
// index file and opens it whole and within a zero memory budget, then works
// every table. A damaged file must be refused or worked without reading
// outside its tables, crashing or looping (the sanitizer build checks the
// reads). BRISVANE_FUZZ_RUNS sets the number of runs, BRISVANE_FUZZ_SEED the
// seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "index/store/index_database.h"
#include "index/store/index_error.h"
#include "tests/index/scratch_file.h"

namespace {

// Silences expected index errors for the whole run.
void quiet(int, std::string_view) {}

// Returns an empty vector if the file cannot be opened.
std::vector<uint8_t> readAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A small index with file names, words, word slots and heap blocks.
void fillIndex(const std::string& path) {
  IndexOrigin origin;
  origin.description = "fuzz";
  // Sizes are passed in the same order as the worked example: T=10, W=40, F=8, N=400, P=2000.
  ASSERT_TRUE(IndexDatabase::create(path, origin, Int64Value(10), Int64Value(40), 8, 400, 2000));
  IndexDatabase db;
  ASSERT_TRUE(db.open(path, false, nullptr, nullptr, nullptr, 30, true));
  db.bvFN().add("<");
  const int root = db.bvFN().addChild(0, "/media/");
  int folder = root;
  for (int i = 0; i < 5; ++i) {
    // Odd i give folders ("f1/", "f3/"), and each later entry is created inside the last folder.
    // Even i give files named "fN.txt" with a tab and extra text after them.
    const std::string name = 'f' + std::to_string(i) + (i % 2 ? "/" : ".txt\t1234 56");
    const int entry = db.bvFN().addChild(folder, name.c_str());
    char buffer[2100];
    // Each entry's full path is inserted into bvFNind with the entry number as its value.
    HashKey key{db.bvFN().getPath(entry, buffer, sizeof buffer), static_cast<uint32_t>(entry)};
    db.bvFNind().lookup(key, HashIndex::Insert);
    if (i % 2) folder = entry;
  }
  for (const char* word : {"ZETA", "ALPHA", "BETA", "GAMMA", "DELTA"}) {
    db.bvWL().add(word);
    // Each word's hash value is a fresh 20-byte bvHead block.
    HashKey key{word, db.bvHead().allocate(20)};
    db.bvWord().lookup(key, HashIndex::Insert);
    const uint32_t block = db.bvArr().allocate(30);
    // BETA's 30-byte bvArr block is freed, leaving a hole in the heap.
    if (word[0] == 'B') db.bvArr().free(block, 30);
  }
  db.bvWL().sort();
  ASSERT_TRUE(db.close());
}

// Works every table of an open database.
void workTables(IndexDatabase& db) {
  char buffer[2100];
  // Indices run two past count so reads beyond the last entry are exercised too.
  for (int i = 0; i < db.bvFN().count() + 2; ++i) db.bvFN().getPath(i, buffer, sizeof buffer);
  for (int i = 0; i < db.bvWL().count() + 2; ++i) db.bvWL().get(i, buffer, 64);
  db.bvWL().findPrefix("GA");
  db.bvWL().sort();
  for (const char* key : {"/media/f0.txt", "/media/f1/", "ALPHA", "NONE"}) {
    for (HashIndex* table : {&db.bvFNind(), &db.bvWord(), &db.bvInd(), &db.bvWordUpd()}) {
      HashKey k{key, 3};
      table->lookup(k, HashIndex::Find);
      table->lookup(k, HashIndex::Count);
      // Find, Count and Insert are run in turn with value 3, each followed by validate, on all
      // four hash tables.
      table->lookup(k, HashIndex::Insert);
      table->validate(nullptr, 0, 100, Int64Value(1));
    }
  }
  for (BVlist* heap : {&db.bvHead(), &db.bvArr()}) {
    uint32_t freeBytes;
    heap->statistics(nullptr, &freeBytes, nullptr, nullptr);
    heap->checkArrIntegrity(nullptr, nullptr);
    heap->largestFreeItem(nullptr);
    // A zero return is treated as a failed allocation, so only a real block is freed.
    const uint32_t block = heap->allocate(24);
    if (block) heap->free(block, 24);
    // Reads 20 bytes at offset 8 and writes the same bytes back when the read succeeded.
    BVlist::Block bytes = heap->read(8, 20);
    if (bytes) heap->write(8, bytes.bytes());
  }
  db.fileEntryCount();
  db.getFilePath(2, buffer, sizeof buffer);
}

TEST(IndexFileFuzz, DamagedFilesAreRefusedOrWorkedSafely) {
  const IndexErrorHandler previous = setIndexErrorHandler(quiet);
  ScratchFolder folder;
  const std::string path = folder.path("fuzz.bvt");
  fillIndex(path);
  const std::vector<uint8_t> good = readAll(path);
  ASSERT_GT(good.size(), 280u);

  const char* runsText = std::getenv("BRISVANE_FUZZ_RUNS");
  // Defaults to 1500 runs and a fixed seed when the environment variables are unset.
  const int runs = runsText ? std::atoi(runsText) : 1500;
  const char* seedText = std::getenv("BRISVANE_FUZZ_SEED");
  std::mt19937 random(seedText ? static_cast<unsigned>(std::atoi(seedText)) : 20261214u);
  // Gives a uniform value in [0, n−1]. n must be at least 1.
  auto below = [&](uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(random); };
  // Edge values for 32-bit fields: sign and byte boundaries, the header length 204, the table
  // start 280, and the file's own length.
  const uint32_t interesting[] = {0, 1, 2, 4, 7, 8, 9, 10, 16, 100, 204, 280, 0x7F, 0x80, 0xFF, 0xFFFF,
                                  0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, static_cast<uint32_t>(good.size())};
  int refused = 0;
  for (int run = 0; run < runs; ++run) {
    std::vector<uint8_t> bytes = good;
    // Between 1 and 6 mutations per run.
    const int mutations = 1 + static_cast<int>(below(6));
    for (int m = 0; m < mutations; ++m) {
      // Half the mutations hit the headers and positions, where damage matters most.
      const size_t at = below(2) ? below(300) : below(bytes.size());
      switch (below(4)) {
        case 0: bytes[at] = static_cast<uint8_t>(below(256)); break;
        case 1:
          if (at + 4 <= bytes.size()) filebytes::storeU32(bytes.data() + at, interesting[below(std::size(interesting))]);
          break;
        case 2:
          // Half the time this is a position within 64 bytes past the good file's end, otherwise
          // all ones.
          if (at + 8 <= bytes.size()) filebytes::storeU64(bytes.data() + at, below(2) ? below(good.size() + 64) : ~0ull);
          break;
        case 3:
          // One time in eight, the file is truncated to a length from 1 up to its current size.
          if (below(8) == 0) bytes.resize(below(bytes.size()) + 1);
          break;
      }
    }
    writeAll(path, bytes);
    {
      IndexDatabase db;
      // When this open succeeds, close may write tables back, so the budget-zero open below can
      // read that written-back file rather than the raw mutation.
      if (db.open(path, false, nullptr, nullptr, nullptr, 30, true)) {
        workTables(db);
        db.close();
      } else {
        ++refused;
        EXPECT_FALSE(db.lastError().empty());
      }
    }
    const int fd = IndexDatabase::openIndexFile(path, false);
    ASSERT_GE(fd, 0);
    IndexDatabase onDisk;
    // Budget 0 keeps every table that can be left on disk unloaded, so its reads go to the file.
    // abandon then writes nothing back.
    if (onDisk.openWithMemoryBudget(fd, false, nullptr, nullptr, nullptr, 30, 0)) {
      workTables(onDisk);
      onDisk.abandon();
    }
  }
  // At least one damaged file must have been refused, so the open check cannot pass by accepting
  // everything.
  EXPECT_GT(refused, 0);
  setIndexErrorHandler(previous);
}

}  // namespace
