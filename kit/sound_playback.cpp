#include "kit/sound_playback.h"

#include <utility>

#include <wx/frame.h>

#include "kit/media_preview_player.h"
#include "kit/window_thread_road.h"

namespace {

// Let go only by stopSounds (the toolkit's end): a player left at the
// process's end is not torn down after the toolkit has gone.
struct Playback {
  wxFrame* host = nullptr;  // never shown; the player's area lies in it
  MediaPreviewPlayer* player = nullptr;
};

Playback& playback() {
  static Playback current;
  return current;
}

}  // namespace

void playSound(const std::string& path) {
  Playback& current = playback();
  if (!current.host) {
    current.host = new wxFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(1, 1), wxFRAME_NO_TASKBAR);
    auto* area = new wxWindow(current.host, wxID_ANY, wxPoint(0, 0), wxSize(1, 1));
    area->Hide();
    // The player goes once its sound is over, outside its own call.
    current.player = new MediaPreviewPlayer(*area, [](MediaPreviewPlayer::End) {
      handToWindowThread([] {
        if (MediaPreviewPlayer* player = soundPlayback(); player && !player->hasFile()) stopSounds();
      });
    });
  }
  if (current.player->load(path)) {
    current.player->play();
  } else {
    stopSounds();
  }
}

void stopSounds() {
  Playback& current = playback();
  delete std::exchange(current.player, nullptr);
  if (current.host) current.host->Destroy();
  current.host = nullptr;
}

MediaPreviewPlayer* soundPlayback() { return playback().player; }
