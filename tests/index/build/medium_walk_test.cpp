// The walk of an external source on a real stick (exFAT through exfat-fuse
// on a loop device marked removable): a stick pulled out or swapped for
// another while its files are listed fails the build with the reason and
// leaves nothing behind; a stick left in is built, under the identity the
// drive list gives it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/volume_id.h"
#include "index/build/index_build.h"
#include "index/build/index_builder.h"
#include "platform/volumes.h"
#include "tests/index/build_fixture.h"
#include "tests/real_volumes.h"
#include "tests/test_support.h"
#include "wlib/langstring.h"

namespace {

constexpr uint32_t kTextMediumGone = 1076;

class MediumWalk : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    env_.set("BRISVANE_VOLUMES", std::nullopt);
    LangString::SetModuleFolder(testsupport::sourceFolder() + "/res/lang");
    LangString::SetDefaultName("BVLangEN.lng");
    if (!stick_.whyNot().empty()) GTEST_SKIP() << stick_.whyNot();
    const std::string why = stick_.mount(mountPoint_);
    if (!why.empty()) GTEST_SKIP() << why;
    // Enough files that the walk is under way well before its end.
    for (const char* folder : {"docs", "photos", "music"}) {
      std::filesystem::create_directories(mountPoint_ + "/" + folder);
      for (int i = 0; i < 20; ++i)
        std::ofstream(mountPoint_ + "/" + folder + "/note" + std::to_string(i) + ".txt") << "wombat " << i << "\n";
    }
    addSource(key(), root(), ".*", true, 'E');
  }
  void TearDown() override {
    LangString::UnloadLibrary();
    LangString::SetModuleFolder("");
    BuildTest::TearDown();
  }
  std::string root() const { return mountPoint_ + "/"; }
  std::string key() const { return folder.path("ext{1}"); }

  // Builds the stick's index as the external-source wizard does, `duringWalk`
  // done once as soon as the walk has listed its first file.
  IndexBuildResult build(const std::function<void()>& duringWalk, std::optional<std::string> identity = {}) {
    IndexBuilder builder(key(), &sources);
    builder.mediumIdentity = std::move(identity);
    struct Step {
      std::function<void()> action;
      bool done = false;
    } step{duringWalk};
    IndexBuildOptions options;
    options.pathMode = StoredPathMode::OnMedium;
    const std::string rootPath = root();
    options.rootPath = rootPath.c_str();
    options.cancel = [](void* data, const char* line) {
      auto* s = static_cast<Step*>(data);
      if (line && !s->done && s->action) {
        s->done = true;
        s->action();
      }
      return false;
    };
    options.cancelData = &step;
    return buildIndexFile(builder, indexBuildFiles(key()), options);
  }
  // Nothing of a build is left in the data folder.
  void expectNothingLeft() {
    for (const char* extension : {".bvt", ".bvx", ".bvw", ".bvp", ".bvu", ".bvd"})
      EXPECT_NE(::access((key() + extension).c_str(), F_OK), 0) << extension;
  }

  testsupport::EnvironmentOverride env_;
  const std::string mountPoint_ = folder.path("media/ann/MYSTICK");
  realvolumes::ExfatStick stick_{folder.path(""), "MYSTICK"};
};

TEST_F(MediumWalk, AStickLeftInIsBuiltUnderTheIdentityOfItsDrive) {
  const std::string id = getVolumeId(root());
  const IndexBuildResult result = build({}, id);
  ASSERT_TRUE(result.built()) << result.error;
  IndexDatabase index;
  ASSERT_TRUE(index.open(key() + ".bvt", true, nullptr, nullptr, nullptr, 30, true)) << index.lastError();
  EXPECT_EQ(formatVolumeId(index.header().volumeSerial, index.header().rootFolderTime, false), id);
  EXPECT_EQ(indexedFiles(index).size(), 60u);
}

TEST_F(MediumWalk, APulledOrSwappedStickFailsTheBuildAndLeavesNothing) {
  realvolumes::ExfatStick other(folder.path(""), "OTHER");
  const std::string id = getVolumeId(root());
  const struct {
    const char* name;
    std::function<void()> duringWalk;
    std::optional<std::string> identity;
  } cases[] = {
      {"pulled", [&] { stick_.pull(); }, id},
      {"pulled, no identity given", [&] { stick_.pull(); }, std::nullopt},
      {"pulled and put back", [&] { stick_.pull(), (void)stick_.mount(mountPoint_); }, id},
      {"swapped for another stick", [&] { stick_.pull(), (void)other.mount(mountPoint_); }, id},
      {"another stick than asked for", {}, formatVolumeId(0x5E6F7081, 0, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    other.pull();
    ASSERT_EQ(stick_.mount(mountPoint_), "");
    const IndexBuildResult result = build(c.duringWalk, c.identity);
    EXPECT_EQ(result.outcome, IndexBuildResult::Outcome::Failed);
    EXPECT_EQ(result.error, LangString().Get(kTextMediumGone));
    EXPECT_FALSE(result.error.empty());
    expectNothingLeft();
  }
}

}  // namespace
