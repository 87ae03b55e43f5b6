/*
 * Tests startEject, which runs a media eject through the installed MediaEjector away from the main
 * thread and delivers the result to a callback on the main thread, and the text and box that
 * report a failed eject. HeldEjector blocks inside eject until the test sets release, so a test
 * can let the main loop run while an eject is pending and then choose when the answer comes. The
 * fixture installs the held ejector before each test. In TearDown it releases the ejector before
 * ending the runs, so no eject is left blocked, and then removes it.
 */
#include "sources/eject_run.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <atomic>
#include <thread>

#include "tests/sources/sources_fixture.h"

namespace {

// Answers after the test lets it go, on the eject's own thread.
struct HeldEjector : MediaEjector {
  // Records the calling thread so the first test can show the eject ran off the main thread; the
  // arguments are ignored and the answer is always busy with a reason text.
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
    // Released first so any eject still held can return before the runs are ended and the ejector
    // is removed.
    ejector_->release = true;
    endEjectRuns();
    setMediaEjector(nullptr);
    SourcesTest::TearDown();
  }
  // Whether the eject's thread has let go of the ejector (it has ended).
  bool threadEnded() const { return ejector_.use_count() == 2; }

  // Shared with the eject thread, and threadEnded reads its use count, so a test must keep no
  // extra copy of this pointer.
  std::shared_ptr<HeldEjector> ejector_ = std::make_shared<HeldEjector>();
};

// Held: settle turns the loop and no result arrives. Released: the callback gets busy on the
// test's own thread, while eject itself ran on another.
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
  // A top-level window closed with Destroy is deleted only at the next idle
  // time, which may come after the answer: closed counts as gone.
  enum class Going { closed, deleted, parentClosed };
  // For each way the owner can go (its frame closed with Destroy, its frame deleted at once, or a
  // panel owner whose parent frame is closed), the callback must not run, even after the eject
  // thread ends and the loop settles.
  for (const Going going : {Going::closed, Going::deleted, Going::parentClosed}) {
    SCOPED_TRACE(static_cast<int>(going));
    // One ejector serves every pass, so it is held again and its flag reset before each new eject.
    ejector_->release = false;
    ejector_->answered = false;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "eject");
    wxWindow* owner = frame;
    if (going == Going::parentClosed) owner = new wxPanel(frame);
    bool called = false;
    startEject(owner, true, "/media/STICK/", [&](const EjectResult&) { called = true; });
    if (going == Going::deleted)
      delete frame;
    else
      frame->Destroy();
    ejector_->release = true;
    // Waits for the eject thread to drop the ejector, then settles so a queued result would have
    // had its turn.
    ASSERT_TRUE(pumpUntil([&] { return threadEnded(); }));
    settle();
    EXPECT_FALSE(called);
  }
}

TEST_F(EjectRunTest, AtTheProgramsEndAResultStillToComeIsDroppedOnTheMainThread) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "eject");
  std::atomic<std::thread::id> letGoOn{};
  // The deleter records which thread frees the callback's captures; moving the only pointer into
  // the first callback ties that moment to the callback being dropped, which must happen on the
  // main thread inside endEjectRuns.
  std::shared_ptr<int> windowPart(new int(0), [&](int* part) {
    letGoOn = std::this_thread::get_id();
    delete part;
  });
  bool called = false;
  startEject(frame, true, "/media/STICK/",
             [&called, windowPart = std::move(windowPart)](const EjectResult&) { called = true; });
  // An eject with no owner window is pending too and is dropped by endEjectRuns the same way.
  startEject(nullptr, true, "/media/STICK/", [&called](const EjectResult&) { called = true; });
  settle();
  endEjectRuns();
  EXPECT_EQ(letGoOn.load(), std::this_thread::get_id());
  ejector_->release = true;  // the answers come after the end
  ASSERT_TRUE(pumpUntil([&] { return threadEnded(); }));
  settle();
  EXPECT_FALSE(called);
  // A later eject is delivered again.
  startEject(frame, true, "/media/STICK/", [&called](const EjectResult&) { called = true; });
  ASSERT_TRUE(pumpUntil([&] { return called; }));
  frame->Destroy();
}

// The root comes first and the system's reason, when given, follows on its own line. Ejected shows
// no box, so boxes holds only the simulated message.
TEST_F(EjectRunTest, TheTextNamesTheRootAndGivesTheSystemsReason) {
  EXPECT_EQ(ejectResultText({EjectOutcome::busy, "target is busy"}, "/media/STICK/"),
            "/media/STICK/ cannot be ejected: it is in use. Close the files and "
            "windows open on it, then try again.\n"
            "target is busy");
  EXPECT_EQ(ejectResultText({EjectOutcome::noService, {}}, "/media/STICK/"),
            "/media/STICK/ cannot be ejected: the disk service (udisks2) is "
            "not available.");
  showEjectFailure({EjectOutcome::simulated, {}}, "/media/STICK/");
  showEjectFailure({EjectOutcome::ejected, {}},
                   "/media/STICK/");  // nothing to say
  EXPECT_EQ(boxes, std::vector<std::string>{"/media/STICK/ cannot be ejected: it is a simulated volume."});

  // The box has a title of its own.
  std::string title;
  installWarningBox([&](const WarningRequest& request, bool*) {
    title = text(request.titleId);
    return IDOK;
  });
  showEjectFailure({EjectOutcome::busy, {}}, "/media/STICK/");
  EXPECT_EQ(title, "Eject");
}

}  // namespace
