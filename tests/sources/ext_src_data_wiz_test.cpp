/*
 * Tests the wizard that indexes a removable medium, a stick or a CD, and records it as an external
 * data source. The fixture writes a volumes file of fake drives, installs an ejector that records
 * roots, hooks the done sound and the sound chooser, and turns the done actions and numbering off.
 * run opens the wizard modally and drives it from a script called when it is shown. BuildGate and
 * the step hook hold the build worker at a chosen phase, so a test can stop, close or change media
 * mid-build, then wait on the main loop with pumpUntil until the worker ends. RealStickWizard
 * repeats some cases on a mounted exFAT stick.
 */
#include "sources/ext_src_data_wiz.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <wx/gauge.h>
#include <wx/log.h>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/data_source_list.h"
#include "core/media_ejector.h"
#include "core/registered_messages.h"
#include "core/volume_id.h"
#include "index/store/index_database.h"
#include "platform/volumes.h"
#include "tests/core/list_file_test_support.h"
#include "tests/sources/build_gate.h"
#include "tests/real_volumes.h"
#include "tests/kit/test_wave.h"
#include "tests/sources/sources_fixture.h"
#include "kit/media_preview_player.h"
#include "kit/sound_playback.h"
#include "kit/wbutton.h"
#include "kit/wcombo.h"
#include "kit/wedit.h"

namespace fs = std::filesystem;
using namespace extwizids;

namespace {

using testsupport::readBytes;

class WizardTest : public SourcesTest {
 protected:
  void SetUp() override {
    SourcesTest::SetUp();
    // The stick starts as the only drive. The CD folder gets a file but is offered only once a
    // test writes it into the volumes file.
    fs::create_directories(cd_);
    std::ofstream(stick_ + "/notes.txt") << "zebra quokka\n";
    std::ofstream(cd_ + "/letter.txt") << "platypus\n";
    writeVolumes({stick_});
    setMediaEjector(ejector_);
    CExtSrcDataWiz::setSoundPlayer([this](const std::string& path) { played.push_back(path); });
    CExtSrcDataWiz::setSoundChooser([this](wxWindow*, const std::string&) { return soundPick; });
    // Done actions and numbering start off, so each test turns on only what it checks.
    theApp.settings.setIsCloseWhenIndexDone(false);
    theApp.settings.setIsEjectWhenIndexDone(false);
    theApp.settings.setIsPlaySoundWhenIndexDone(false);
    theApp.settings.setIsNextSeqNumChk(false);
  }
  void TearDown() override {
    // The hooks are static and their lambdas capture this, so they are cleared before the fixture
    // goes.
    setMediaEjector(nullptr);
    CExtSrcDataWiz::setSoundPlayer({});
    CExtSrcDataWiz::setSoundChooser({});
    ExtSourceBuild::setStepHook({});
    SourcesTest::TearDown();
  }
  // The volumes file: each folder a stick, the CD folder a CD.
  void writeVolumes(const std::vector<std::string>& folders) {
    // Written to a side file and renamed into place, so the volumes file is replaced whole rather
    // than read half written.
    std::ofstream out(dir_ + "/volumes.new");
    // Serials follow the order given: the first folder gets 0x1A2B3C40 + 1 = 0x1A2B3C41. A
    // folder's serial therefore changes if it moves in the list.
    int serial = 1;
    for (const std::string& folder : folders) {
      const bool cd = folder == cd_;
      // The CD folder is matched by path and written as cdrom, label DISC, iso9660; any other
      // folder is removable vfat, labelled with its folder name.
      out << folder << (cd ? "\tcdrom\tDISC\t" : "\tremovable\t" + fs::path(folder).filename().string() + "\t")
          << std::hex << 0x1A2B3C40 + serial++ << std::dec << (cd ? "\tiso9660\n" : "\tvfat\n");
    }
    out.close();
    fs::rename(dir_ + "/volumes.new", dir_ + "/volumes");
  }
  int run(std::function<void(CExtSrcDataWiz&)> script) {
    CExtSrcDataWiz wizard;
    WhenShown<CExtSrcDataWiz> act([&](CExtSrcDataWiz& shown) { script(shown); });
    // The script runs while DoModal waits; act.done() confirms it ran.
    const int answer = wizard.DoModal();
    EXPECT_TRUE(act.done());
    return answer;
  }
  static void buildAndWait(CExtSrcDataWiz& wizard) {
    wizard.OnBuildIndex();
    // An ASSERT in a void helper returns only from the helper, so the calling script goes on after
    // a timeout.
    ASSERT_TRUE(pumpUntil([&] { return !wizard.isBuilding(); }));
  }
  static bool shown(CExtSrcDataWiz& wizard, int id) { return wizard.FindWindow(id)->IsShown(); }
  static std::string root(const std::string& folder) { return folder + "/"; }
  // The names in the data folder.
  static std::set<std::string> dataFiles() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(getDataFolder())) names.insert(entry.path().filename().string());
    return names;
  }
  static std::vector<const DataSourceBase*> externals(DataSourceList& list) {
    std::vector<const DataSourceBase*> found;
    // Only sources of type 'E' count as external.
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.sourceAt(i)->getType() == 'E') found.push_back(list.sourceAt(i));
    return found;
  }
  // An external source for the stick as an earlier build left it.
  std::string addOldStickSource() {
    // The key is a path without extension; its index is the key plus .bvt, as built sources are
    // checked below.
    const std::string key = getDataFolder() + "/ext{old}";
    DataSourceList list;
    list.load(getSourceListPath(), std::nullopt, true);
    std::ofstream(key + ".bvt") << "old index";
    // Given the stick's current volume id and root, so the wizard takes the stick as known and
    // proposes "Old stick".
    list.Insert(nullptr, new DataSourceBase('E', true, true, false, true, key, "Old stick", getVolumeId(root(stick_)),
                                            std::string(".*."), root(stick_), ""));
    EXPECT_TRUE(list.save(getSourceListPath()));
    return key;
  }

  // Notes the roots it is asked to eject, on the main thread's behalf.
  struct FakeEjector : MediaEjector {
    EjectResult eject(bool, const std::string& root) override {
      // The mutex guards roots because eject may run on an eject thread while the test reads
      // through ejected, which returns a copy.
      std::lock_guard lock(mutex);
      roots.push_back(root);
      return EjectResult{EjectOutcome::ejected, {}};
    }
    std::vector<std::string> ejected() {
      std::lock_guard lock(mutex);
      return roots;
    }
    std::mutex mutex;
    std::vector<std::string> roots;
  };

  const std::string cd_ = dir_ + "/DISC";
  std::shared_ptr<FakeEjector> ejector_ = std::make_shared<FakeEjector>();
  std::vector<std::string> played;
  // Empty makes the chooser report a cancel.
  std::optional<std::string> soundPick;
};

}  // namespace

TEST_F(WizardTest, BuildsTheStickIntoItsOwnIndexAndRecordsIt) {
  // Numbering on with 7: the proposal is "7 - " plus the description; once built, the typed
  // Holidays is saved as "7 - Holidays" and the number moves on to 8.
  theApp.settings.setIsNextSeqNumChk(true);
  theApp.settings.setNextSeqNum("7");
  bool handledMidBuild = false;
  run([&](CExtSrcDataWiz& wizard) {
    EXPECT_EQ(wizard.offeredRoots(), std::vector<std::string>{root(stick_)});
    EXPECT_TRUE(wizard.isMediaPresent());
    EXPECT_FALSE(shown(wizard, DriveCombo));
    EXPECT_TRUE(shown(wizard, DriveText));
    EXPECT_FALSE(shown(wizard, KnownSign));
    EXPECT_EQ(wizard.nameText(), "7 - " + getVolumeDescription(root(stick_)));
    wizard.control<WEdit>(Name)->SetText("Holidays");
    {
      // The worker is held at Filling until the block ends, so the window's building state can be
      // checked; leaving the block lets the worker go.
      BuildGate gate(ExtSourceBuild::Phase::Filling);
      wizard.OnBuildIndex();
      EXPECT_TRUE(theApp.extSourceIndexRunning);
      for (int id : {Name, ChooseTypes, Eject}) EXPECT_FALSE(wizard.FindWindow(id)->IsEnabled()) << id;
      EXPECT_TRUE(wizard.control<wxGauge>(Progress)->IsShown());
      ASSERT_TRUE(pumpUntil([&] { return gate.reached(); }));
      // The window goes on while the worker is held.
      wizard.CallAfter([&] { handledMidBuild = wizard.isBuilding(); });
      EXPECT_TRUE(pumpUntil([&] { return handledMidBuild; }));
    }
    ASSERT_TRUE(pumpUntil([&] { return !wizard.isBuilding(); }));
    EXPECT_FALSE(theApp.extSourceIndexRunning);
    EXPECT_TRUE(wizard.FindWindow(Name)->IsEnabled());
    EXPECT_EQ(wizard.control<WEdit>(NextNumber)->GetText(), "8");
    wizard.OnCloseButton();
  });
  EXPECT_TRUE(handledMidBuild);
  EXPECT_EQ(theApp.settings.getNextSeqNum(), "8");
  EXPECT_TRUE(boxes.empty());

  DataSourceList list;
  list.load(getSourceListPath());
  const std::vector<const DataSourceBase*> found = externals(list);
  ASSERT_EQ(found.size(), 1u);
  const DataSourceBase& source = *found[0];
  EXPECT_EQ(source.getName(), "7 - Holidays");
  EXPECT_EQ(source.getId(), getVolumeId(root(stick_)));
  EXPECT_EQ(source.getFileTypes(), ".*.");
  EXPECT_EQ(source.getPath(), root(stick_));
  const std::string key = fs::path(source.getSourceKey()).filename().string();
  ASSERT_TRUE(key.starts_with("ext{") && key.ends_with("}")) << key;
  // The index and nothing else of the build in the data folder.
  for (const std::string& name : dataFiles())
    EXPECT_FALSE(name.ends_with(".bvx") || name.ends_with(".bvw") || name.ends_with(".bvp")) << name;
  EXPECT_TRUE(dataFiles().contains(key + ".bvt"));

  IndexDatabase index;
  ASSERT_TRUE(index.openFile(source.getSourceKey() + ".bvt", true));
  EXPECT_EQ(index.header().description, "7 - Holidays");
  // The braces of the key hold the index header's guid text, tying the list entry to its file.
  EXPECT_EQ("ext{" + index.header().guidText() + "}", key);
  // The stick was the first folder written, so 0x1A2B3C40 + 1.
  EXPECT_EQ(index.header().volumeSerial, 0x1A2B3C41u);
  // The root's time as the volume layer gives it: a FILETIME in UTC.
  EXPECT_EQ(index.header().rootFolderTime, platform::folderTime(root(stick_)).value_or(0));
}

TEST_F(WizardTest, AStopLeavesTheListAndTheDataFolderAsTheyWere) {
  // In both Listing and Filling, a second press while the worker is held stops the build. Status
  // shows text 1051, and the list, the data folder and the number 3 stay as they were, with no
  // box.
  for (const ExtSourceBuild::Phase phase : {ExtSourceBuild::Phase::Listing, ExtSourceBuild::Phase::Filling}) {
    SCOPED_TRACE(static_cast<int>(phase));
    const std::string listBefore = readBytes(getSourceListPath());
    const std::set<std::string> filesBefore = dataFiles();
    theApp.settings.setIsNextSeqNumChk(true);
    theApp.settings.setNextSeqNum("3");
    run([&](CExtSrcDataWiz& wizard) {
      {
        BuildGate gate(phase);
        wizard.OnBuildIndex();
        ASSERT_TRUE(pumpUntil([&] { return gate.reached(); }));
        wizard.OnBuildIndex();  // the second press
      }
      ASSERT_TRUE(pumpUntil([&] { return !wizard.isBuilding(); }));
      EXPECT_EQ(wizard.control<WButton>(Status)->GetText(), text(1051));
      EXPECT_FALSE(theApp.extSourceIndexRunning);
      wizard.OnCloseButton();
    });
    EXPECT_EQ(readBytes(getSourceListPath()), listBefore);
    EXPECT_EQ(dataFiles(), filesBefore);
    EXPECT_EQ(theApp.settings.getNextSeqNum(), "3");
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(WizardTest, TheCloseBoxStopsTheBuildAndTheWizardEndsAfterItsWorker) {
  const std::string listBefore = readBytes(getSourceListPath());
  CExtSrcDataWiz* open = nullptr;
  const int answer = run([&](CExtSrcDataWiz& wizard) {
    open = &wizard;
    BuildGate gate(ExtSourceBuild::Phase::Listing);
    wizard.OnBuildIndex();
    ASSERT_TRUE(pumpUntil([&] { return gate.reached(); }));
    // Closing during a held build does not end the modal loop at once. The wizard ends only after
    // the gate goes out of scope at the script's end, and DoModal then answers IDCANCEL with both
    // app flags cleared.
    wizard.OnCloseButton();
    settle();
    EXPECT_TRUE(wizard.IsShown());  // still there: its worker is held
    EXPECT_TRUE(theApp.extSourceIndexRunning);
  });
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_FALSE(theApp.extSourceIndexRunning);
  EXPECT_FALSE(theApp.extSourceWizardOpen);
  EXPECT_EQ(readBytes(getSourceListPath()), listBefore);
}

TEST_F(WizardTest, AKnownMediumAsksWhetherToReplaceIt) {
  struct Case {
    int answer;
    std::size_t sources;
    bool oldIndexKept;
    bool built;
  };
  // Answers to question 278 for the known stick. Yes: the old source and its index are replaced by
  // the new build. No: both are kept. Cancel: nothing is built and the old source stays.
  for (const Case& c : {Case{IDYES, 1, false, true}, Case{IDNO, 2, true, true}, Case{IDCANCEL, 1, true, false}}) {
    SCOPED_TRACE(c.answer);
    // Each case starts with no list and no ext{ files, so the counts are per case.
    fs::remove(getSourceListPath());
    for (const std::string& name : dataFiles())
      if (name.starts_with("ext{")) fs::remove(getDataFolder() + "/" + name);
    const std::string oldKey = addOldStickSource();
    answers = {c.answer};
    boxes.clear();
    run([&](CExtSrcDataWiz& wizard) {
      EXPECT_TRUE(wizard.isKnownMedium());
      EXPECT_TRUE(shown(wizard, KnownSign));
      EXPECT_EQ(wizard.nameText(), "Old stick");
      buildAndWait(wizard);
      wizard.OnCloseButton();
    });
    EXPECT_EQ(boxes, std::vector<std::string>{text(278)});
    DataSourceList list;
    list.load(getSourceListPath());
    const std::vector<const DataSourceBase*> found = externals(list);
    EXPECT_EQ(found.size(), c.sources) << readBytes(getSourceListPath());
    EXPECT_EQ(fs::exists(oldKey + ".bvt"), c.oldIndexKept);
    EXPECT_EQ(list.findByKey(oldKey) != nullptr, c.oldIndexKept);
    // A source with a key other than the old one can only come from this build.
    const bool built = std::any_of(found.begin(), found.end(), [&](auto* s) { return s->getSourceKey() != oldKey; });
    EXPECT_EQ(built, c.built);
  }
}

TEST_F(WizardTest, AMediumThatChangesWhileTheQuestionIsOpenIsNotBuilt) {
  // The known stick goes while 278 is asked; another stick stays. Yes then
  // builds nothing: neither the stick asked about nor the other one.
  const std::string other = dir_ + "/Z-STICK";
  fs::create_directories(other);
  std::ofstream(other + "/other.txt") << "walrus";
  writeVolumes({stick_, other});
  const std::string oldKey = addOldStickSource();
  const std::string listBefore = readBytes(getSourceListPath());
  CExtSrcDataWiz* open = nullptr;
  // The box handler leaves only the other stick in the volumes file and tells the wizard before
  // answering Yes, so the medium changes between the question and the answer.
  installWarningBox([&](const WarningRequest& request, bool*) {
    boxes.push_back(text(request.textId));
    writeVolumes({other});
    open->OnMediaChanged();
    return IDYES;
  });
  run([&](CExtSrcDataWiz& wizard) {
    open = &wizard;
    EXPECT_EQ(wizard.chosenRoot(), root(stick_));
    wizard.OnBuildIndex();
    settle();
    // Checked straight after settle: the build must never have started, not merely have ended.
    EXPECT_FALSE(wizard.isBuilding());
    ASSERT_TRUE(pumpUntil([&] { return !wizard.isBuilding(); }));
    wizard.OnCloseButton();
  });
  EXPECT_EQ(boxes, std::vector<std::string>{text(278)});
  EXPECT_EQ(readBytes(oldKey + ".bvt"), "old index");
  EXPECT_EQ(readBytes(getSourceListPath()), listBefore);
}

TEST_F(WizardTest, YesThenAStopKeepsTheOldIndexAndSource) {
  const std::string oldKey = addOldStickSource();
  const std::string listBefore = readBytes(getSourceListPath());
  answers = {IDYES};
  // After Yes, a stop in Filling leaves the old index bytes and the list unchanged, so a stopped
  // build does not touch the old source.
  run([&](CExtSrcDataWiz& wizard) {
    {
      BuildGate gate(ExtSourceBuild::Phase::Filling);
      wizard.OnBuildIndex();
      ASSERT_TRUE(pumpUntil([&] { return gate.reached(); }));
      wizard.OnBuildIndex();
    }
    ASSERT_TRUE(pumpUntil([&] { return !wizard.isBuilding(); }));
    wizard.OnCloseButton();
  });
  EXPECT_EQ(readBytes(oldKey + ".bvt"), "old index");
  EXPECT_EQ(readBytes(getSourceListPath()), listBefore);
}

TEST_F(WizardTest, YesThenAFailedSaveKeepsTheOldIndexAndRemovesTheNewOne) {
  const std::string oldKey = addOldStickSource();
  const std::string list = getSourceListPath();
  theApp.settings.setIsNextSeqNumChk(true);
  theApp.settings.setNextSeqNum("4");
  answers = {IDYES};
  run([&](CExtSrcDataWiz& wizard) {
    {
      BuildGate gate(ExtSourceBuild::Phase::Filling);
      wizard.OnBuildIndex();
      ASSERT_TRUE(pumpUntil([&] { return gate.reached(); }));
      // The list cannot be written when the index is ready.
      fs::rename(list, list + ".kept");
      fs::create_directories(list + "/blocked");
    }
    ASSERT_TRUE(pumpUntil([&] { return !wizard.isBuilding(); }));
    EXPECT_EQ(wizard.control<WButton>(Status)->GetText(), text(1066));
    wizard.OnCloseButton();
  });
  ASSERT_FALSE(boxes.empty());
  EXPECT_TRUE(boxes.back().starts_with(text(1066))) << boxes.back();
  EXPECT_EQ(readBytes(oldKey + ".bvt"), "old index");
  for (const std::string& name : dataFiles())
    EXPECT_TRUE(!name.starts_with("ext{") || name == "ext{old}.bvt") << name;
  EXPECT_EQ(theApp.settings.getNextSeqNum(), "4");
  fs::remove_all(list);
  fs::rename(list + ".kept", list);
}

TEST_F(WizardTest, NothingToIndexSaysSoAndRunsNoDoneAction) {
  // The CD keeps only scan.doc. Unticking .doc leaves nothing to index, so the result is text
  // 1065: no source is recorded and the number stays 7. The wizard neither closes nor ejects,
  // though both settings are on.
  writeVolumes({cd_});
  std::ofstream(cd_ + "/letter.txt") << "";
  fs::remove(cd_ + "/letter.txt");
  std::ofstream(cd_ + "/scan.doc") << "scanned";
  theApp.settings.setIsNextSeqNumChk(true);
  theApp.settings.setNextSeqNum("7");
  theApp.settings.setIsEjectWhenIndexDone(true);
  theApp.settings.setIsCloseWhenIndexDone(true);
  const int answer = run([&](CExtSrcDataWiz& wizard) {
    EXPECT_TRUE(shown(wizard, Eject));
    // The chooser: '.doc' unticked, the other types stay.
    WhenShown<CExtensionsWin> choose([](CExtensionsWin& chooser) {
      // Unticks the first row; the check after the chooser shows that .doc left the types.
      chooser.OnCellClick(0, kTickColumn);
      chooser.OnAccept();
    });
    wizard.OnFileTypes();
    EXPECT_EQ(wizard.fileTypes().find(".doc"), std::string::npos) << wizard.fileTypes();
    EXPECT_FALSE(wizard.fileTypes().empty());
    buildAndWait(wizard);
    EXPECT_TRUE(wizard.IsShown());
    wizard.OnCloseButton();
  });
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(boxes, std::vector<std::string>{text(1065)});
  DataSourceList list;
  list.load(getSourceListPath(), std::nullopt, true);
  EXPECT_TRUE(externals(list).empty());
  EXPECT_EQ(theApp.settings.getNextSeqNum(), "7");
  settle();
  EXPECT_TRUE(ejector_->ejected().empty());
}

TEST_F(WizardTest, DoneActionsActOnTheMediumBuilt) {
  // The CD is built, and a stick that sorts first arrives mid-build. The drive stays the CD's, and
  // the done actions play the chosen sound, close with IDOK and eject the CD's root.
  writeVolumes({cd_});
  theApp.settings.setIsEjectWhenIndexDone(true);
  theApp.settings.setIsCloseWhenIndexDone(true);
  soundPick = dir_ + "/done.wav";
  std::ofstream(*soundPick) << "RIFF";
  const int answer = run([&](CExtSrcDataWiz& wizard) {
    wizard.OnSoundFile();  // choosing a sound switches the sound on
    BuildGate gate(ExtSourceBuild::Phase::Filling);
    wizard.OnBuildIndex();
    ASSERT_TRUE(pumpUntil([&] { return gate.reached(); }));
    // A stick comes meanwhile, sorting first: the drive stays the CD's.
    writeVolumes({stick_, cd_});
    wizard.OnMediaChanged();
    EXPECT_EQ(wizard.chosenRoot(), root(cd_));
    // Released inside the script, so the build finishes and close-when-done ends the modal loop.
    gate.release();
  });
  EXPECT_EQ(answer, IDOK);  // closed when done
  EXPECT_EQ(played, std::vector<std::string>{*soundPick});
  // The eject may still be pending when run returns, so the test waits for it.
  EXPECT_TRUE(pumpUntil([&] { return !ejector_->ejected().empty(); }));
  EXPECT_EQ(ejector_->ejected(), std::vector<std::string>{root(cd_)});
}

// The done sound plays through the media player (the toolkit's own sound
// has no backend here and played nothing), and plays on after the wizard
// closed itself when done.
TEST_F(WizardTest, TheDoneSoundPlaysOnAfterTheWizardClosedItself) {
  // The recording player is cleared, so the program's own player is used.
  CExtSrcDataWiz::setSoundPlayer({});
  const std::string sound = dir_ + "/bell.wav";
  testwave::writeWav(sound);
  theApp.settings.setIndexingDoneSoundFile(sound);
  theApp.settings.setIsPlaySoundWhenIndexDone(true);
  theApp.settings.setIsCloseWhenIndexDone(true);
  // No wait is needed for the build: close-when-done ends DoModal with IDOK.
  EXPECT_EQ(run([&](CExtSrcDataWiz& wizard) { wizard.OnBuildIndex(); }), IDOK);
  EXPECT_TRUE(pumpUntil([&] {
    const MediaPreviewPlayer* player = soundPlayback();
    return player && player->path() == sound && player->isReady() && player->isPlaying();
  }));
  stopSounds();
  EXPECT_EQ(soundPlayback(), nullptr);
}

// The sound named by the setting's default, "IndexingDone.wav" beside the
// program, is there and plays; once it is over the player lets it go.
TEST_F(WizardTest, TheDefaultDoneSoundBesideTheProgramPlaysToItsEnd) {
  // Built from the program's folder as set at build time.
  const std::string sound = std::string(BRISVANE_PROGRAM_DIR) + "/IndexingDone.wav";
  playSound(sound);
  EXPECT_TRUE(pumpUntil([&] {
    const MediaPreviewPlayer* player = soundPlayback();
    return player && player->path() == sound && player->isReady() && player->isPlaying();
  })) << "the default sound did not play";
  // The player lets go by itself once the sound ends; stopSounds is only a tidy-up.
  EXPECT_TRUE(pumpUntil([&] { return soundPlayback() == nullptr; })) << "the player stayed after the sound";
  stopSounds();
}

TEST_F(WizardTest, ADoneSoundThatCannotPlayIsPassedOverQuietly) {
  // The program's own player (no stand-in), on a file that is missing, no
  // wave or a pipe (which the sound dialog lists among the ".wav" files):
  // nothing is played, nothing waits, no assertion fires and nothing is
  // logged.
  struct Quiet : wxLog {
    int reports = 0;
    void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override {
      // Lower levels are more severe in wxWidgets, so this counts warnings, errors and fatal
      // errors.
      reports += level <= wxLOG_Warning;
    }
  };
  // Static because the assert handler is a plain function pointer and its lambda cannot capture.
  static int asserts = 0;
  const wxAssertHandler_t before = wxSetAssertHandler(
      [](const wxString&, int, const wxString&, const wxString&, const wxString&) { ++asserts; });
  Quiet* log = new Quiet;
  wxLog* const logBefore = wxLog::SetActiveTarget(log);
  CExtSrcDataWiz::setSoundPlayer({});
  std::ofstream(dir_ + "/noise.wav") << "not a wave";
  const std::string pipe = dir_ + "/pipe.wav";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A player stuck opening the pipe is let go at the bound of the test's
  // waits, so that the test fails instead of hanging.
  std::mutex lock;
  std::condition_variable over;
  bool finished = false, releasedPipe = false;
  // Waits up to kStateBoundMs for finished. If the bound passes first, opening the fifo for
  // writing without blocking frees a reader stuck in open, and releasedPipe records that.
  std::thread guard([&] {
    std::unique_lock held(lock);
    if (over.wait_for(held, std::chrono::milliseconds(kStateBoundMs), [&] { return finished; })) return;
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) {
      releasedPipe = true;
      ::close(writer);
    }
  });
  for (const std::string& sound : {dir_ + "/missing.wav", dir_ + "/noise.wav", pipe}) {
    SCOPED_TRACE(sound);
    // The list is removed each pass so the stick is not known and no replace question is asked.
    fs::remove(getSourceListPath());
    theApp.settings.setIndexingDoneSoundFile(sound);
    theApp.settings.setIsPlaySoundWhenIndexDone(true);
    asserts = log->reports = 0;
    run([&](CExtSrcDataWiz& wizard) {
      buildAndWait(wizard);
      // Each unplayable sound still leaves the status of a finished build (1056).
      EXPECT_EQ(wizard.control<WButton>(Status)->GetText(), text(1056));
      wizard.OnCloseButton();
    });
    wxLog::FlushActive();
    EXPECT_EQ(asserts, 0);
    EXPECT_EQ(log->reports, 0);
  }
  {
    std::lock_guard held(lock);
    finished = true;
  }
  over.notify_one();
  guard.join();
  // releasedPipe stays false only if the guard never had to free a reader.
  EXPECT_FALSE(releasedPipe) << "the player waited on the pipe";
  // SetActiveTarget hands back the Quiet target, which is deleted here.
  delete wxLog::SetActiveTarget(logBefore);
  wxSetAssertHandler(before);
}

TEST_F(WizardTest, AnEmptyNameIsRefusedAndTheWizardStays) {
  theApp.settings.setIsCloseWhenIndexDone(true);
  run([&](CExtSrcDataWiz& wizard) {
    wizard.control<WEdit>(Name)->SetText("  ");
    // A name of only spaces is refused with box 277, no build starts, and the wizard stays
    // although close-when-done is on.
    wizard.OnBuildIndex();
    EXPECT_FALSE(wizard.isBuilding());
    settle();
    EXPECT_TRUE(wizard.IsShown());
    wizard.OnCloseButton();
  });
  EXPECT_EQ(boxes, std::vector<std::string>{text(277)});
}

TEST_F(WizardTest, TheDrivesFollowTheVolumesFile) {
  const std::string a = dir_ + "/A-STICK", b = dir_ + "/B-STICK";
  fs::create_directories(a);
  fs::create_directories(b);
  writeVolumes({b});
  run([&](CExtSrcDataWiz& wizard) {
    // 0 when neither drive control is shown.
    const auto control = [&] { return shown(wizard, DriveCombo) ? DriveCombo : shown(wizard, DriveText) ? DriveText : 0; };
    EXPECT_EQ(control(), DriveText);
    // A new stick shows without anything done in the wizard: 2 drives.
    writeVolumes({b, cd_});
    // Nothing in the wizard is touched; the change shows once the wizard sees the new volumes
    // file.
    ASSERT_TRUE(pumpUntil([&] { return wizard.offeredRoots().size() == 2; }));
    EXPECT_EQ(control(), DriveCombo);
    EXPECT_EQ(wizard.chosenRoot(), root(b));
    // One sorting before the chosen one keeps the choice.
    writeVolumes({a, b, cd_});
    ASSERT_TRUE(pumpUntil([&] { return wizard.offeredRoots().size() == 3; }));
    // The choice is kept by root, not by position: A-STICK now sorts first, yet B-STICK stays
    // chosen.
    EXPECT_EQ(wizard.chosenRoot(), root(b));
    EXPECT_EQ(wizard.control<WCombo>(DriveCombo)->GetSelectedKey(), root(b));
    // Back to one drive: a control still shows it.
    writeVolumes({a});
    ASSERT_TRUE(pumpUntil([&] { return wizard.offeredRoots().size() == 1; }));
    EXPECT_EQ(control(), DriveText);
    EXPECT_EQ(wizard.chosenRoot(), root(a));
    // No drive at all: the row says that a medium is needed.
    writeVolumes({});
    ASSERT_TRUE(pumpUntil([&] { return wizard.offeredRoots().empty(); }));
    EXPECT_EQ(control(), DriveText);
    // With no drive the text control shows message 9463.
    EXPECT_EQ(wizard.control<WButton>(DriveText)->GetText(), text(9463));
    wizard.OnCloseButton();
  });
}

// The chosen stick pulled while the wizard is open: the name proposed for
// its medium goes with it, and the next drive gets its own; a name the user
// typed stays for whatever drive comes.
TEST_F(WizardTest, AProposedNameFollowsTheDriveAndATypedOneStays) {
  const std::string four = dir_ + "/FOUR", five = dir_ + "/FIVE";
  fs::create_directories(four);
  fs::create_directories(five);
  writeVolumes({four, five});
  run([&](CExtSrcDataWiz& wizard) {
    // Which drive is chosen first depends on the wizard's order, so the test reads it rather than
    // assuming it.
    const bool fourFirst = wizard.chosenRoot() == root(four);
    const std::string& chosen = fourFirst ? four : five;
    const std::string& other = fourFirst ? five : four;
    ASSERT_EQ(wizard.chosenRoot(), root(chosen));
    EXPECT_EQ(wizard.nameText(), getVolumeDescription(root(chosen)));
    writeVolumes({other});
    ASSERT_TRUE(pumpUntil([&] { return wizard.chosenRoot() == root(other); }));
    EXPECT_EQ(wizard.nameText(), getVolumeDescription(root(other)));

    // Typed over the proposal, which is selected for that.
    wxWindow* name = wizard.FindWindow(Name);
    name->SetFocus();
    ASSERT_TRUE(pumpUntil([&] { return name->HasFocus(); }));
    // The typing replaces the proposal whole, as the check below shows.
    wxUIActionSimulator().Text("holiday");
    ASSERT_TRUE(pumpUntil([&] { return wizard.nameText() == "holiday"; })) << wizard.nameText();
    writeVolumes({chosen});
    ASSERT_TRUE(pumpUntil([&] { return wizard.chosenRoot() == root(chosen); }));
    EXPECT_EQ(wizard.nameText(), "holiday");
    wizard.OnCloseButton();
  });
}

TEST_F(WizardTest, MediaEventsKeepATypedNameWholeAndNumberItOnce) {
  theApp.settings.setIsNextSeqNumChk(true);
  theApp.settings.setNextSeqNum("7");
  // 124 characters typed: the number is added once and the name is not cut, across two media
  // events. Emptying the field gives the name back to the wizard's proposal.
  const std::string typed = "Foo " + std::string(120, 'x');
  run([&](CExtSrcDataWiz& wizard) {
    wizard.control<WEdit>(Name)->SetText(typed.c_str());
    wizard.OnMediaChanged();
    EXPECT_EQ(wizard.nameText(), "7 - " + typed);
    wizard.OnMediaChanged();
    EXPECT_EQ(wizard.nameText(), "7 - " + typed);
    // A proposal of the wizard's own follows the medium instead.
    wizard.control<WEdit>(Name)->SetText("");
    wizard.OnMediaChanged();
    EXPECT_EQ(wizard.nameText(), "7 - " + getVolumeDescription(root(stick_)));
    wizard.OnCloseButton();
  });
}

TEST_F(WizardTest, TheProposedNameIsBuiltAsShown) {
  // The number edited after the proposal: the proposal keeps its one number.
  theApp.settings.setIsNextSeqNumChk(true);
  theApp.settings.setNextSeqNum("7");
  std::string shownName;
  run([&](CExtSrcDataWiz& wizard) {
    shownName = wizard.nameText();
    EXPECT_TRUE(shownName.starts_with("7 - [")) << shownName;
    // The number is changed to 9 after the proposal; the saved name is still the one shown,
    // starting "7 - [".
    wizard.control<WEdit>(NextNumber)->SetText("9");
    buildAndWait(wizard);
    wizard.OnCloseButton();
  });
  DataSourceList list;
  list.load(getSourceListPath());
  ASSERT_EQ(externals(list).size(), 1u);
  EXPECT_EQ(externals(list)[0]->getName(), shownName);
}

TEST_F(WizardTest, WorksByMouseAndKeyboard) {
  const int answer = run([&](CExtSrcDataWiz& wizard) {
    wxUIActionSimulator input;
    // Clicks toggle close-when-done on and off, then press Build. Escape then cancels the wizard,
    // and the finished build's source is still recorded.
    movePointer(input, screenCentre(*wizard.FindWindow(CloseWhenDone)));
    input.MouseClick();
    EXPECT_TRUE(pumpUntil([&] { return theApp.settings.getIsCloseWhenIndexDone(); }));
    input.MouseClick();
    EXPECT_TRUE(pumpUntil([&] { return !theApp.settings.getIsCloseWhenIndexDone(); }));
    movePointer(input, screenCentre(*wizard.FindWindow(Build)));
    input.MouseClick();
    ASSERT_TRUE(pumpUntil([&] { return wizard.control<WButton>(Status)->GetText() == text(1056); }));
    wizard.FindWindow(Name)->SetFocus();
    settle();
    input.Char(WXK_ESCAPE);
    // The result is not asserted; the answer is checked after run returns.
    pumpUntil([&] { return !wizard.IsShown(); });
  });
  EXPECT_EQ(answer, IDCANCEL);
  DataSourceList list;
  list.load(getSourceListPath());
  EXPECT_EQ(externals(list).size(), 1u);
}

TEST_F(WizardTest, ACancelledSoundDialogKeepsTheSoundAndSwitchesItOn) {
  const std::string sound = dir_ + "/bell.wav";
  theApp.settings.setIndexingDoneSoundFile(sound);
  soundPick.reset();
  run([&](CExtSrcDataWiz& wizard) {
    // soundPick was reset, so the chooser reports a cancel. The sound file stays, and playing is
    // still switched on.
    wizard.OnSoundFile();
    wizard.OnCloseButton();
  });
  EXPECT_EQ(theApp.settings.getIndexingDoneSoundFile(), sound);
  EXPECT_TRUE(theApp.settings.getIsPlaySoundWhenIndexDone());
}

namespace {

// The wizard with a real stick: exFAT through exfat-fuse on a loop device
// marked removable, found through the system's mount table.
class RealStickWizard : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    // The variable is unset for this fixture. The test is skipped where a real stick cannot be set
    // up or mounted.
    env_.set("BRISVANE_VOLUMES", std::nullopt);
    if (!realStick_.whyNot().empty()) GTEST_SKIP() << realStick_.whyNot();
    const std::string why = realStick_.mount(mountPoint_);
    if (!why.empty()) GTEST_SKIP() << why;
    for (const char* folder : {"docs", "photos"}) {
      fs::create_directories(mountPoint_ + "/" + folder);
      for (int i = 0; i < 20; ++i)
        std::ofstream(mountPoint_ + "/" + folder + "/note" + std::to_string(i) + ".txt") << "wombat " << i << "\n";
    }
    // Plugged in with its files, as a user brings it.
    realStick_.pull();
    ASSERT_EQ(realStick_.mount(mountPoint_), "");
  }
  std::string stickRoot() const { return mountPoint_ + "/"; }
  std::vector<const DataSourceBase*> externalSources(DataSourceList& list) {
    list.load(getSourceListPath());
    return externals(list);
  }

  const std::string mountPoint_ = dir_ + "/media/ann/MYSTICK";
  realvolumes::ExfatStick realStick_{dir_, "MYSTICK"};
};

}  // namespace

TEST_F(RealStickWizard, TheStickIsKnownAfterItsTopFolderChangedAndItWasPutBack) {
  // Built once as Stick One. After files change in its top folder it is still known, and after a
  // pull and remount it is still known. Question 278 is asked, and Yes leaves one source with a
  // new key but the same volume id.
  run([&](CExtSrcDataWiz& wizard) {
    EXPECT_EQ(wizard.offeredRoots(), std::vector<std::string>{stickRoot()});
    EXPECT_FALSE(wizard.isKnownMedium());
    // The driver gives the root no time: the line shows no date.
    const std::string line = wizard.control<WButton>(DriveText)->GetText();
    // Two spaces stand where the root's date would be.
    EXPECT_TRUE(line.starts_with("[" + stickRoot() + "] MYSTICK -   [")) << line;
    wizard.control<WEdit>(Name)->SetText("Stick One");
    buildAndWait(wizard);
    wizard.OnCloseButton();
  });
  EXPECT_TRUE(boxes.empty());
  DataSourceList first;
  ASSERT_EQ(externalSources(first).size(), 1u);
  const std::string key = externalSources(first)[0]->getSourceKey();

  // Files added, renamed and removed in its top folder.
  std::ofstream(mountPoint_ + "/new_notes.txt") << "walrus\n";
  fs::rename(mountPoint_ + "/docs/note1.txt", mountPoint_ + "/note1.txt");
  fs::remove(mountPoint_ + "/note1.txt");
  run([&](CExtSrcDataWiz& wizard) {
    EXPECT_TRUE(wizard.isKnownMedium());
    wizard.OnCloseButton();
  });
  // Pulled, and put back.
  realStick_.pull();
  ASSERT_EQ(realStick_.mount(mountPoint_), "");

  answers = {IDYES};
  run([&](CExtSrcDataWiz& wizard) {
    EXPECT_TRUE(wizard.isKnownMedium());
    EXPECT_TRUE(shown(wizard, KnownSign));
    EXPECT_EQ(wizard.nameText(), "Stick One");
    buildAndWait(wizard);
    wizard.OnCloseButton();
  });
  EXPECT_EQ(boxes, std::vector<std::string>{text(278)});
  DataSourceList second;
  const std::vector<const DataSourceBase*> found = externalSources(second);
  ASSERT_EQ(found.size(), 1u);  // the old one replaced, no second source of the same stick
  EXPECT_NE(found[0]->getSourceKey(), key);
  EXPECT_EQ(found[0]->getId(), getVolumeId(stickRoot()));
}

TEST_F(RealStickWizard, AStickPulledDuringTheWalkFailsTheBuildAndSavesNothing) {
  // A missing list compares as an empty string.
  const std::string listBefore = fs::exists(getSourceListPath()) ? readBytes(getSourceListPath()) : "";
  const std::set<std::string> filesBefore = dataFiles();
  // Held a few steps into the walk, when files are being listed.
  testsupport::WorkerGate gate;
  int steps = 0;
  ExtSourceBuild::setStepHook([&](ExtSourceBuild::Phase phase) {
    // Holds the worker for up to 20 seconds at the fifth Listing step; the stick is pulled
    // meanwhile.
    if (phase == ExtSourceBuild::Phase::Listing && ++steps == 5) gate.holdHere(std::chrono::seconds(20));
  });
  run([&](CExtSrcDataWiz& wizard) {
    wizard.control<WEdit>(Name)->SetText("Stick One");
    wizard.OnBuildIndex();
    ASSERT_TRUE(pumpUntil([&] { return gate.reached(); }));
    realStick_.pull();
    gate.release();
    ASSERT_TRUE(pumpUntil([&] { return !wizard.isBuilding(); }));
    EXPECT_EQ(wizard.control<WButton>(Status)->GetText(), text(1055));
    wizard.OnCloseButton();
  });
  ExtSourceBuild::setStepHook({});
  // The failed walk shows status 1055, and its box adds 1076 on a line of its own.
  EXPECT_EQ(boxes, std::vector<std::string>{text(1055) + "\n" + text(1076)});
  EXPECT_EQ(fs::exists(getSourceListPath()) ? readBytes(getSourceListPath()) : "", listBefore);
  EXPECT_EQ(dataFiles(), filesBefore);
}

// The stick's driver stops answering in the middle of the walk (stopped with
// SIGSTOP, as a failing stick or a stuck hub): the close box still ends the
// wizard, its worker given up, and the data folder and the list stay as
// they were.
TEST_F(RealStickWizard, AStickThatStopsAnsweringDuringTheWalkHoldsNeitherTheStopNorTheClose) {
  const std::string listBefore = fs::exists(getSourceListPath()) ? readBytes(getSourceListPath()) : "";
  const std::set<std::string> filesBefore = dataFiles();
  realvolumes::DriverResumer resumer;
  const pid_t driver = realStick_.driverPid();
  // Atomic because the hook runs on the worker thread.
  std::atomic<int> steps = 0;
  ExtSourceBuild::setStepHook([&](ExtSourceBuild::Phase phase) {
    // At the fifth Listing step the driver process is stopped, so the walk's next read blocks.
    if (phase == ExtSourceBuild::Phase::Listing && ++steps == 5) ::kill(driver, SIGSTOP);
  });
  std::chrono::steady_clock::time_point closed;
  run([&](CExtSrcDataWiz& wizard) {
    wizard.control<WEdit>(Name)->SetText("Stick One");
    wizard.OnBuildIndex();
    ASSERT_TRUE(pumpUntil([&] { return realvolumes::isStopped(driver); }));
    resumer.stop(driver);
    // Stop, then the close box: the wizard ends, the stick still hanging.
    wizard.OnBuildIndex();
    wizard.OnCloseButton();
    closed = std::chrono::steady_clock::now();
  });
  const auto took = std::chrono::steady_clock::now() - closed;
  EXPECT_TRUE(realvolumes::isStopped(driver));
  // The wizard must end within ten times kBuildGiveUpDelay rather than waiting for the stick.
  EXPECT_LT(took, 10 * kBuildGiveUpDelay) << "the wizard waited for the stick";
  EXPECT_EQ(fs::exists(getSourceListPath()) ? readBytes(getSourceListPath()) : "", listBefore);
  EXPECT_EQ(dataFiles(), filesBefore);
  EXPECT_TRUE(boxes.empty());
  // The stick answers again: the worker given up comes back and stops (or
  // it had already ended, where the kernel answered the rest of its walk
  // from what it held of the stick).
  ExtSourceBuild::setStepHook({});
  resumer.resume();
  // Once the driver resumes, the given-up worker must come back, leaving no worker out.
  EXPECT_TRUE(pumpUntil([&] { return ExtSourceBuild::workersOut() == 0; }));
}
