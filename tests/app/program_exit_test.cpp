// The end of the program: workers stopped, the local index closed, the
// installer of a downloaded update started while the windows still work.
#include "app/program_exit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/program_update_run.h"
#include "core/warning_box.h"
#include "index/store/index_database.h"
#include "index/store/index_error.h"
#include "tests/core/app_start_fixture.h"

namespace {

class ProgramExitTest : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    ASSERT_TRUE(startInstalled());
    installWarningBox([this](const WarningRequest& request, bool*) {
      boxes_.push_back(request.firstLine.value_or(""));
      return IDOK;
    });
  }
  void TearDown() override {
    installWarningBox(nullptr);
    AppStart::TearDown();
  }
  // The marker of an update downloaded as `version`.
  void markUpdate(int32_t version) const {
    std::ofstream(program_ + "/BVinst.exd") << formatUpdateMarker(version);
  }
  std::vector<std::string> boxes_;
};

TEST_F(ProgramExitTest, TheLocalIndexIsClosed) {
  const std::string path = dir_ + "/local.bvt";
  ASSERT_TRUE(IndexDatabase::create(path, IndexOrigin{}, Int64Value(10), Int64Value(100), 10, 1000, 1000));
  auto index = std::make_shared<IndexDatabase>();
  ASSERT_TRUE(index->open(path, false, nullptr, nullptr, nullptr, 30, true));
  theApp.theMainIndex.reset(index);
  index.reset();

  exitInstance();
  EXPECT_FALSE(theApp.theMainIndex);
  // Nobody holds the file any more.
  IndexDatabase again;
  EXPECT_TRUE(again.openFile(path, false));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ProgramExitTest, TheChosenUpdateStartsItsInstaller) {
  const std::string installer = program_ + "/BVinst.exe";
  const std::string started = dir_ + "/started";
  std::ofstream(installer) << "#!/bin/sh\necho \"$@\" > '" << started << ".tmp' && mv '" << started << ".tmp' '"
                           << started << "'\n";
  ::chmod(installer.c_str(), 0755);
  markUpdate(theApp.getVersionNumber() + 1);
  theApp.setInstallUpdateOnExit(true);
  exitInstance();
  ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(started); }));
  std::ifstream arguments(started);
  std::string line;
  std::getline(arguments, line);
  EXPECT_EQ(line, "-update");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ProgramExitTest, AnInstallerThatDoesNotStartIsShownAndTheEndGoesOn) {
  markUpdate(theApp.getVersionNumber() + 1);
  theApp.setInstallUpdateOnExit(true);
  exitInstance();
  EXPECT_EQ(boxes_.size(), 1u);
  // Not chosen: nothing is started and nothing shown.
  boxes_.clear();
  exitInstance();
  EXPECT_TRUE(boxes_.empty());
}

// An update whose signed version is not above the running program's is
// never started: no attempt is made, so no missing installer is reported.
TEST_F(ProgramExitTest, AnUpdateNoNewerThanTheProgramIsNeverStarted) {
  for (const int32_t version : {0, theApp.getVersionNumber(), theApp.getVersionNumber() - 1}) {
    if (version) markUpdate(version);
    theApp.setInstallUpdateOnExit(true);
    exitInstance();
    EXPECT_TRUE(boxes_.empty()) << version;
    EXPECT_FALSE(theApp.installUpdateOnExit);
  }
}

}  // namespace
