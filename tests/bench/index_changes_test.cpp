// `bvbench update`: the four forms of a changes file, and a bad line that
// leaves the index untouched.
#include "bench/index_changes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/tree_index.h"
#include "tests/test_support.h"

namespace {

void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

class IndexChangesTest : public ::testing::Test {
 protected:
  void build(const std::string& out) {
    TreeIndexBuild build(tree_);
    const IndexBuildResult result = build.run(out);
    ASSERT_TRUE(result.built()) << result.error;
  }

  testsupport::TempFolder temp_;
  const std::string tree_ = temp_ / "tree";
};

TEST(IndexChangeList, ReadsTheFourFormsAndNamesTheFirstBadLine) {
  const auto read = [](const std::string& text, std::string* error) {
    std::istringstream in(text);
    return readIndexChanges(in, error);
  };
  std::string error;
  const auto changes = read("A /t/a b.txt\nM /t/c\nD /t/d\nR /t/old name\t/t/new name\n", &error);
  ASSERT_TRUE(changes) << error;
  ASSERT_EQ(changes->size(), 4u);
  EXPECT_EQ((*changes)[0].kind, 'A');
  EXPECT_EQ((*changes)[0].path, "/t/a b.txt");
  EXPECT_EQ((*changes)[3].kind, 'R');
  EXPECT_EQ((*changes)[3].path, "/t/old name");
  EXPECT_EQ((*changes)[3].newPath, "/t/new name");

  for (const char* bad : {"X /t/a", "A", "A ", "M/t/a", "a /t/a", "R /t/a", "R /t/a\t", "D /t/a\tb", "M /t/a\r", ""}) {
    error.clear();
    EXPECT_FALSE(read(std::string("M /t/good\n") + bad + "\nD /t/after\n", &error)) << bad;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << bad << " -> " << error;
  }
}

TEST_F(IndexChangesTest, ABadLineLeavesTheIndexUntouched) {
  writeFile(tree_ + "/a.txt", "alpha\n");
  writeFile(tree_ + "/b.txt", "bravo\n");
  build(temp_ / "index");
  std::filesystem::remove(tree_ + "/a.txt");
  std::ofstream(temp_ / "changes.txt") << "D " << tree_ << "/a.txt\nM " << tree_ << "/b.txt\nremove c.txt\n";
  const auto bytes = [&] {
    std::ifstream in(temp_ / "index.bvt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();

  const IndexUpdateRun run = applyIndexChangesFile(temp_ / "index.bvt", temp_ / "changes.txt");
  EXPECT_FALSE(run.applied);
  EXPECT_NE(run.error.find("line 3: "), std::string::npos) << run.error;
  EXPECT_EQ(bytes(), before);
}

}  // namespace
