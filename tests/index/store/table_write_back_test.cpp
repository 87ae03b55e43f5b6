// A loaded table writes back only the pages it changed. Each case edits a
// table loaded from one of two copies of the same file, around page edges
// of the image and of the file (the table starts off a page boundary); the
// first copy is written back as the table kept track of its changes, the
// second whole: both files must be the same bytes. Through a rollback
// journal, the same write-back is undone to the original bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "index/store/bvlist.h"
#include "index/store/file_bytes.h"
#include "index/store/hash_index.h"
#include "index/store/index_error.h"
#include "index/store/rollback_journal.h"
#include "index/store/string_table.h"
#include "tests/index/scratch_file.h"
#include "wlib/crc32.h"

namespace {

constexpr uint64_t kPage = 4096;
// The table's base: neither a page boundary of the file nor a multiple of 8.
constexpr uint64_t kBase = 100;

std::vector<uint8_t> fileBytes(int fd) {
  std::vector<uint8_t> bytes(filebytes::sizeOf(fd));
  bytes.resize(filebytes::readUpTo(fd, 0, bytes.data(), bytes.size()));
  return bytes;
}

void putBytes(int fd, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(filebytes::cutTo(fd, 0));
  ASSERT_TRUE(filebytes::writeAt(fd, 0, bytes.data(), bytes.size()));
}

// Bytes of a pattern that no table writes, before and after the table.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + seed) | 1;
  return bytes;
}

class TableWriteBackTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = setIndexErrorHandler([](int, std::string_view) {}); }
  void TearDown() override { setIndexErrorHandler(previous_); }

  // `original` is the file; `edit` opens the table loaded on the descriptor,
  // changes it and flushes it (all of it when `whole`).
  void expectWrittenBackAsWhole(const std::vector<uint8_t>& original,
                                const std::function<void(int fd, bool whole)>& edit) {
    ScratchFile tracked(folder_, "tracked.bvt"), whole(folder_, "whole.bvt"), journaled(folder_, "journaled.bvt");
    for (const ScratchFile* file : {&tracked, &whole, &journaled}) putBytes(file->fd(), original);
    edit(tracked.fd(), false);
    edit(whole.fd(), true);
    const std::vector<uint8_t> expected = fileBytes(whole.fd());
    ASSERT_NE(expected, original) << "the edits changed nothing";
    EXPECT_EQ(fileBytes(tracked.fd()), expected);
    {
      RollbackJournal journal(journaled.fd(), journaled.path());
      edit(journaled.fd(), false);
      EXPECT_EQ(fileBytes(journaled.fd()), expected);
      ASSERT_TRUE(journal.rollBack());
    }
    EXPECT_EQ(fileBytes(journaled.fd()), original);
  }

  ScratchFolder folder_;

 private:
  IndexErrorHandler previous_;
};

std::vector<uint8_t> marked(size_t n, uint8_t mark) { return std::vector<uint8_t>(n, mark); }

TEST_F(TableWriteBackTest, AListHeapWritesBackEveryByteItChanged) {
  constexpr uint32_t kSize = 40 * kPage + 300;
  std::vector<uint8_t> original;
  {
    ScratchFile made(folder_, "made.bvt");
    putBytes(made.fd(), pattern(kBase + kSize + 3 * kPage, 1));
    ASSERT_EQ(BVlist::create(made.fd(), FilePos::fromU64(kBase), kSize).U64(), kBase + kSize);
    original = fileBytes(made.fd());
  }
  // Offsets are the heap's; its page edges lie at multiples of 4096, the
  // file's 100 bytes before them.
  const struct {
    const char* name;
    std::function<void(BVlist&)> edit;
  } cases[] = {
      {"a byte each side of the heap's page edges",
       [](BVlist& heap) {
         for (uint32_t at : {5 * 4096u - 1, 5 * 4096u, 9 * 4096u - 1, 9 * 4096u}) heap.write(at, marked(1, 0x5A));
       }},
      {"a byte each side of the file's page edges",
       [](BVlist& heap) {
         for (uint32_t at : {6 * 4096u - 101, 6 * 4096u - 100, 12 * 4096u - 101, 12 * 4096u - 100})
           heap.write(at, marked(1, 0x5B));
       }},
      {"one write over two page edges", [](BVlist& heap) { heap.write(10 * 4096 - 100, marked(5000, 0x5C)); }},
      {"the heap's last byte", [](BVlist& heap) { heap.write(kSize - 1, marked(1, 0x5D)); }},
      {"blocks allocated and written back, then one moved and one freed",
       [](BVlist& heap) {
         heap.allocate(50000);
         const uint32_t first = heap.allocateAndWrite(300, marked(300, 0x61).data());
         const uint32_t second = heap.allocateAndWrite(4000, marked(4000, 0x62).data());
         heap.flush();
         heap.reallocate(nullptr, first, 300, 20000);
         heap.free(second, 4000);
       }},
      {"the heap grown over bytes of the file, then written at its end",
       [](BVlist& heap) {
         heap.allocate(100);
         heap.trimTail(kSize + 2 * kPage + 50);
         heap.write(kSize + 2 * kPage + 40, marked(10, 0x63));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectWrittenBackAsWhole(original, [&](int fd, bool whole) {
      BVlist heap;
      ASSERT_TRUE(heap.open(fd, FilePos::fromU64(kBase), true));
      c.edit(heap);
      if (whole) heap.markDirty();
      ASSERT_TRUE(heap.flush());
      EXPECT_FALSE(heap.isDirty());
      // A second flush has nothing to write.
      heap.write(30 * 4096 + 8, marked(4, 0x70));
      ASSERT_TRUE(heap.flush());
      heap.discard();
    });
  }
}

TEST_F(TableWriteBackTest, AHashTableWritesBackEverySlotItFilled) {
  // Slots of three bytes: some of them straddle a page edge.
  constexpr uint64_t kSlots = 60000;
  std::vector<uint8_t> original;
  {
    ScratchFile made(folder_, "made.bvt");
    putBytes(made.fd(), pattern(kBase, 2));
    ASSERT_NE(HashIndex::create(made.fd(), FilePos::fromU64(kBase), 3, Int64Value::fromU64(kSlots)).U64(), 0u);
    const std::vector<uint8_t> after = pattern(kPage, 3);
    ASSERT_TRUE(filebytes::writeAt(made.fd(), filebytes::sizeOf(made.fd()), after.data(), after.size()));
    original = fileBytes(made.fd());
  }
  // The first key whose slot (the one it hashes to, in an empty table)
  // runs over a page edge of the table.
  std::string straddling;
  for (int i = 0; straddling.empty(); ++i) {
    const std::string text = "edge" + std::to_string(i);
    const uint64_t at = HashIndex::kHeaderSize + StringCrc32(text) % kSlots * 3;
    if (at % kPage > kPage - 3) straddling = text;
  }
  const struct {
    const char* name;
    std::vector<std::string> keys;
  } cases[] = {
      {"one key whose slot straddles a page edge", {straddling}},
      {"a few keys", {"alpha", "beta", "gamma", "delta"}},
      {"many keys", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> keys = c.keys;
    if (keys.empty())
      for (int i = 0; i < 30000; ++i) keys.push_back("word" + std::to_string(i));
    expectWrittenBackAsWhole(original, [&](int fd, bool whole) {
      HashIndex table;
      ASSERT_TRUE(table.open(fd, FilePos::fromU64(kBase), nullptr, nullptr, 0, true));
      for (size_t i = 0; i < keys.size(); ++i) {
        HashKey key{keys[i].c_str(), static_cast<uint32_t>(i + 1)};
        ASSERT_EQ(table.lookup(key, HashIndex::Insert), 1);
      }
      if (whole) table.setDirty(true);
      ASSERT_TRUE(table.flush());
      table.discard();
    });
  }
}

TEST_F(TableWriteBackTest, AStringTableWritesBackEveryEntryAndOffsetItChanged) {
  std::vector<uint8_t> original;
  {
    ScratchFile made(folder_, "made.bvt");
    putBytes(made.fd(), pattern(kBase, 4));
    ASSERT_NE(StringTable::create(made.fd(), FilePos::fromU64(kBase), 4000, 20 * kPage).U64(), 0u);
    StringTable table;
    ASSERT_TRUE(table.open(made.fd(), FilePos::fromU64(kBase), true));
    // zeta0 to zeta2999, sorted: a page of offsets holds 1,024 of them.
    for (int i = 0; i < 3000; ++i) ASSERT_GE(table.add(("zeta" + std::to_string(i)).c_str()), 0);
    table.sort();
    ASSERT_TRUE(table.close());
    original = fileBytes(made.fd());
  }
  const struct {
    const char* name;
    std::function<void(StringTable&)> edit;
  } cases[] = {
      // Long entries whose text runs over page edges; their offsets sit in
      // the first page.
      {"entries over page edges",
       [](StringTable& table) {
         for (int i = 0; i < 12; ++i) table.add(std::string(1500, static_cast<char>('a' + i)).c_str());
       }},
      // It sorts behind the 1,112 entries of zeta1...: the offsets that
      // change start a page before the one of its own offset.
      {"a word added, then sorted into the sorted run",
       [](StringTable& table) {
         table.add("zeta1x");
         table.sort();
       }},
      {"a byte of an entry, and the last entry taken back",
       [](StringTable& table) {
         table.setByte(2999, 'Z', 1);
         table.add(std::string(3000, 'q').c_str());
         table.removeLast();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectWrittenBackAsWhole(original, [&](int fd, bool whole) {
      StringTable table;
      ASSERT_TRUE(table.open(fd, FilePos::fromU64(kBase), true));
      c.edit(table);
      // Growing by nothing rewrites the whole table.
      if (whole) table.grow(0, 0);
      ASSERT_TRUE(table.close());
    });
  }
}

}  // namespace
