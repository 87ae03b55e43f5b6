// The real program started on a damaged local index (a file that is no
// index, a table cut short, bytes overwritten in the middle): one box of the
// program's own tells the user, in the interface language, that the index
// was damaged, set aside and will be built again (no box in the engine's
// words); after its OK the window comes, the index is built again from the
// source's folder, and the copy set aside goes once the new one is there.
#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "tests/app/desktop_fixture.h"

namespace {

class DamagedIndexDesktopTest : public DesktopProgramTest {
 protected:
  void SetUp() override {
    DesktopProgramTest::SetUp();
    std::filesystem::create_directories(docs_);
    std::ofstream(docs_ + "/note.txt") << "a note about numbats\n";
    writeLocalSource(docs_);
  }
  // An index of a few words, as damaged as the case says.
  void makeIndex() {
    std::string error;
    ASSERT_TRUE(IndexDatabase::create(localIndexPath(), IndexOrigin{}, Int64Value(10), Int64Value(1000), 100, 10000,
                                      100000, &error))
        << error;
    IndexDatabase index;
    ASSERT_TRUE(index.open(localIndexPath(), false, nullptr, nullptr, nullptr, 30, true)) << index.lastError();
    for (int i = 0; i < 200; ++i) {
      std::string line = "word" + std::to_string(i) + " common";
      ASSERT_TRUE(index.addWords(1, line.data()));
    }
    ASSERT_TRUE(index.close());
  }
  void overwrite(IndexTable table, uint64_t offset, size_t count) {
    uint64_t at = 0;
    {
      IndexDatabase index(localIndexPath());
      at = index.tablePosition(table).U64() + offset;
    }
    const int fd = ::open(localIndexPath().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::vector<unsigned char> junk(count, 0xEE);
    ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), static_cast<off_t>(at)), static_cast<ssize_t>(count));
    ::close(fd);
  }
  std::string oldIndexPath() const { return dataFolder() + "/index.old"; }

  const std::string docs_ = dir_ + "/docs";
};

TEST_F(DamagedIndexDesktopTest, TheUserIsToldAndTheIndexIsBuiltAgain) {
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  const std::vector<Case> cases = {
      {"no index", [&] { std::ofstream(localIndexPath()) << std::string(4096, 'x'); }},
      {"cut short",
       [&] {
         makeIndex();
         std::filesystem::resize_file(localIndexPath(), std::filesystem::file_size(localIndexPath()) / 2);
       }},
      {"bytes overwritten",
       [&] {
         makeIndex();
         overwrite(IndexTable::bvWord, 16, 200);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(localIndexPath());
    c.damage();
    RunningProgram program({}, dir_, errorFile());
    ASSERT_TRUE(program.started());
    // The box: the window with an OK button; every window the program
    // shows meanwhile is named, none in the engine's words.
    std::optional<ShownWindow> box;
    std::vector<std::string> names;
    const testdesktop::Picture ok = testdesktop::loadPicture(skinPicture(picture::BoxOk));
    ASSERT_TRUE(testdesktop::waitFor(
        [&] {
          for (const ShownWindow& window : view_.shownWindowsOf(program.pid())) {
            names.push_back(window.name);
            if (window.rect.width < kMainWindowMinWidth && !view_.findPicture(ok, window.rect).empty()) box = window;
          }
          return box.has_value();
        },
        60s))
        << "no box told of the damage";
    EXPECT_EQ(box->name, "Brisvane");
    EXPECT_TRUE(std::filesystem::exists(oldIndexPath()));
    ASSERT_TRUE(clickPicture(*box, picture::BoxOk));
    EXPECT_TRUE(waitUntilNotShown(program.pid(), box->id)) << "OK left the box open";

    // The window comes, the new index is built and the copy set aside goes.
    EXPECT_TRUE(waitForMainWindow(program.pid())) << "no main window";
    EXPECT_TRUE(testdesktop::waitFor(
        [&] {
          for (const ShownWindow& window : view_.shownWindowsOf(program.pid())) names.push_back(window.name);
          return !std::filesystem::exists(oldIndexPath()) && std::filesystem::exists(localIndexPath());
        },
        120s))
        << "the index was not built again";
    for (const std::string& name : names) EXPECT_EQ(name.rfind("Err-", 0), std::string::npos) << name;
    ::kill(program.pid(), SIGTERM);
    ASSERT_TRUE(program.waitForEnd(60s));
    IndexDatabase index;
    ASSERT_TRUE(index.open(localIndexPath(), true, nullptr, nullptr, nullptr, 30, true)) << index.lastError();
    EXPECT_EQ(index.checkIntegrity(nullptr, 3), 0);
    EXPECT_NE(index.findWord("NUMBATS"), 0u);
  }
}

}  // namespace
