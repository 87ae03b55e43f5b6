// The media preview of the main window: a sound or video result plays from
// the buttons its row draws; a video shows in area 1161, under the criteria
// panel. One file at a time: loading another takes the old player down
// first, and the row that played shows its play button again.
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <thread>


#include "core/run_mode.h"
#include "platform/medium_probe.h"
#include "search/result_item.h"
#include "kit/wbutton.h"
#include "kit/wgridreport.h"
#include "kit/window_thread_road.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "kit/media_preview_player.h"
#include "ui/result_cell.h"

using namespace mainids;

void CBrisvaneDlg::setUpMediaPreview() {
  auto* area = control<WButton>(MediaPreview);
  if (!area) return;
  area->SetFlat();
  area->SetHotLook(false);
  area->SetTakesFocus(false);
  area->SetLabel(wxString());
  area->SetBackgroundColour(*wxBLACK);
  area->Hide();
  mediaPreview_ = std::make_unique<MediaPreviewPlayer>(*area, [this](MediaPreviewPlayer::End) { OnGraphNotify(); });
  layoutMediaPreview();
}

void CBrisvaneDlg::layoutMediaPreview() {
  if (!mediaPreview_) return;
  // Under the criteria panel, 4:3 in the panel's width; over the panel's
  // foot when the window leaves no room below it.
  const MainPanelGeometry& p = kMainPanel;
  const int bottom = GetClientSize().y - kMainPanel.statusStrip;
  const int height = p.width * 3 / 4;
  const int below = p.top + (advancedOpen_ ? p.openHeight : p.closedHeight) + 8;
  const int top = std::max(p.top, std::min(below, bottom - height));
  mediaPreview_->place(wxRect(p.left, top, p.width, std::min(height, std::max(bottom - top, 40))));
}

bool CBrisvaneDlg::loadMedia(const char* path) {
  if (!mediaPreview_ || !path) return false;
  return mediaPreview_->load(path);
}

void CBrisvaneDlg::playMedia() {
  if (mediaPreview_) mediaPreview_->play();
}

void CBrisvaneDlg::pauseMedia() {
  if (mediaPreview_) mediaPreview_->pause();
}

void CBrisvaneDlg::stopMediaPreview() {
  ++playRequests_;
  // A copy still under way is not played: it ends now, its worker never
  // waited for (a read held by the medium ends it once it returns).
  if (playCopyStop_) *playCopyStop_ = true;
  if (mediaPreview_) mediaPreview_->stop();
  if (ResultItem* item = std::exchange(mediaItem_, nullptr)) {
    item->playing = false;
    refreshItemRow(item);
  }
}

void CBrisvaneDlg::OnGraphNotify() {
  // The player has already gone; the row that played shows its play
  // button again.
  if (ResultItem* item = std::exchange(mediaItem_, nullptr)) {
    item->playing = false;
    refreshItemRow(item);
  }
}

void CBrisvaneDlg::onMediaButton(int row, bool stopButton) {
  ResultRow* r = resultsTable_ ? resultsTable_->row(row) : nullptr;
  if (!r || !r->item || !mediaPreview_) return;
  ResultItem& item = *r->item;
  if (stopButton) {
    // Stop on any row ends what plays; nothing new is loaded for it.
    stopMediaPreview();
    item.playing = false;
    refreshItemRow(&item);
    return;
  }
  // A second click while its file is copied from its medium neither ends
  // that copy nor starts another.
  if (toldFileStillOpening(item)) return;
  if (mediaItem_ != &item || !mediaPreview_->hasFile()) {
    // The old player goes first, and its row shows play again.
    stopMediaPreview();
    refreshItemRow(&item);
    if (item.isFolder()) return;
    // The file is found first (on a worker, for a file on a medium that may
    // not answer); the user is asked once to insert a medium that is out.
    withRowPaths({row}, false, [this, asked = &item](const std::vector<int>& rows, const auto& paths) {
      if (paths.front() || !asked->isOnMedium() || isCDViewerMode()) return playRow(rows.front(), paths.front());
      asked->askForMedium();
      withRowPaths(
          {rows.front()}, false,
          [this](const std::vector<int>& again, const auto& found) { playRow(again.front(), found.front()); }, true);
    });
    return;
  }
  playRow(row, std::nullopt);
}

void CBrisvaneDlg::playRow(int row, const std::optional<std::string>& path) {
  ResultRow* r = resultsTable_ ? resultsTable_->row(row) : nullptr;
  if (!r || !r->item || !mediaPreview_) return;
  ResultItem& item = *r->item;
  // A file on a medium, or on any volume that may stop answering (a stick,
  // a share), is opened on a worker.
  if (path && ((item.isOnMedium() && !isCDViewerMode()) || platform::pathMayHang(*path))) {
    if (toldFileStillOpening(item)) return;
    stopMediaPreview();
    playFromMedium(item, *path);
    return;
  }
  if (path) {
    stopMediaPreview();
    if (!loadMedia(path->c_str())) {
      refreshItemRow(&item);
      return;
    }
    mediaItem_ = &item;
  } else if (mediaItem_ != &item || !mediaPreview_->hasFile()) {
    refreshItemRow(&item);
    return;
  }
  if (item.playing) {
    pauseMedia();
    item.playing = false;
  } else {
    playMedia();
    item.playing = true;
  }
  refreshItemRow(&item);
}

void CBrisvaneDlg::refreshItemRow(const ResultItem* item) {
  auto* grid = control<WGridReport>(Grid);
  if (!grid || !resultsTable_ || !item) return;
  for (int row = 0; row < resultsTable_->rowCount(); ++row) {
    if (resultsTable_->row(row)->item == item) {
      grid->RefreshBlock(row, 0, row, 0);
      return;
    }
  }
}

bool CBrisvaneDlg::toldFileStillOpening(const ResultItem& item) {
  if (playOpening_ != std::make_pair(results_.generation(), &item)) return false;
  tellMediumStillLooked();
  refreshItemRow(&item);
  return true;
}

void CBrisvaneDlg::playFromMedium(const ResultItem& item, const std::string& path) {
  // A medium that does not answer holds the worker, never the window; the
  // row plays once its file is open, if it is still among the results.
  auto state = hookState_;
  const std::uint32_t generation = results_.generation();
  const ResultItem* asked = &item;
  const std::uint64_t request = ++playRequests_;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread([this, state, generation, asked, path, request, stop] {
      const int fd = MediaPreviewPlayer::openFile(path, stop.get());
      const bool handed = handToWindowThread([this, state, generation, asked, path, fd, request] {
        ResultItem* shown = nullptr;
        if (state->windowAlive && playOpening_ == std::make_pair(generation, asked)) playOpening_ = {0, nullptr};
        if (state->windowAlive && request == playRequests_ && resultsTable_ && results_.generation() == generation) {
          for (int at = 0; at < resultsTable_->rowCount() && !shown; ++at)
            if (const ResultRow* r = resultsTable_->row(at); r && r->item == asked) shown = r->item;
        }
        if (!shown || !mediaPreview_) {
          if (fd >= 0) ::close(fd);
          return;
        }
        stopMediaPreview();
        if (!mediaPreview_->load(path, fd)) {
          refreshItemRow(shown);
          return;
        }
        mediaItem_ = shown;
        playMedia();
        shown->playing = true;
        refreshItemRow(shown);
      });
      // The program is ending: nobody plays the file.
      if (!handed && fd >= 0) ::close(fd);
    }).detach();
    playOpening_ = {generation, asked};
    playCopyStop_ = std::move(stop);
  } catch (const std::system_error&) {
    refreshItemRow(asked);  // no worker to be had: nothing plays
  }
}
