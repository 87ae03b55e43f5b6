// A live update killed at any moment leaves an index that is whole: each
// file at its state before the update or after it, never an entry without
// all its words. The update runs in a child process (the update of
// `bvbench update`, which the index thread runs too) that kills itself with
// SIGKILL when it is about to take its Nth step (a write, a resize or a
// flush of a file, a step of the journal), for N spread over the whole run:
// the changes of the files, the enlargement of the index, its compaction
// and the final flush. The index is then opened as the program opens it and
// checked against both states of every file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "index/store/rollback_journal.h"
#include "platform/child_process.h"
#include "tests/index/live_index_fixture.h"

namespace {

namespace fs = std::filesystem;

// The two states of one file: its text before the update and after it;
// none where it does not exist.
struct FileStates {
  std::optional<std::string> before;
  std::optional<std::string> after;
};

// The words the index keeps of a text of lower-case letters and digits.
std::set<std::string> wordsOf(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else {
      if (word.size() >= 2 && word.size() <= 25) words.insert(word);
      word.clear();
    }
  }
  return words;
}

struct Scenario {
  const char* name;
  int bigFileWords;  // the new words of one large added file
  int killPoints;    // moments to kill at, spread over the run
  bool compacted;    // the update ends with a compaction
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class UpdateKillTest : public LiveIndexTest, public ::testing::WithParamInterface<Scenario> {
 protected:
  // A tree of 40 files, indexed; then 10 changed, 5 removed, 5 added and a
  // large one added, listed as `bvbench update` takes them.
  void SetUp() override {
    LiveIndexTest::SetUp();
    for (int i = 0; i < 40; ++i) {
      const std::string name = "file" + std::to_string(i) + ".txt";
      const std::string text = "common alpha" + std::to_string(i) + " beta" + std::to_string(i % 7) + "\n";
      files_[put(name, text)].before = text;
    }
    buildLocalIndex();
    theApp.theMainIndex.reset();
    // Earlier updates left the posting heap far larger than its lists: the
    // update ends with a compaction.
    if (GetParam().compacted) growPostingHeap(12'000'000);
    fs::copy_file(indexPath(), pristine_);

    std::ofstream changes(changes_);
    for (auto& [path, states] : files_) states.after = states.before;
    for (int i = 0; i < 10; ++i) {
      const std::string path = docs_ + "/file" + std::to_string(i) + ".txt";
      const std::string text = *files_[path].before + "changed" + std::to_string(i) + " common extra\n";
      std::ofstream(path) << text;
      files_[path].after = text;
      changes << "M " << path << "\n";
    }
    for (int i = 10; i < 15; ++i) {
      const std::string path = docs_ + "/file" + std::to_string(i) + ".txt";
      fs::remove(path);
      files_[path].after.reset();
      changes << "D " << path << "\n";
    }
    for (int i = 0; i < 5; ++i) {
      const std::string text = "common added" + std::to_string(i) + " gamma\n";
      const std::string path = put("new" + std::to_string(i) + ".txt", text);
      files_[path].after = text;
      changes << "A " << path << "\n";
    }
    std::string big;
    for (int i = 0; i < GetParam().bigFileWords; ++i) big += "zq" + std::to_string(i) + (i % 10 == 9 ? "\n" : " ");
    big += "common\n";
    const std::string path = put("big.txt", big);
    files_[path].after = big;
    changes << "A " << path << "\n";
  }

  // Runs the child on a fresh copy of the index as it was before the
  // update; with a step, it is killed there.
  platform::ChildRunResult runUpdate(std::optional<long> step, bool freshCopy = true) {
    if (freshCopy) {
      fs::remove(RollbackJournal::pathFor(indexPath()));
      fs::copy_file(pristine_, indexPath(), fs::copy_options::overwrite_existing);
    }
    std::vector<std::string> argv{BRISVANE_UPDATE_CHILD, indexPath(), changes_};
    if (step) argv.push_back(std::to_string(*step));
    platform::ChildRunOptions options;
    options.timeLimit = std::chrono::minutes(5);
    return platform::runChildProcess(argv, options);
  }

  // The index as the program opens it is sound, and each file is in it at
  // one of its two states with all the words of that state.
  ::testing::AssertionResult indexIsWhole() {
    std::string error;
    const std::shared_ptr<IndexDatabase> index = openLocalIndex(indexPath(), &error);
    if (!index) return ::testing::AssertionFailure() << "the index does not open: " << error;
    if (fs::exists(RollbackJournal::pathFor(indexPath()))) return ::testing::AssertionFailure() << "a journal stayed";
    auto lock = index->writeLock();
    if (const int faults = index->checkIntegrity(nullptr, 3); faults != 0)
      return ::testing::AssertionFailure() << "integrity faults " << faults;
    for (const auto& [path, states] : files_) {
      const int id = index->findFile(path.c_str());
      if (id < 0) {
        if (states.before && states.after) return ::testing::AssertionFailure() << path << " is missing";
        continue;
      }
      char buffer[4096];
      const std::string line = index->getFilePath(id, buffer, sizeof buffer);
      const std::string size = line.substr(line.rfind(' ') + 1);
      std::optional<std::string> text;
      for (const std::optional<std::string>& state : {states.before, states.after})
        if (state && std::to_string(state->size()) == size) text = state;
      if (!text) return ::testing::AssertionFailure() << path << " is listed in neither state: " << line;
      for (const std::string& word : wordsOf(*text)) {
        std::vector<int32_t> ids;
        const uint32_t wordId = index->findWord(word.c_str());
        if (wordId == 0 || !index->readPostings(wordId, &ids) || std::find(ids.begin(), ids.end(), id) == ids.end())
          return ::testing::AssertionFailure() << path << " is listed without its word " << word;
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::map<std::string, FileStates> files_;
  const std::string pristine_ = dir_ + "/pristine.bvt";
  const std::string changes_ = dir_ + "/changes.txt";
};

TEST_P(UpdateKillTest, AKilledUpdateLeavesEachFileAtItsOldOrItsNewState) {
  const platform::ChildRunResult whole = runUpdate(std::nullopt);
  ASSERT_TRUE(whole.succeeded()) << whole.output << whole.error;
  ASSERT_EQ(whole.output.rfind("steps=", 0), 0u) << whole.output;
  const long steps = std::stol(whole.output.substr(6));
  ASSERT_TRUE(indexIsWhole());
  {
    // Compacted, the file is no larger than its compacted size and the
    // room of one enlargement (a growth that follows what the update added
    // may stay within that too).
    IndexDatabase index;
    ASSERT_TRUE(index.open(indexPath(), true, nullptr, nullptr, nullptr, 30, true));
    const IndexDatabase::SizeEstimate size = index.estimateCompactedSize();
    if (GetParam().compacted) {
      EXPECT_LE(size.fileSize, size.compactedSize + size.firstGrowth) << size.compactedSize << " " << size.firstGrowth;
    }
  }

  // The first and the last steps, and the rest evenly between.
  std::set<long> moments;
  for (long step = 1; step <= std::min(steps, 8L); ++step) moments.insert(step);
  for (long step = std::max(1L, steps - 8); step <= steps; ++step) moments.insert(step);
  const int spread = GetParam().killPoints;
  for (int i = 1; i < spread; ++i) moments.insert(1 + steps * i / spread);
  int killed = 0;
  for (const long step : moments) {
    const platform::ChildRunResult run = runUpdate(step);
    ASSERT_EQ(run.outcome, platform::ChildRunResult::Outcome::Signalled) << "step " << step << " of " << steps;
    ASSERT_EQ(run.signal, SIGKILL) << step;
    ++killed;
    // Every third time the undoing itself is killed too, at its first write.
    if (killed % 3 == 0 && fs::exists(RollbackJournal::pathFor(indexPath()))) {
      const platform::ChildRunResult undoing = runUpdate(1, false);
      ASSERT_EQ(undoing.outcome, platform::ChildRunResult::Outcome::Signalled) << "the undoing after step " << step;
    }
    ASSERT_TRUE(indexIsWhole()) << "killed at step " << step << " of " << steps;
  }
  EXPECT_GE(killed, spread);
}

// A few new words: the index grows once. Many, in an index that earlier
// growth left far larger than its content: the update ends with a
// compaction.
INSTANTIATE_TEST_SUITE_P(Updates, UpdateKillTest,
                         ::testing::Values(Scenario{"Grows", 3000, 60, false},
                                           Scenario{"GrowsAndIsCompacted", 40000, 40, true}),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
