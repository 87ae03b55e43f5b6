#include "kit/media_preview_player.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <wx/mediactrl.h>
#include <wx/window.h>

#include "platform/file_data_copy.h"
#include "platform/medium_probe.h"

namespace {

// How long the probe of one file may take before it counts as unplayable.
constexpr GstClockTime kProbeTimeout = 5 * GST_SECOND;

bool gstreamerReady() {
  static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
  return ready;
}

// Whether the probe found something to play, and a moving picture among it
// (a cover picture in a sound file is no video).
struct ProbeAnswer {
  bool playable = false;
  bool video = false;
};

ProbeAnswer readProbe(GstDiscovererInfo* info) {
  ProbeAnswer answer;
  if (!info || gst_discoverer_info_get_result(info) != GST_DISCOVERER_OK) return answer;
  GList* audio = gst_discoverer_info_get_audio_streams(info);
  GList* video = gst_discoverer_info_get_video_streams(info);
  for (GList* s = video; s; s = s->next) {
    if (!gst_discoverer_video_info_is_image(GST_DISCOVERER_VIDEO_INFO(s->data))) answer.video = true;
  }
  answer.playable = audio || answer.video;
  gst_discoverer_stream_info_list_free(audio);
  gst_discoverer_stream_info_list_free(video);
  return answer;
}

}  // namespace

MediaPreviewPlayer::MediaPreviewPlayer(wxWindow& area, std::function<void(End)> ended) : area_(area), ended_(std::move(ended)) {}

MediaPreviewPlayer::~MediaPreviewPlayer() {
  *alive_ = false;
  tearDown();
}

int MediaPreviewPlayer::openFile(const std::string& path, const std::atomic<bool>* stop) {
  const int fd = openDirectly(path);
  if (fd < 0 || !platform::pathMayHang(path)) return fd;
  // A file on a medium that may stop answering plays from a copy on the
  // local disk, made here (on a worker): GStreamer's threads then never
  // wait in the medium's driver, so stopping the player and closing its
  // file never wait for the medium. The medium's file is closed here too.
  bool stopped = false;
  const int copy = localCopy(fd, stop, &stopped);
  if (copy < 0 && !stopped) return fd;  // no room for a copy: played from the medium
  ::close(fd);
  return copy;
}

int MediaPreviewPlayer::openDirectly(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return -1;
  // The probe and the control read the file through a descriptor held from
  // here on: a file replaced meanwhile (by a pipe, whose opening would wait
  // for a writer forever, or by anything else) is not what they open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int MediaPreviewPlayer::localCopy(int fd, const std::atomic<bool>* stop, bool* stopped) {
  std::error_code error;
  const std::string folder = std::filesystem::temp_directory_path(error).string();
  if (error) return -1;
  // Nameless: it goes with its last descriptor.
  const int copy = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (copy < 0) return -1;
  // A copy takes at most half of the room left there: a long video must
  // not fill a small temporary folder (a tmpfs, held in memory) that other
  // programs need.
  struct stat source {};
  struct statvfs room {};
  if (::fstat(fd, &source) != 0 || ::fstatvfs(copy, &room) != 0 ||
      static_cast<unsigned long long>(source.st_size) > room.f_bavail / 2 * room.f_frsize) {
    ::close(copy);
    return -1;
  }
  const int failure = platform::copyFileData(fd, copy, stop);
  if (failure == 0) return copy;
  *stopped = failure == ECANCELED;
  ::close(copy);
  return -1;
}

bool MediaPreviewPlayer::load(const std::string& path) {
  if (!gstreamerReady()) {
    tearDown();
    return false;
  }
  return load(path, openDirectly(path));
}

bool MediaPreviewPlayer::load(const std::string& path, int fd) {
  tearDown();
  if (fd < 0) return false;
  fd_ = fd;
  if (!gstreamerReady()) {
    tearDown();
    return false;
  }
  pinnedPath_ = "/proc/self/fd/" + std::to_string(fd_);
  gchar* uri = gst_filename_to_uri(pinnedPath_.c_str(), nullptr);
  if (!uri) {
    tearDown();
    return false;
  }
  discoverer_ = gst_discoverer_new(kProbeTimeout, nullptr);
  if (!discoverer_) {
    g_free(uri);
    tearDown();
    return false;
  }
  // The answer comes on the main loop, the one the window runs.
  discoveredHandler_ = g_signal_connect(discoverer_, "discovered", G_CALLBACK(&MediaPreviewPlayer::onDiscovered), this);
  gst_discoverer_start(discoverer_);
  const bool queued = gst_discoverer_discover_uri_async(discoverer_, uri);
  g_free(uri);
  if (!queued) {
    tearDown();
    return false;
  }
  path_ = path;
  state_ = State::Probing;
  return true;
}

void MediaPreviewPlayer::onDiscovered(GstDiscoverer*, GstDiscovererInfo* info, GError*, void* self) {
  auto* preview = static_cast<MediaPreviewPlayer*>(self);
  preview->probeAnswered_ = true;
  const ProbeAnswer answer = readProbe(info);
  // The discoverer is let go outside its own signal.
  const std::uint64_t generation = preview->generation_;
  std::weak_ptr<bool> alive = preview->alive_;
  preview->area_.CallAfter([preview, alive, generation, answer] {
    if (const auto still = alive.lock(); still && *still) preview->probed(generation, answer.playable, answer.video);
  });
}

void MediaPreviewPlayer::probed(std::uint64_t generation, bool playable, bool video) {
  if (generation != generation_ || state_ != State::Probing) return;
  releaseDiscoverer();
  if (!playable) {
    tearDown();
    if (ended_) ended_(End::Unplayable);
    return;
  }
  hasVideo_ = video;
  control_ = new wxMediaCtrl();
  const wxSize size = area_.GetClientSize();
  if (!control_->Create(&area_, wxID_ANY, wxString(), wxPoint(0, 0), size, wxBORDER_NONE,
                        wxMEDIABACKEND_GSTREAMER)) {
    tearDown();
    if (ended_) ended_(End::Unplayable);
    return;
  }
  control_->Bind(wxEVT_MEDIA_LOADED, &MediaPreviewPlayer::onLoaded, this);
  control_->Bind(wxEVT_MEDIA_FINISHED, &MediaPreviewPlayer::onFinished, this);
  // A click on the picture stops it, as one on the area does, and the row
  // that played is told.
  control_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
    area_.CallAfter([this, generation = generation_, alive = std::weak_ptr<bool>(alive_)] {
      const auto still = alive.lock();
      if (!still || !*still || generation != generation_) return;
      tearDown();
      if (ended_) ended_(End::Clicked);
    });
  });
  if (video) {
    area_.SetLabel(wxString());
    area_.Show();
    area_.Raise();
    area_.Refresh();
  }
  state_ = State::Opening;
  if (!control_->Load(wxString::FromUTF8(pinnedPath_))) {
    tearDown();
    if (ended_) ended_(End::Unplayable);
  }
}

void MediaPreviewPlayer::onLoaded(wxMediaEvent&) {
  if (state_ != State::Opening || !control_) return;
  state_ = State::Ready;
  if (playWanted_) control_->Play();
}

void MediaPreviewPlayer::onFinished(wxMediaEvent&) {
  // The control is destroyed only once its own event is over.
  const std::uint64_t generation = generation_;
  area_.CallAfter([this, generation, alive = std::weak_ptr<bool>(alive_)] {
    const auto still = alive.lock();
    if (!still || !*still || generation != generation_ || state_ != State::Ready) return;
    tearDown();
    if (ended_) ended_(End::Finished);
  });
}

void MediaPreviewPlayer::play() {
  if (state_ == State::Empty) return;
  playWanted_ = true;
  if (state_ == State::Ready) control_->Play();
}

void MediaPreviewPlayer::pause() {
  if (state_ == State::Empty) return;
  playWanted_ = false;
  if (state_ == State::Ready) control_->Pause();
}

void MediaPreviewPlayer::stop() { tearDown(); }

void MediaPreviewPlayer::place(const wxRect& rect) {
  area_.SetSize(rect);
  if (control_) control_->SetSize(area_.GetClientSize());
}

void MediaPreviewPlayer::releaseDiscoverer() {
  if (!discoverer_) return;
  g_signal_handler_disconnect(discoverer_, discoveredHandler_);
  GstDiscoverer* discoverer = std::exchange(discoverer_, nullptr);
  discoveredHandler_ = 0;
  if (std::exchange(probeAnswered_, false)) {
    gst_discoverer_stop(discoverer);
    g_object_unref(discoverer);
    return;
  }
  // Stopping a discoverer in the middle of a probe can hang the window
  // (gst_discoverer_stop sets the probe's pipeline back while holding the
  // discoverer's lock, and the pads that go then ask for that lock again).
  // One still at work is left to finish, which its time-out bounds, and let
  // go once it has.
  g_signal_connect(discoverer, "finished", G_CALLBACK(+[](GstDiscoverer* finished, gpointer) {
                     g_idle_add(
                         [](gpointer done) -> gboolean {
                           gst_discoverer_stop(GST_DISCOVERER(done));
                           g_object_unref(done);
                           return G_SOURCE_REMOVE;
                         },
                         finished);
                   }),
                   nullptr);
}

void MediaPreviewPlayer::tearDown() {
  ++generation_;
  releaseDiscoverer();
  if (control_) {
    control_->Stop();
    control_->Destroy();
    control_ = nullptr;
  }
  if (area_.IsShown()) {
    area_.Hide();
    // What the video covered is painted again.
    if (wxWindow* parent = area_.GetParent()) parent->RefreshRect(area_.GetRect());
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pinnedPath_.clear();
  state_ = State::Empty;
  path_.clear();
  playWanted_ = false;
  hasVideo_ = false;
}
