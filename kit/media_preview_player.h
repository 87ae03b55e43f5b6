// The player of the media previews (the main window's results, the sound
// file dialog): one sound or video file at a time, played in a wxMediaCtrl
// (GStreamer) that fills the preview area.
//
// Loading never waits: the file is first probed by GStreamer's discoverer on
// the main loop (is it playable at all, does it hold a moving picture), then
// handed to a new media control, which answers when it is ready. A play
// asked for meanwhile runs once the control is ready. The area shows only
// for a video. Stopping is synchronous: the control stops and is destroyed
// at once, so loading another file never leaves the old player behind.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class wxMediaCtrl;
class wxRect;
class wxMediaEvent;
class wxWindow;
struct _GstDiscoverer;
struct _GstDiscovererInfo;
struct _GError;

class MediaPreviewPlayer {
 public:
  // Why a file that was loaded has gone without `stop`.
  enum class End { Finished, Unplayable, Clicked };
  // `area`: the preview area the video fills (shown only while a video is
  // loaded). `ended` is told when the player went without `stop`: the track
  // played to its end, the file turned out unplayable, or a click on the
  // picture stopped it.
  MediaPreviewPlayer(wxWindow& area, std::function<void(End)> ended);
  ~MediaPreviewPlayer();
  MediaPreviewPlayer(const MediaPreviewPlayer&) = delete;
  MediaPreviewPlayer& operator=(const MediaPreviewPlayer&) = delete;

  // Tears down what is loaded, then starts loading `path`. False when the
  // file cannot even be probed (missing, not a regular file); nothing is
  // loaded then. Opens the file on the caller's thread: for a file on a
  // medium that may stop answering, `openFile` on a worker and the load
  // below.
  bool load(const std::string& path);
  // The same with the file already opened by `openFile` (taken over: closed
  // when loading fails).
  bool load(const std::string& path, int fd);
  // Opens `path` for `load`: a regular file, held open from here on; -1
  // when it is none. A file on a medium that may not answer is opened on a
  // worker, so that the window never waits on it, and what is played is a
  // copy of it on the local disk. Once `stop` (when given) is set, the copy
  // ends between two blocks, or as soon as a read held by the medium
  // returns, and nothing is opened (-1).
  static int openFile(const std::string& path, const std::atomic<bool>* stop = nullptr);
  // Plays now when ready, else as soon as the control is.
  void play();
  void pause();
  // Stops and tears down at once; the area hides. Nothing is told.
  void stop();

  // A file is being loaded or is loaded.
  bool hasFile() const { return state_ != State::Empty; }
  // The control is ready: play runs at once.
  bool isReady() const { return state_ == State::Ready; }
  bool isPlaying() const { return playWanted_; }
  bool hasVideo() const { return hasVideo_; }
  const std::string& path() const { return path_; }
  // The media control while one exists (tests count and read it).
  wxMediaCtrl* control() const { return control_; }

  // Moves the area (and the video in it) to `rect`, in its parent's
  // coordinates.
  void place(const wxRect& rect);

 private:
  enum class State { Empty, Probing, Opening, Ready };
  static void onDiscovered(_GstDiscoverer* discoverer, _GstDiscovererInfo* info, _GError* error, void* self);
  void probed(std::uint64_t generation, bool playable, bool video);
  void onLoaded(wxMediaEvent& event);
  void onFinished(wxMediaEvent& event);
  void releaseDiscoverer();
  void tearDown();
  // Opens a regular file, as openFile does, but never copies it.
  static int openDirectly(const std::string& path);
  // A nameless copy of the open file in the temporary folder, open; -1
  // when it cannot be made or would take more than half the room there, and
  // `*stopped` set when `stop` ended it.
  static int localCopy(int fd, const std::atomic<bool>* stop, bool* stopped);

  wxWindow& area_;
  std::function<void(End)> ended_;
  State state_ = State::Empty;
  std::string path_;
  // The file as it was when loading began, open, and the name that reaches
  // it through that descriptor.
  int fd_ = -1;
  std::string pinnedPath_;
  bool playWanted_ = false;
  bool hasVideo_ = false;
  // Every load and teardown counts up: a late answer for an older file is
  // dropped.
  std::uint64_t generation_ = 0;
  _GstDiscoverer* discoverer_ = nullptr;
  unsigned long discoveredHandler_ = 0;
  // The discoverer has answered and is done with the file.
  bool probeAnswered_ = false;
  wxMediaCtrl* control_ = nullptr;  // a child of the area
  // Calls queued on the area check that the player still exists.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
