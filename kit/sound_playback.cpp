#include "kit/sound_playback.h"

#include <cstdint>
#include <utility>

#include <wx/frame.h>

#include "core/warning_box.h"
#include "kit/media_file_opening.h"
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

namespace {

void playOpened(const std::string& path, int fd) {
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
  if (fd >= 0 && current.player->load(path, fd)) {
    current.player->play();
  } else {
    stopSounds();
  }
}

}  // namespace

void tellSoundMediumSilent(const std::string& path) {
  WarningRequest request;
  request.kind = 3;
  request.firstLine = "The sound " + path + " cannot be played:";
  request.secondLine = "its drive does not answer.";
  request.waitForAnswer = false;
  showWarningBox(request, nullptr);
}

void playSound(const std::string& path) {
  // The newest sound wins: one asked before it and opened later is dropped.
  static std::uint64_t asked = 0;
  const std::uint64_t request = ++asked;
  // A sound on a stick or a share that hangs holds a worker, never the
  // window.
  openMediaFileAway(path, [path, request](OpenedMediaFile& file, bool gaveUp) {
    if (request != asked) return;
    if (gaveUp) {
      tellSoundMediumSilent(path);
      return;
    }
    playOpened(path, file.take());
  });
}

void stopSounds() {
  Playback& current = playback();
  delete std::exchange(current.player, nullptr);
  if (current.host) current.host->Destroy();
  current.host = nullptr;
}

MediaPreviewPlayer* soundPlayback() { return playback().player; }
