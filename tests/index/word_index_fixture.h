// A scratch index opened for writing, for the tests of words, files and
// capacity.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/store/index_database.h"
#include "index/store/index_error.h"
#include "tests/index/scratch_file.h"

// The defaults openNew uses when the test gives no sizes.
struct IndexSizes {
  uint64_t words = 1000;
  uint32_t files = 50;
  uint32_t nameBytes = 2000;
  uint32_t postingBytes = 10000;
};

class WordIndexTest : public ::testing::Test {
 protected:
  // A handler that ignores errors stays in place for the whole test, and the one it replaced is
  // put back afterwards.
  void SetUp() override { previous_ = setIndexErrorHandler([](int, std::string_view) {}); }
  void TearDown() override { setIndexErrorHandler(previous_); }

  // Creates the index and opens it with every table loaded.
  void openNew(const IndexSizes& sizes = {}, HashMatchFn wordMatch = nullptr, void* matchData = nullptr) {
    IndexOrigin origin;
    origin.description = "Data";
    std::string error;
    // A failed ASSERT here ends only this helper, not the calling test, which goes on unless it
    // checks HasFatalFailure.
    ASSERT_TRUE(IndexDatabase::create(path, origin, Int64Value(10), Int64Value::fromU64(sizes.words), sizes.files,
                                      sizes.nameBytes, sizes.postingBytes, &error))
        << error;
    ASSERT_TRUE(db.open(path, false, nullptr, wordMatch, matchData, 30, true)) << db.lastError();
  }
  void reopen() {
    ASSERT_TRUE(db.open(path, false, nullptr, nullptr, nullptr, 30, true)) << db.lastError();
  }

  std::vector<int32_t> postings(const char* word) {
    std::vector<int32_t> ids;
    const uint32_t id = db.findWord(word);
    // An id of 0 is taken as an unknown word, which gives an empty list.
    if (id != 0) db.readPostings(id, &ids);
    return ids;
  }

  ScratchFolder folder;
  // Built from `folder`, which is declared above it and so is constructed first.
  std::string path = folder.path("index.bvt");
  IndexDatabase db;
  IndexErrorHandler previous_ = nullptr;
};
