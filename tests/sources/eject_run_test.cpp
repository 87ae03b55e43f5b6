#include "sources/eject_run.h"

#include <atomic>
#include <thread>

#include <wx/frame.h>

#include "tests/sources/sources_fixture.h"

namespace {

// Answers after the test lets it go, on the eject's own thread.
struct HeldEjector : MediaEjector {
  EjectResult eject(bool, const std::string&) override {
    thread = std::this_thread::get_id();
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    answered = true;
    return {EjectOutcome::busy, "target is busy"};
  }
  std::atomic<bool> release{false};
  std::atomic<bool> answered{false};
  std::thread::id thread;
};

class EjectRunTest : public SourcesTest {
 protected:
  void SetUp() override {
    SourcesTest::SetUp();
    setMediaEjector(ejector_);
  }
  void TearDown() override {
    ejector_->release = true;
    setMediaEjector(nullptr);
    SourcesTest::TearDown();
  }
  std::shared_ptr<HeldEjector> ejector_ = std::make_shared<HeldEjector>();
};

TEST_F(EjectRunTest, TheWindowStaysLiveAndGetsTheResultOnTheMainThread) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "eject");
  std::optional<EjectResult> got;
  std::thread::id deliveredOn;
  startEject(frame, true, "/media/STICK/", [&](const EjectResult& result) {
    got = result;
    deliveredOn = std::this_thread::get_id();
  });
  settle();  // the main loop runs while the ejector works
  EXPECT_FALSE(got);
  ejector_->release = true;
  ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }));
  EXPECT_EQ(got->outcome, EjectOutcome::busy);
  EXPECT_EQ(deliveredOn, std::this_thread::get_id());
  EXPECT_NE(ejector_->thread, std::this_thread::get_id());
  frame->Destroy();
}

TEST_F(EjectRunTest, AResultForAWindowThatWentIsDropped) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "eject");
  bool called = false;
  startEject(frame, true, "/media/STICK/", [&](const EjectResult&) { called = true; });
  frame->Destroy();
  settle();  // gone before the answer comes
  ejector_->release = true;
  ASSERT_TRUE(pumpUntil([&] { return ejector_->answered.load(); }));
  settle();
  EXPECT_FALSE(called);
}

TEST_F(EjectRunTest, TheTextNamesTheRootAndGivesTheSystemsReason) {
  EXPECT_EQ(ejectResultText({EjectOutcome::busy, "target is busy"}, "/media/STICK/"),
            "/media/STICK/ cannot be ejected: it is in use. Close the files and windows open on it, then try again.\n"
            "target is busy");
  EXPECT_EQ(ejectResultText({EjectOutcome::noService, {}}, "/media/STICK/"),
            "/media/STICK/ cannot be ejected: the disk service (udisks2) is not available.");
  showEjectFailure({EjectOutcome::simulated, {}}, "/media/STICK/");
  showEjectFailure({EjectOutcome::ejected, {}}, "/media/STICK/");  // nothing to say
  EXPECT_EQ(boxes, std::vector<std::string>{"/media/STICK/ cannot be ejected: it is a simulated volume."});
}

}  // namespace
