// The options dialog driven by clicks and typed text: each control stores
// its one setting at once and changes nothing else, the stored values are
// shown in the dialog's own forms, and the switches take effect.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <wx/dateevt.h>
#include <wx/timectrl.h>
#include <wx/weakref.h>

#include "core/registered_messages.h"
#include "core/restart_request.h"
#include "index/live/index_schedule_thread.h"
#include "platform/autostart.h"
#include "sources/index_option_values.h"
#include "sources/index_options_dlg.h"
#include "tests/sources/options_fixture.h"
#include "kit/warning_dlg.h"
#include "kit/wcombo.h"

using namespace indexoptions;

namespace {

// Chooses a time in the picker, as its arrows and digits do.
void chooseTime(wxTimePickerCtrl& picker, int hour, int minute, int second) {
  // Setting the time this way only changes what the picker shows; the dialog's handler runs from
  // the event built and sent below.
  picker.SetTime(hour, minute, second);
  wxDateTime time;
  // The event carries a full wxDateTime, so a fixed date holds the chosen hour, minute and second.
  time.Set(1, wxDateTime::Jan, 2000, hour, minute, second);
  wxDateEvent event(&picker, time, wxEVT_TIME_CHANGED);
  // ProcessEvent runs the dialog's handler at once; settle then lets any events that handler
  // posted run before the caller reads the settings.
  picker.GetEventHandler()->ProcessEvent(event);
  settle();
}

// No members of its own: every helper used by these tests (open, click, type, bitmap, shown,
// boxes_) comes from OptionsTest.
class IndexOptions : public OptionsTest {};

// One row of the table below: the setup before the dialog opens, the one user action, and the
// settings entries that action must change.
struct ControlCase {
  const char* name;
  std::function<void()> prepare;  // settings before the dialog opens
  std::function<void()> act;
  // Exactly the entries that differ before and after the action, each as "file/path" to stored
  // text; any other change fails the case.
  SettingsEntries expected;
};

}  // namespace

TEST_F(IndexOptions, EveryControlStoresItsOwnSettingOnly) {
  const char* user = "UserPars.xml/";
  // Turns the C string into a std::string so that `+` joins text instead of adding to a pointer.
  auto s = [](std::string key) { return key; };
  // Values are stored in their own forms: 23:05:07 becomes 230507, and 12 idle seconds become
  // 12000 ms in FixedPars.xml. Idle seconds and next number first switch their feature on, because
  // their fields are edited only while it is on.
  const std::vector<ControlCase> cases = {
      {"daily build", {}, [this] { click(DailyBuild); },
       {{s(user) + "IndexConfig/IsIndexBuiltAuto", "false"}}},
      {"build time", {}, [this] { chooseTime(*dialog_->control<wxTimePickerCtrl>(BuildTime), 23, 5, 7); },
       {{s(user) + "IndexConfig/IndexBuildHour", "230507"}}},
      {"folder changes", {}, [this] { click(ChangedFiles); },
       {{s(user) + "IndexConfig/isIndexBuiltAutoOnChangedFiles", "false"}}},
      {"when idle", {}, [this] { click(WhenIdle); },
       {{s(user) + "IndexConfig/IsIndexBuiltWhenIdle", "true"}}},
      {"idle seconds", [] { theApp.settings.setIsIndexBuiltWhenIdle(true); },
       [this] { type(IdleSeconds, "12"); }, {{"FixedPars.xml/IndexConfig/IndexBuildIdleTime", "12000"}}},
      {"update check", {}, [this] { click(UpdateCheck); },
       {{s(user) + "Config/IsUpdatedAutomatically", "false"}}},
      {"number sources", {}, [this] { click(NumberSources); },
       {{s(user) + "IndexConfig/IsNextSeqNumChk", "true"}}},
      {"next number", [] { theApp.settings.setIsNextSeqNumChk(true); },
       [this] { type(NextNumber, "42"); }, {{s(user) + "Config/NextSeqNum", "42"}}},
      {"hide splash", {}, [this] { click(HideSplash); }, {{s(user) + "Config/IsHideSplash", "true"}}},
      {"hide warning", {}, [this] { click(HideWarning); },
       {{s(user) + "Config/IsHideWarning", "true"}}},
      {"start at login", {}, [this] { click(RunAtLogin); },
       {{s(user) + "Config/IsRunAtStartup", "true"}}},
      {"language", {}, [this] { dialog_->control<WCombo>(Language)->SelectKey("FR"); },
       {{s(user) + "Config/UserLanguage", "FR"}}},
  };
  // Each case starts a fresh program and ends by releasing it and deleting its data, so no case
  // sees another's settings.
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(startInstalled());
    getInstallFolder();  // filled by the program's start-up
    // The first start's default is on (see StartAtLoginSetWithoutItsEntryShowsOff); forcing it off
    // here lets the login click store "true", and the snapshot taken after it keeps this line out
    // of the compared changes.
    theApp.settings.setIsRunAtStartup(false);
    if (c.prepare) c.prepare();
    open<IndexOptionsDlg>();
    // Taken after the dialog opens, so any writes made while opening are not blamed on the action.
    const SettingsEntries before = readSettingsEntries();
    c.act();
    EXPECT_EQ(changedEntries(before, readSettingsEntries()), c.expected);
    // Read while the program's paths are still known; after release and forgetAppPaths they are
    // gone.
    const std::string data = getDataFolder();
    closeDialog();
    stopProgramWorkers();
    theApp.release();
    forgetAppPaths();
    std::filesystem::remove_all(data);
  }
}

TEST(IndexOptionValues, IdleTimeAndBuildTimeConversions) {
  struct Typed {
    const char* text;
    std::int32_t stored;
  };
  // Leading digits are read ("7x" gives 7000 ms); empty, zero, negative or non-numeric text falls
  // back to 400 ms.
  for (const Typed& t : {Typed{"12", 12000}, Typed{"", 400}, Typed{"0", 400}, Typed{"-3", 400}, Typed{"7x", 7000},
                         Typed{"abc", 400}, Typed{"999", 999000}}) {
    EXPECT_EQ(idleMillisecondsFromText(t.text), t.stored) << t.text;
  }
  struct Shown {
    std::int32_t stored;
    const char* text;
  };
  // Milliseconds are shown as whole seconds, truncated: 999999 shows "999" and 400 shows "0".
  // 1000000 is past that range and shows "5".
  for (const Shown& s : {Shown{5000, "5"}, Shown{999999, "999"}, Shown{1000000, "5"}, Shown{400, "0"}}) {
    EXPECT_EQ(idleSecondsText(s.stored), s.text) << s.stored;
  }
  // The stored value reads as HHMMSS: 83000 is 08:30:00.
  const TimeOfDay time = buildTimeOfDay(83000);
  EXPECT_EQ(time.hour, 8);
  EXPECT_EQ(time.minute, 30);
  EXPECT_EQ(time.second, 0);
  EXPECT_EQ(buildTimeValue({23, 5, 7}), 230507);
  // 996199 would be hour 99, minute 61, second 99; hour and minute are clamped to 23 and 59.
  const TimeOfDay damaged = buildTimeOfDay(996199);
  EXPECT_EQ(damaged.hour, 23);
  EXPECT_EQ(damaged.minute, 59);
  // Thirteen digits are too many and show "0"; twelve are kept as typed.
  EXPECT_EQ(nextNumberText("1234567890123"), "0");
  EXPECT_EQ(nextNumberText("123456789012"), "123456789012");
}

TEST_F(IndexOptions, ShowsStoredValuesInItsOwnForms) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsIndexBuiltWhenIdle(true);
  theApp.settings.setIndexBuildIdleTime(999999);
  theApp.settings.setIndexBuildHour(83000);
  open<IndexOptionsDlg>();
  EXPECT_EQ(text(IdleSeconds), "999");
  int hour = -1, minute = -1, second = -1;
  ASSERT_TRUE(dialog_->control<wxTimePickerCtrl>(BuildTime)->GetTime(&hour, &minute, &second));
  EXPECT_EQ(hour, 8);
  EXPECT_EQ(minute, 30);
  EXPECT_EQ(second, 0);
  closeDialog();
  // Past the 999-second limit, as in the conversion test, so the field falls back to "5".
  theApp.settings.setIndexBuildIdleTime(1000000);
  open<IndexOptionsDlg>();
  EXPECT_EQ(text(IdleSeconds), "5");
  // Emptying the field stores 400 ms.
  type(IdleSeconds, "");
  EXPECT_EQ(theApp.settings.getIndexBuildIdleTime(), 400);
}

TEST_F(IndexOptions, DailyBuildSwitchesTheScheduleAndThePicker) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsIndexBuiltAuto(true);
  theApp.settings.setIndexBuildHour(83000);
  open<IndexOptionsDlg>();
  EXPECT_TRUE(shown(BuildTime));
  EXPECT_TRUE(shown(BuildTimeLabel));
  click(DailyBuild);
  // While the daily build is off the schedule thread holds -1; switching it back on restores the
  // stored 83000.
  EXPECT_EQ(theIndexScheduleThread.params().buildTime.load(), -1);
  EXPECT_FALSE(shown(BuildTime));
  EXPECT_FALSE(shown(BuildTimeLabel));
  // In these tests 217 is drawn for a switch that is off and 218 for one that is on.
  EXPECT_EQ(bitmap(DailyBuild), 217);
  click(DailyBuild);
  EXPECT_EQ(theIndexScheduleThread.params().buildTime.load(), 83000);
  EXPECT_TRUE(shown(BuildTime));
  EXPECT_EQ(bitmap(DailyBuild), 218);
}

TEST_F(IndexOptions, FolderChangesStopAndStartTheWatcher) {
  ASSERT_TRUE(startInstalled());
  std::vector<std::string> calls;
  // The first function is called to start the watcher and the second to cancel it. Folder changes
  // start on, so two clicks give cancel, then start.
  BrisvaneSettings::setFolderWatcherControl({[&] { calls.push_back("start"); }, [&] { calls.push_back("cancel"); }});
  open<IndexOptionsDlg>();
  click(ChangedFiles);
  click(ChangedFiles);
  // Cleared before the checks, so an early failure leaves no functions behind that write into this
  // test's local vector.
  BrisvaneSettings::setFolderWatcherControl({});
  EXPECT_EQ(calls, (std::vector<std::string>{"cancel", "start"}));
  // Switching folder changes also broadcasts UWM_HOLD_UPDATE_INDEX.
  const auto posted = broadcasts();
  EXPECT_NE(std::find(posted.begin(), posted.end(), UWM_HOLD_UPDATE_INDEX), posted.end());
}

TEST_F(IndexOptions, NextNumberIsEditedOnlyWhileNumberingIsOn) {
  ASSERT_TRUE(startInstalled());
  open<IndexOptionsDlg>();
  // Numbering starts off, so its number field starts disabled.
  EXPECT_FALSE(window(NextNumber)->IsEnabled());
  click(NumberSources);
  EXPECT_TRUE(window(NextNumber)->IsEnabled());
}

TEST_F(IndexOptions, StartAtLoginWritesAndRemovesTheAutostartEntry) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsRunAtStartup(false);
  open<IndexOptionsDlg>();
  EXPECT_EQ(bitmap(RunAtLogin), 217);
  click(RunAtLogin);
  ASSERT_TRUE(platform::autostartEntryExists());
  std::string entry;
  platform::readWholeFile(platform::autostartFilePath(), &entry);
  // The written entry starts the program with "-minimize".
  EXPECT_NE(entry.find("-minimize"), std::string::npos);
  EXPECT_TRUE(theApp.settings.getIsRunAtStartup());
  EXPECT_EQ(bitmap(RunAtLogin), 218);
  click(RunAtLogin);
  EXPECT_FALSE(platform::autostartEntryExists());
  EXPECT_FALSE(theApp.settings.getIsRunAtStartup());
  EXPECT_EQ(bitmap(RunAtLogin), 217);
  // A change that succeeds shows no message box.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(IndexOptions, StartAtLoginSetWithoutItsEntryShowsOff) {
  ASSERT_TRUE(startInstalled());
  ASSERT_TRUE(theApp.settings.getIsRunAtStartup());  // the first start's default
  ASSERT_FALSE(platform::autostartEntryExists());
  open<IndexOptionsDlg>();
  // The button follows whether the entry exists, not the stored setting; a click then writes the
  // missing entry.
  EXPECT_EQ(bitmap(RunAtLogin), 217);
  click(RunAtLogin);
  EXPECT_TRUE(platform::autostartEntryExists());
  EXPECT_EQ(bitmap(RunAtLogin), 218);
}

TEST_F(IndexOptions, StartAtLoginThatCannotBeWrittenIsReportedAndStaysOff) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsRunAtStartup(false);
  // A file where the autostart folder should be: no entry can be made.
  std::filesystem::create_directories(dir_ + "/home/.config");
  // A plain file in the autostart folder's place makes creating the entry fail.
  std::ofstream(dir_ + "/home/.config/autostart") << "not a folder\n";
  open<IndexOptionsDlg>();
  click(RunAtLogin);
  EXPECT_FALSE(theApp.settings.getIsRunAtStartup());
  EXPECT_EQ(bitmap(RunAtLogin), 217);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_FALSE(boxes_[0].empty());  // the reason
}

TEST_F(IndexOptions, StartAtLoginThatCannotBeRemovedIsReportedAndStaysOn) {
  ASSERT_TRUE(startInstalled());
  ASSERT_TRUE(theApp.settings.setIsRunAtStartup(true));
  // An entry that can't be unlinked (a folder with something in it in the
  // entry's place): the program still starts at login.
  const std::string entry = platform::autostartFilePath();
  // A non-empty folder at the entry's path cannot be removed as a file, so turning the setting off
  // fails.
  std::filesystem::remove(entry);
  std::filesystem::create_directories(entry + "/kept");
  open<IndexOptionsDlg>();
  ASSERT_EQ(bitmap(RunAtLogin), 218);
  click(RunAtLogin);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_FALSE(boxes_[0].empty());  // the reason
  EXPECT_TRUE(platform::autostartEntryExists());
  EXPECT_TRUE(theApp.settings.getIsRunAtStartup());
  EXPECT_EQ(bitmap(RunAtLogin), 218);
  // Shown the same when the dialog opens again.
  closeDialog();
  open<IndexOptionsDlg>();
  // On reopening the button is again drawn from the entry that still exists.
  EXPECT_EQ(bitmap(RunAtLogin), 218);
}

TEST_F(IndexOptions, PortableAndU3CopiesOfferNeitherLoginStartNorUpdateCheck) {
  ASSERT_TRUE(startPortable());
  open<IndexOptionsDlg>();
  EXPECT_FALSE(shown(RunAtLogin));
  EXPECT_FALSE(shown(UpdateCheck));
  EXPECT_TRUE(shown(HideWarning));
  closeDialog();
  // Released so the next start can run in U3 mode.
  theApp.release();

  // With these variables set and their folders made, the next start runs in U3 mode, which the
  // assert below confirms.
  env_.set("U3_DEVICE_SERIAL", "0000123456789");
  env_.set("U3_DEVICE_PATH", stick_);
  env_.set("U3_APP_DATA_PATH", stick_ + "/data");
  env_.set("U3_HOST_EXEC_PATH", dir_ + "/host");
  env_.set("U3_IS_DEVICE_AVAILABLE", "1");
  std::filesystem::create_directories(stick_ + "/data");
  std::filesystem::create_directories(dir_ + "/host");
  ASSERT_TRUE(startInstalled());
  ASSERT_TRUE(isU3Mode());
  open<IndexOptionsDlg>();
  EXPECT_FALSE(shown(RunAtLogin));
  EXPECT_FALSE(shown(UpdateCheck));
}

TEST_F(IndexOptions, SpaceTicksTheCheckBoxThatHasTheFocus) {
  ASSERT_TRUE(startInstalled());
  open<IndexOptionsDlg>();
  window(HideWarning)->SetFocus();
  ASSERT_TRUE(pumpUntil([&] { return window(HideWarning)->HasFocus(); }));
  // The key goes to the focused widget; the handler runs later, so the test pumps until the
  // setting changes.
  wxUIActionSimulator().Char(' ');
  EXPECT_TRUE(pumpUntil([] { return theApp.settings.getIsHideWarning(); }));
  EXPECT_EQ(bitmap(HideWarning), 218);
}

// "Index now" replaces hours of work: only after the user said OK. The
// index there is stays, and the searches with it, until the new one takes
// its place: nothing is deleted and no window is made again; the dialog
// goes so that the main window shows the build.
TEST_F(IndexOptions, IndexNowAsksAndKeepsTheIndexUntilTheNewOneIsBuilt) {
  ASSERT_TRUE(startInstalled());
  const std::string index = getIndexFilePath(getLocalIndexBase());
  // Cancel comes first: the dialog must stay and nothing change; then OK, after which the dialog
  // is gone.
  for (const int answer : {IDCANCEL, IDOK}) {
    // Rewritten each round, so the existence check proves this round deleted nothing.
    std::ofstream(index) << "the local index";
    std::vector<int> asked;
    installWarningBox([&](const WarningRequest& request, bool*) {
      asked.push_back(request.textId);
      return answer;
    });
    open<IndexOptionsDlg>();
    // The weak reference turns null once the dialog is destroyed, which is how OK's close is seen.
    const wxWeakRef<CBVDialog> shown(dialog_);
    click(IndexNow);
    ASSERT_TRUE(pumpUntil([&] { return !asked.empty(); })) << answer;
    settle();
    EXPECT_EQ(asked, std::vector<int>{9341}) << answer;
    EXPECT_TRUE(std::filesystem::exists(index)) << answer;
    // exchange(false) both reads and clears each flag, so the next round starts clean.
    EXPECT_FALSE(restartRequested.exchange(false)) << answer;
    EXPECT_FALSE(rebuildRequested.exchange(false)) << answer;
    EXPECT_EQ(shown.get() != nullptr, answer != IDOK) << answer;
    // A destroyed dialog is forgotten so closeDialog does not touch it.
    if (!shown) dialog_ = nullptr;
    closeDialog();
  }
}

TEST_F(IndexOptions, TheWarningOpensAboveTheDialogThatStaysOnTop) {
  ASSERT_TRUE(startInstalled());
  theApp.settings.setIsRunAtStartup(false);
  std::filesystem::create_directories(dir_ + "/home/.config");
  std::ofstream(dir_ + "/home/.config/autostart") << "not a folder\n";
  // The real warning dialog is used instead of the recorded boxes, so its parent window can be
  // read.
  installWarningDialogs();  // the window kit's own box
  IndexOptionsDlg options;
  wxWindow* boxParent = nullptr;
  WhenShown<IndexOptionsDlg> act([&](IndexOptionsDlg& shown) {
    WhenShown<CWarningDlg> box([&](CWarningDlg& warning) {
      boxParent = warning.GetParent();
      warning.OnCancel();
    });
    // Processed at once inside the options dialog's modal loop; the failing autostart write opens
    // the warning, answered by the nested WhenShown, and only then does OnOK end the options
    // dialog.
    wxCommandEvent press(wxEVT_BUTTON, RunAtLogin);
    shown.GetEventHandler()->ProcessEvent(press);
    shown.OnOK();
  });
  options.DoModal();
  EXPECT_EQ(boxParent, &options);
}
