// The sound file dialog's preview: a sound chosen in the desktop's file
// dialog by the keyboard plays at once; the file it opened on does not.
// Sound goes to GStreamer's fake audio sink, so no sound device is needed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "kit/media_preview_player.h"
#include "kit/sound_file_dialog.h"
#include "tests/kit/gui_test_support.h"
#include "tests/kit/test_wave.h"

namespace fs = std::filesystem;

namespace {

using testwave::writeWav;

class SoundFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "sounds-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern.data()));
    folder = pattern;
    writeWav(folder + "/a-bell.wav");
    writeWav(folder + "/b-chime.wav");
    frame = new wxFrame(nullptr, wxID_ANY, "sounds", wxPoint(50, 50), wxSize(300, 200));
    frame->Show();
    settle();
  }
  void TearDown() override {
    frame->Destroy();
    settle();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  static std::string chosenInDialog(wxFileDialog& dialog) {
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog.GetHandle()));
    std::string chosen = name ? name : "";
    g_free(name);
    return chosen;
  }

  // Runs `act` once on the desktop's file dialog when it shows. It is no
  // top-level window of the toolkit's: it is looked for as the dialog the
  // kit has open.
  void whenShown(std::function<void(wxFileDialog&)> act) {
    showing.Bind(wxEVT_TIMER, [this, act](wxTimerEvent&) {
      wxFileDialog* open = soundFileDialog();
      if (acted || !open || !gtk_widget_get_mapped(open->GetHandle())) return;
      acted = true;
      showing.Stop();
      act(*open);
    });
    showing.Start(30);
  }

  std::string folder;
  wxFrame* frame = nullptr;
  wxTimer showing;
  bool acted = false;
};

TEST_F(SoundFileDialogTest, ASoundChosenByTheKeyboardPlaysAndTheDialogReturnsIt) {
  const std::string first = folder + "/a-bell.wav", second = folder + "/b-chime.wav";
  bool openedQuiet = false, secondPlayed = false;
  std::string titled;
  whenShown([&](wxFileDialog& dialog) {
    titled = dialog.GetMessage().utf8_string();  // the desktop dialog's title
    settle();
    wxUIActionSimulator input;
    // The dialog opens on the current sound, chosen but not played.
    if (!pumpUntil([&] { return chosenInDialog(dialog) == first; })) {
      input.Char(WXK_ESCAPE);
      return;
    }
    settle();
    openedQuiet = soundFilePreview() && !soundFilePreview()->hasFile();
    input.Char(WXK_DOWN);
    secondPlayed = pumpUntil([&] {
      MediaPreviewPlayer* player = soundFilePreview();
      return player && player->path() == second && player->isReady() && player->isPlaying();
    });
    input.Char(secondPlayed ? WXK_RETURN : WXK_ESCAPE);
  });
  const std::optional<std::string> chosen = chooseSoundFile(frame, first, "The sound of a built index");
  ASSERT_TRUE(acted);
  EXPECT_EQ(titled, "The sound of a built index");
  EXPECT_TRUE(openedQuiet);
  EXPECT_TRUE(secondPlayed);
  EXPECT_EQ(chosen, second);
  // Nothing plays once the dialog has gone.
  EXPECT_EQ(soundFilePreview(), nullptr);
}

// A current sound in a folder named in Latin-1 is where the dialog opens.
TEST_F(SoundFileDialogTest, TheDialogOpensOnASoundWhoseFolderIsNotNamedInUtf8) {
  const std::string latin = folder + "/Sons r\xE9serv\xE9s", current = latin + "/a-bell.wav";
  fs::create_directories(latin);
  writeWav(current);
  std::string openedOn;
  whenShown([&](wxFileDialog& dialog) {
    pumpUntil([&] { return chosenInDialog(dialog) == current; });
    openedOn = chosenInDialog(dialog);
    gtk_dialog_response(GTK_DIALOG(dialog.GetHandle()), GTK_RESPONSE_CANCEL);
  });
  EXPECT_EQ(chooseSoundFile(frame, current, "The sound of a built index"), std::nullopt);
  ASSERT_TRUE(acted);
  EXPECT_EQ(openedOn, current);
}

}  // namespace
