#include "app/instance_name.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/guid_string.h"
#include "core/program_update_run.h"
#include "index/store/index_database.h"
#include "index/store/index_error.h"
#include "tests/core/app_start_fixture.h"

namespace {

class InstanceNameTest : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    previousErrors_ = setIndexErrorHandler([](int, std::string_view) {});
  }
  void TearDown() override {
    setIndexErrorHandler(previousErrors_);
    AppStart::TearDown();
  }
  // A small index with its description and GUID.
  IndexHeader makeIndex(const std::string& path) {
    IndexOrigin origin;
    origin.description = "Holiday photos";
    origin.guid = GuidString().getGuid();
    std::string error;
    EXPECT_TRUE(IndexDatabase::create(path, origin, Int64Value(10), Int64Value(100), 10, 1000, 1000, &error))
        << error;
    IndexHeader header;
    header.guid = origin.guid;
    return header;
  }
  IndexErrorHandler previousErrors_ = nullptr;
};

TEST_F(InstanceNameTest, InstalledAndPortableStartsHaveTheirOwnNames) {
  ASSERT_TRUE(startInstalled());
  const InstanceName installed = makeInstanceName(CommandLine(std::vector<std::string>{}));
  EXPECT_TRUE(installed.ok());
  EXPECT_EQ(installed.name, kProgramMutexName);

  ASSERT_TRUE(startPortable());
  const InstanceName portable = makeInstanceName(CommandLine(std::vector<std::string>{}));
  EXPECT_EQ(portable.name, std::string(kProgramMutexName) + "-" + getPortableDeviceSerial());
  EXPECT_NE(portable.name, installed.name);
}

TEST_F(InstanceNameTest, CdViewerNamesItselfAfterItsIndex) {
  const std::string path = dir_ + "/cd/BVindex.bvt";
  std::filesystem::create_directories(dir_ + "/cd");
  const IndexHeader header = makeIndex(path);
  // A second argument is not part of the path.
  ASSERT_TRUE(startInstalled({"brisvane", path, "more"}));
  const InstanceName viewer = makeInstanceName(CommandLine({path, "more"}));
  ASSERT_TRUE(viewer.ok());
  EXPECT_EQ(viewer.name, std::string(kProgramMutexName) + "-" + header.guidText());
  EXPECT_EQ(header.guidText().size(), 36u);
  EXPECT_EQ(theApp.viewerIndexPath, path);
  EXPECT_EQ(theApp.viewerIndexFolder, dir_ + "/cd");
  EXPECT_EQ(theApp.viewerIndexDescription, "Holiday photos");
}

TEST_F(InstanceNameTest, CdViewerUnderAnotherNameDefaultsToTheIndexBesideTheProgram) {
  ASSERT_TRUE(theApp.init(ProgramStart{program_ + "/viewer", {"viewer"}}));
  EXPECT_EQ(cdViewerIndexPath(CommandLine(std::vector<std::string>{})), program_ + "/BVindex.bvt");
  const InstanceName missing = makeInstanceName(CommandLine(std::vector<std::string>{}));
  EXPECT_EQ(missing.unopenedIndex, program_ + "/BVindex.bvt");

  makeIndex(program_ + "/BVindex.bvt");
  EXPECT_TRUE(makeInstanceName(CommandLine(std::vector<std::string>{})).ok());
  EXPECT_EQ(theApp.viewerIndexFolder, program_);
}

// Started from a disc's folder after the disc was unmounted under it (the
// folder's path can no longer be read, the index still opens): the path
// the kernel gives for the opened index leads nowhere, so the viewer
// refuses to start rather than confine the disc's rows to no folder.
TEST_F(InstanceNameTest, CdViewerFromAFolderWhosePathCannotBeReadRefusesToStart) {
  ASSERT_TRUE(startInstalled({"brisvane", "BVindex.bvt"}));
  const std::string disc = dir_ + "/disc";
  std::filesystem::create_directories(disc);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 2: no mount table of its own here; 1: started with a folder unknown.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disc.c_str(), "tmpfs", 0, "size=4m") != 0)
      ::_exit(2);
    makeIndex(disc + "/BVindex.bvt");
    if (::chdir(disc.c_str()) != 0 || ::umount2(disc.c_str(), MNT_DETACH) != 0) ::_exit(2);
    std::error_code unreadable;
    (void)std::filesystem::current_path(unreadable);
    if (!unreadable) ::_exit(2);
    const InstanceName viewer = makeInstanceName(CommandLine({"BVindex.bvt"}));
    ::_exit(viewer.ok() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no mount table of its own here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "started with the index's folder unknown";
}

}  // namespace
