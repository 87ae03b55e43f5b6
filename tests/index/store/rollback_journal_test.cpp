// The rollback journal of an index file changed in place: what was written
// since the last commit is undone at the next open, whatever was written
// (pages overwritten, the file made longer or shorter), also when the
// journal's last record was cut short; a commit keeps the changes; a
// journal that belongs to another file is never applied.
#include "index/store/rollback_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "index/store/file_bytes.h"
#include "index/store/index_error.h"
#include "tests/index/scratch_file.h"

namespace {

namespace fs = std::filesystem;

class RollbackJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = setIndexErrorHandler([](int, std::string_view) {});
    // A file of three and a half pages; its bytes 16 to 31 stand for an
    // index's GUID.
    original_.resize(3 * RollbackJournal::kPageSize + 2000);
    for (size_t i = 0; i < original_.size(); ++i) original_[i] = static_cast<uint8_t>(i * 7 + 3);
    write(original_);
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
    setIndexErrorHandler(previous_);
  }

  void write(const std::vector<uint8_t>& bytes) {
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> content() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  int open() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    return fd_;
  }
  // Changes the file through a journal that is never committed: what a
  // process killed at that moment leaves behind.
  void changeUncommitted(const std::function<void(int fd)>& change) {
    const int fd = open();
    {
      RollbackJournal journal(fd, path_);
      change(fd);
    }
    ::close(fd_);
    fd_ = -1;
  }
  std::string journalPath() const { return RollbackJournal::pathFor(path_); }
  // The file as a reader that may not write it sees it: through the
  // rollback of a left journal read into memory.
  std::vector<uint8_t> readBackView() const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    auto overlay = std::make_shared<filebytes::ReadOverlay>();
    std::string why;
    const RollbackJournal::Recovery state = RollbackJournal::readBack(fd, path_, overlay.get(), &why);
    EXPECT_NE(state, RollbackJournal::Recovery::Failed) << why;
    if (state == RollbackJournal::Recovery::RolledBack) filebytes::attachReadOverlay(fd, overlay);
    std::vector<uint8_t> seen(filebytes::sizeOf(fd));
    seen.resize(filebytes::readUpTo(fd, 0, seen.data(), seen.size()));
    filebytes::detachReadOverlay(fd);
    ::close(fd);
    return seen;
  }
  // A table moved up in the file, block by block from its end, each block
  // no longer than the distance, so that what each block overwrites was
  // copied up already; then some of the copy and some of the moved bytes
  // are overwritten.
  void fillForMove() {
    original_.resize(40 * RollbackJournal::kPageSize + 1000);
    std::mt19937 random(7);
    for (size_t i = 32; i < original_.size(); ++i) original_[i] = static_cast<uint8_t>(random());
    write(original_);
  }
  void moveUp(int fd) {
    const uint64_t page = RollbackJournal::kPageSize;
    const uint64_t from = 2 * page + 100, count = original_.size() - from, distance = 9 * page + 300;
    const std::vector<uint8_t> other(5000, 0x5A);
    std::vector<uint8_t> block(distance);
    for (uint64_t end = count; end > 0;) {
      const uint64_t n = std::min(end, distance);
      end -= n;
      ASSERT_TRUE(filebytes::readAt(fd, from + end, block.data(), n));
      ASSERT_TRUE(filebytes::writeAt(fd, from + distance + end, block.data(), n));
      filebytes::noteCopied(fd, from + end, n, from + distance + end);
    }
    ASSERT_TRUE(filebytes::writeAt(fd, from + count + page, other.data(), other.size()));
    ASSERT_TRUE(filebytes::writeAt(fd, from, other.data(), other.size()));
  }

  ScratchFolder folder_;
  const std::string path_ = folder_.path("local.bvt");
  std::vector<uint8_t> original_;
  int fd_ = -1;
  IndexErrorHandler previous_ = nullptr;
};

TEST_F(RollbackJournalTest, TheJournalLiesBesideTheIndex) {
  EXPECT_EQ(RollbackJournal::pathFor("/data/local.bvt"), "/data/local.bvj");
  EXPECT_EQ(RollbackJournal::pathFor("/data/index"), "/data/index.bvj");
}

TEST_F(RollbackJournalTest, ChangesNotCommittedAreUndoneAtTheNextOpen) {
  const std::vector<uint8_t> page(RollbackJournal::kPageSize, 0xAB);
  struct Case {
    const char* what;
    std::function<void(int)> change;
  };
  const std::vector<Case> cases = {
      {"a few bytes", [&](int fd) { filebytes::writeAt(fd, 5000, page.data(), 10); }},
      {"pages across a page's end", [&](int fd) { filebytes::writeAt(fd, 3000, page.data(), page.size()); }},
      {"the same bytes twice",
       [&](int fd) {
         filebytes::writeAt(fd, 100, page.data(), 50);
         filebytes::writeAt(fd, 120, page.data(), 50);
       }},
      {"longer", [&](int fd) {
         filebytes::extendTo(fd, original_.size() + 50000);
         filebytes::writeAt(fd, original_.size() + 100, page.data(), page.size());
       }},
      {"shorter, then longer again", [&](int fd) {
         filebytes::cutTo(fd, 1000);
         filebytes::writeAt(fd, 5000, page.data(), page.size());
       }},
  };
  for (const Case& c : cases) {
    changeUncommitted(c.change);
    ASSERT_NE(content(), original_) << c.what;
    ASSERT_TRUE(fs::exists(journalPath())) << c.what;
    std::string why;
    {
      // Where the file may not be written, the rollback is read instead:
      // the file and the journal stay.
      const std::vector<uint8_t> changed = content();
      const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      auto overlay = std::make_shared<filebytes::ReadOverlay>();
      EXPECT_EQ(RollbackJournal::readBack(fd, path_, overlay.get(), &why), RollbackJournal::Recovery::RolledBack)
          << c.what << why;
      filebytes::attachReadOverlay(fd, overlay);
      EXPECT_EQ(filebytes::sizeOf(fd), original_.size()) << c.what;
      std::vector<uint8_t> seen(original_.size() + 100);
      EXPECT_EQ(filebytes::readUpTo(fd, 0, seen.data(), seen.size()), original_.size()) << c.what;
      seen.resize(original_.size());
      EXPECT_EQ(seen, original_) << c.what;
      // A read inside one page and one across a page's end.
      uint8_t part[300];
      ASSERT_TRUE(filebytes::readAt(fd, 4000, part, sizeof part)) << c.what;
      EXPECT_TRUE(std::equal(part, part + sizeof part, original_.begin() + 4000)) << c.what;
      filebytes::detachReadOverlay(fd);
      ::close(fd);
      EXPECT_EQ(content(), changed) << c.what;
      EXPECT_TRUE(fs::exists(journalPath())) << c.what;
    }
    EXPECT_EQ(RollbackJournal::recover(open(), path_, &why), RollbackJournal::Recovery::RolledBack) << c.what << why;
    EXPECT_EQ(content(), original_) << c.what;
    EXPECT_FALSE(fs::exists(journalPath())) << c.what;
    // Undone once, nothing is left to undo.
    EXPECT_EQ(RollbackJournal::recover(open(), path_, &why), RollbackJournal::Recovery::None) << c.what;
  }
}

TEST_F(RollbackJournalTest, ACommitKeepsTheChangesAndOnlyChangedPagesAreWritten) {
  const std::vector<uint8_t> bytes(100, 0x11);
  const int fd = open();
  RollbackJournal journal(fd, path_);
  // The bytes the file holds already change nothing: no journal begins.
  ASSERT_TRUE(filebytes::writeAt(fd, 0, original_.data(), original_.size()));
  EXPECT_FALSE(journal.hasChanges());
  EXPECT_FALSE(fs::exists(journalPath()));

  ASSERT_TRUE(filebytes::writeAt(fd, 6000, bytes.data(), bytes.size()));
  EXPECT_TRUE(journal.hasChanges());
  // One page saved: the header and one record of a page.
  EXPECT_EQ(fs::file_size(journalPath()), 56u + 16u + RollbackJournal::kPageSize);
  ASSERT_TRUE(journal.commit());
  EXPECT_FALSE(fs::exists(journalPath()));
  std::vector<uint8_t> expected = original_;
  std::copy(bytes.begin(), bytes.end(), expected.begin() + 6000);
  EXPECT_EQ(content(), expected);
}

TEST_F(RollbackJournalTest, ARecordCutShortEndsTheJournal) {
  const std::vector<uint8_t> bytes(10, 0x22);
  changeUncommitted([&](int fd) { filebytes::writeAt(fd, 2000, bytes.data(), bytes.size()); });
  // A later record that never reached the device whole: its page was not
  // written either.
  std::ofstream(journalPath(), std::ios::binary | std::ios::app) << std::string(30, '\x05');
  std::string why;
  EXPECT_EQ(RollbackJournal::recover(open(), path_, &why), RollbackJournal::Recovery::RolledBack) << why;
  EXPECT_EQ(content(), original_);
}

TEST_F(RollbackJournalTest, AJournalOfAnotherFileIsNeverApplied) {
  const std::vector<uint8_t> bytes(10, 0x33);
  changeUncommitted([&](int fd) { filebytes::writeAt(fd, 5000, bytes.data(), bytes.size()); });
  const std::vector<uint8_t> changed = content();

  // A copy of the file (the same GUID, another file): which state it holds
  // cannot be told, so it counts as damaged and is left alone.
  fs::copy_file(path_, path_ + ".copy");
  fs::rename(path_ + ".copy", path_);
  std::string why;
  EXPECT_EQ(RollbackJournal::recover(open(), path_, &why), RollbackJournal::Recovery::Failed);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(content(), changed);

  // A new index in its place (another GUID): the journal is dropped.
  std::vector<uint8_t> other = original_;
  other[20] ^= 0xFF;
  write(other);
  EXPECT_EQ(RollbackJournal::recover(open(), path_, &why), RollbackJournal::Recovery::None);
  EXPECT_FALSE(fs::exists(journalPath()));
  EXPECT_EQ(content(), other);
}

// A file that was replaced while its journal was open is not written any
// more: its journal would be taken for that of the new file.
TEST_F(RollbackJournalTest, AReplacedFileIsNotWritten) {
  const int fd = open();
  RollbackJournal journal(fd, path_);
  // A new file at the path.
  fs::copy_file(path_, path_ + ".new");
  fs::rename(path_ + ".new", path_);
  const std::vector<uint8_t> bytes(10, 0x44);
  EXPECT_FALSE(filebytes::writeAt(fd, 5000, bytes.data(), bytes.size()));
  EXPECT_FALSE(fs::exists(journalPath()));
}

long recoverySteps = 0;
long killRecoveryAt = 0;
void killAtRecoveryStep() {
  if (++recoverySteps == killRecoveryAt) std::raise(SIGKILL);
}

// A table moved up in the file, block by block from its end, each block no
// longer than the distance: what each block overwrites was copied up
// already, and the journal keeps a pointer to that copy instead of the
// bytes. Some of the copy is then overwritten (its pages are saved whole
// first). Undone at the next open, also when that undoing is itself killed
// at any of its steps and run again.
TEST_F(RollbackJournalTest, AMoveUpIsKeptAsPointersToItsCopyAndUndoneEvenWhenTheUndoIsKilled) {
  const uint64_t page = RollbackJournal::kPageSize;
  fillForMove();
  changeUncommitted([&](int fd) { moveUp(fd); });
  ASSERT_NE(content(), original_);
  // Pointers and the pages whose copies were overwritten, not the 29
  // pages the move overwrote.
  EXPECT_LT(fs::file_size(journalPath()), 12 * page);
  const std::vector<uint8_t> changed = content();
  std::vector<uint8_t> journal;
  {
    std::ifstream in(journalPath(), std::ios::binary);
    journal.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool finished = false;
  for (long killAt = 1; !finished && killAt < 10000; ++killAt) {
    write(changed);
    std::ofstream(journalPath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(journal.data()), static_cast<std::streamsize>(journal.size()));
    const pid_t child = ::fork();
    if (child == 0) {
      recoverySteps = 0;
      killRecoveryAt = killAt;
      filebytes::setStepHook(killAtRecoveryStep);
      std::string why;
      const bool undone = RollbackJournal::recover(open(), path_, &why) == RollbackJournal::Recovery::RolledBack;
      ::_exit(undone ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << killAt;
    finished = WIFEXITED(status);
    // What is left of the undoing reads as the file before the move.
    ASSERT_EQ(readBackView(), original_) << "the undoing killed at its step " << killAt;
    std::string why;
    const RollbackJournal::Recovery again = RollbackJournal::recover(open(), path_, &why);
    ASSERT_NE(again, RollbackJournal::Recovery::Failed) << killAt << why;
    ASSERT_EQ(content(), original_) << "the undoing killed at its step " << killAt;
  }
  EXPECT_TRUE(finished);
}

long updateSteps = 0;
long killUpdateAt = 0;
void killAtUpdateStep() {
  if (++updateSteps == killUpdateAt) std::raise(SIGKILL);
}

// The move up killed at each of its steps: a reader that may not write the
// file sees, byte for byte, what the undoing then writes.
TEST_F(RollbackJournalTest, AMoveUpKilledAtAnyStepReadsBackAsItsUndoingWritesIt) {
  fillForMove();
  bool finished = false;
  for (long killAt = 1; !finished && killAt < 10000; ++killAt) {
    write(original_);
    const pid_t child = ::fork();
    if (child == 0) {
      updateSteps = 0;
      killUpdateAt = killAt;
      filebytes::setStepHook(killAtUpdateStep);
      changeUncommitted([&](int fd) { moveUp(fd); });
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << killAt;
    finished = WIFEXITED(status);
    const std::vector<uint8_t> changed = content();
    const std::vector<uint8_t> seen = readBackView();
    ASSERT_EQ(content(), changed) << killAt;
    std::string why;
    ASSERT_NE(RollbackJournal::recover(open(), path_, &why), RollbackJournal::Recovery::Failed) << killAt << why;
    ASSERT_EQ(seen, content()) << "the move killed at its step " << killAt;
    ASSERT_EQ(content(), original_) << killAt;
  }
  EXPECT_TRUE(finished);
}

}  // namespace
