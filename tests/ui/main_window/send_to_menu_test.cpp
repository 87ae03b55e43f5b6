// The Send To submenu of the results menu: the user's launchers (at most as
// many as its command range holds) and the drives files can be sent to; a
// launcher gets the chosen files whole, through the real GIO.
#include "ui/send_to_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/test_support.h"
#include "tests/ui/main_window/lang_fixture.h"
#include "tests/kit/gui_test_support.h"
#include "wlib/fill_in_texts.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFirstSendTo = 6, kFirstDrive = 107;
constexpr int kLastDrive = kFirstDrive + SendToMenu::kMaxDriveItems - 1;

void writeLauncher(const std::string& file, const std::string& name, const std::string& exec) {
  std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec
                      << "\nIcon=accessories-text-editor\n";
}

// A scratch home: launchers in the data folder's "SendTo" folder, and
// simulated volumes (a stick, the system's /dev/shm, a CD, a RAM disk
// mounted as media).
class SendToMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("XDG_DATA_HOME", temp_ / "data");
    fs::create_directories(sendToFolder_);
    fs::create_directories(stick_);
    std::ofstream(temp_ / "volumes") << stick_ << "\tremovable\tSTICK\t1A2B-3C4D\tvfat\n"
                                     << "/dev/shm\tramdisk\t\t0\ttmpfs\n"
                                     << "/media/u/DISC\tcdrom\tHOLIDAY\t5E6F7A8B\tiso9660\n"
                                     << "/run/media/u/RAM\tramdisk\t\t0\ttmpfs\n";
    env_.set("BRISVANE_VOLUMES", temp_ / "volumes");
  }
  testsupport::TempFolder temp_;
  testsupport::EnvironmentOverride env_;
  const std::string sendToFolder_ = temp_ / "data/brisvane/SendTo";
  const std::string stick_ = temp_ / "media/STICK";
};

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(text.substr(from, at - from));
  lines.push_back(text.substr(from));
  return lines;
}

std::vector<std::string> labelsOf(const wxMenu& menu) {
  std::vector<std::string> labels;
  for (const wxMenuItem* item : menu.GetMenuItems()) labels.push_back(item->GetItemLabelText().utf8_string());
  return labels;
}

}  // namespace

TEST_F(SendToMenuTest, LaunchersThenDrivesEachInItsRange) {
  char name[32];
  for (int i = 0; i < 102; ++i) {
    std::snprintf(name, sizeof name, "Launcher %03d", i);
    writeLauncher(sendToFolder_ + "/l" + std::to_string(101 - i) + ".desktop", name, "/bin/true %F");
  }
  writeLauncher(sendToFolder_ + "/first.desktop", "A & B\tC", "/bin/true %F");

  SendToMenu menu(kFirstSendTo, kFirstDrive, sendToFolder_);
  ASSERT_EQ(menu.sendToItems().size(), 101u);
  EXPECT_EQ(menu.sendToItems().front().name, "A & B\tC");
  EXPECT_EQ(menu.sendToItems()[1].name, "Launcher 000");
  EXPECT_EQ(menu.sendToItems().back().name, "Launcher 099");
  for (std::size_t i = 0; i < menu.sendToItems().size(); ++i) {
    const int command = menu.sendToItems()[i].command;
    EXPECT_EQ(command, kFirstSendTo + static_cast<int>(i));
    EXPECT_TRUE(menu.isSendToCommand(command));
    EXPECT_FALSE(menu.isDriveCommand(command));
    EXPECT_FALSE(menu.driveRoot(command));
  }

  ASSERT_EQ(menu.driveItems().size(), 2u);
  EXPECT_EQ(menu.driveItems()[0].command, kFirstDrive);
  EXPECT_EQ(menu.driveRoot(kFirstDrive), stick_ + "/");
  EXPECT_EQ(menu.driveRoot(kFirstDrive + 1), "/run/media/u/RAM/");
  EXPECT_TRUE(menu.isDriveCommand(kFirstDrive + 1));
  EXPECT_FALSE(menu.isSendToCommand(kFirstDrive));
  EXPECT_FALSE(menu.sendTo(kFirstDrive, {stick_}));
  for (int command : {kFirstSendTo - 1, kFirstDrive + 2, kLastDrive + 1}) {
    EXPECT_FALSE(menu.isSendToCommand(command) || menu.isDriveCommand(command)) << command;
  }

  // The menu shows each entry by its name, with an icon, by its command.
  const std::vector<std::string> labels = labelsOf(*menu.menu());
  ASSERT_EQ(labels.size(), 103u);
  EXPECT_EQ(labels.front(), "A & B C");
  EXPECT_EQ(labels[101], "STICK (" + stick_ + ")");
  EXPECT_EQ(labels[102], "RAM (/run/media/u/RAM)");
  EXPECT_EQ(menu.menu()->FindItemByPosition(101)->GetId(), kFirstDrive);
  EXPECT_TRUE(menu.menu()->FindItemByPosition(0)->GetBitmap().IsOk());
  EXPECT_TRUE(menu.menu()->FindItemByPosition(101)->GetBitmap().IsOk());
}

// Nothing to send to, as for a new user: the submenu does not open empty,
// it holds one greyed entry naming the folder where launchers go, in lines
// narrow enough for the submenu to open beside the menu on a small screen.
TEST_F(SendToMenuTest, NoLaunchersNoDrivesOneGreyedHint) {
  fs::remove_all(temp_ / "data");
  std::ofstream(temp_ / "volumes") << "/dev/shm\tramdisk\t\t0\ttmpfs\n";
  const std::string previous = LangString::DefaultName();
  wxBitmap scratch(1, 1);
  wxMemoryDC measure(scratch);
  measure.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  for (const char* module : {"BVLangEN.lng", "BVLangES.lng", "BVLangFR.lng"}) {
    SCOPED_TRACE(module);
    LangString::SetDefaultName(testsupport::sourceFolder() + "/res/lang/" + module);
    SendToMenu menu(kFirstSendTo, kFirstDrive, sendToFolder_);
    EXPECT_TRUE(menu.sendToItems().empty());
    EXPECT_TRUE(menu.driveItems().empty());
    ASSERT_EQ(menu.menu()->GetMenuItemCount(), 1u);
    const wxMenuItem* hint = menu.menu()->FindItemByPosition(0);
    EXPECT_FALSE(hint->IsEnabled());
    EXPECT_FALSE(menu.isSendToCommand(hint->GetId()) || menu.isDriveCommand(hint->GetId()));
    const wxString label = hint->GetItemLabelText();
    const std::vector<std::string> lines = splitLines(label.utf8_string());
    EXPECT_GE(lines.size(), 2u) << label;
    std::string whole;
    for (const std::string& line : lines) {
      EXPECT_LE(measure.GetTextExtent(wxString::FromUTF8(line)).x, SendToMenu::kHintWidth) << line;
      whole += (whole.empty() ? "" : " ") + line;
    }
    // Every word is kept, the folder whole.
    EXPECT_EQ(whole, fillInTexts(LangString().Get(9461), {sendToFolder_}));
    EXPECT_NE(label.utf8_string().find(sendToFolder_), std::string::npos) << label;
  }
  LangString::SetDefaultName(previous);
}

// Drives beyond the room of their range are left out, so that no drive
// takes a command of the results menu's own.
TEST_F(SendToMenuTest, DrivesStayInTheirRange) {
  std::ofstream volumes(temp_ / "volumes");
  for (int i = 0; i < SendToMenu::kMaxDriveItems + 3; ++i) volumes << "/media/u/S" << i << "\tremovable\t\t0\tvfat\n";
  volumes.close();
  SendToMenu menu(kFirstSendTo, kFirstDrive, sendToFolder_);
  ASSERT_EQ(menu.driveItems().size(), static_cast<std::size_t>(SendToMenu::kMaxDriveItems));
  EXPECT_EQ(menu.driveItems().back().command, kLastDrive);
  EXPECT_EQ(menu.driveRoot(kLastDrive), "/media/u/S26/");
  EXPECT_FALSE(menu.isDriveCommand(kLastDrive + 1));
}

TEST_F(SendToMenuTest, LauncherGetsTheChosenFilesWhole) {
  const std::string record = temp_ / "arguments";
  const std::string program = temp_ / "record-arguments";
  std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record
                         << ".part'\nmv '" << record << ".part' '" << record << "'\n";
  ::chmod(program.c_str(), 0755);
  writeLauncher(sendToFolder_ + "/record.desktop", "Record", program + " %F");
  const std::vector<std::string> paths = {temp_ / "it's a \"100%\" $HOME report.txt", temp_ / "plain.txt"};
  for (const std::string& path : paths) std::ofstream(path) << "x";

  SendToMenu menu(kFirstSendTo, kFirstDrive, sendToFolder_);
  ASSERT_EQ(menu.sendToItems().size(), 1u);
  EXPECT_FALSE(menu.sendTo(kFirstSendTo, {}));
  ASSERT_TRUE(menu.sendTo(kFirstSendTo, paths));
  ASSERT_TRUE(testsupport::waitUntil([&] { return fs::exists(record); }, std::chrono::seconds(20)));
  std::ifstream in(record);
  std::vector<std::string> arguments;
  for (std::string line; std::getline(in, line);) arguments.push_back(line);
  EXPECT_EQ(arguments, paths);
}

// The results menu takes the submenu over; the commands stay known, and a
// chosen entry reaches the window that shows the menu.
TEST_F(SendToMenuTest, ResultsMenuOwnsTheSubmenu) {
  writeLauncher(sendToFolder_ + "/editor.desktop", "Editor", "/bin/true %F");
  SendToMenu sendTo(kFirstSendTo, kFirstDrive, sendToFolder_);
  wxFrame frame(nullptr, wxID_ANY, "results", wxPoint(100, 100), wxSize(400, 300));
  frame.Show();
  settle();
  wxMenu results;
  results.Append(1, "Open");
  results.AppendSubMenu(sendTo.takeMenu().release(), "Send To");
  EXPECT_EQ(sendTo.menu(), nullptr);
  EXPECT_TRUE(sendTo.isSendToCommand(kFirstSendTo));

  int chosen = 0;
  frame.Bind(wxEVT_MENU, [&](wxCommandEvent& event) { chosen = event.GetId(); });
  // Down to the submenu, into it; once it is open, its first launcher.
  MenuKeys keys(frame, {{WXK_DOWN, WXK_DOWN, WXK_RIGHT}, {WXK_RETURN}});
  frame.PopupMenu(&results, wxPoint(20, 20));
  settle();
  EXPECT_EQ(chosen, kFirstSendTo);
}

// The submenu opened from a results-like menu, in each language of the
// desktop (launcher names from their translated entries), photographed into
// the folder BRISVANE_SHOTS names. Run with --gtest_also_run_disabled_tests.
TEST_F(SendToMenuTest, DISABLED_Screenshots) {
  const char* folder = std::getenv("BRISVANE_SHOTS");
  ASSERT_NE(folder, nullptr);
  std::ofstream(sendToFolder_ + "/editor.desktop")
      << "[Desktop Entry]\nType=Application\nName=Text Editor\nName[es]=Editor de textos\n"
      << "Name[fr]=Éditeur de texte\nExec=/bin/true %F\nIcon=accessories-text-editor\n";
  std::ofstream(sendToFolder_ + "/viewer.desktop")
      << "[Desktop Entry]\nType=Application\nName=Image Viewer & Tools\nName[es]=Visor de imágenes\n"
      << "Name[fr]=Visionneuse d'images\nExec=/bin/true %F\nIcon=image-x-generic\n";
  std::ofstream(sendToFolder_ + "/plain.desktop") << "[Desktop Entry]\nType=Application\nName=Notes\nExec=/bin/true\n";
  wxFrame frame(nullptr, wxID_ANY, "results", wxPoint(0, 0), wxSize(700, 500));
  frame.Show();
  settle();
  for (const char* language : {"en", "es", "fr"}) {
    env_.set("LANGUAGE", language);
    SendToMenu sendTo(kFirstSendTo, kFirstDrive, sendToFolder_);
    wxMenu results;
    results.Append(1, "Open");
    results.AppendSubMenu(sendTo.takeMenu().release(), "Send To");
    // Into the submenu; once it is open, photographed and both closed.
    MenuKeys shooter(frame, {{WXK_DOWN, WXK_DOWN, WXK_RIGHT}, {WXK_ESCAPE, WXK_ESCAPE}}, [&](int menu) {
      if (menu == 0) return;
      settle(30);
      EXPECT_TRUE(photographScreen(std::string(folder) + "/send-to-" + language + ".png"));
    });
    frame.PopupMenu(&results, wxPoint(20, 20));
    settle();
  }
}
