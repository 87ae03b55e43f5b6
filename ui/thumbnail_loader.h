// Decodes the pictures of result rows into thumbnails on a worker thread of
// its own, so a large picture on a slow medium never holds up the window.
// The image comes back to the main thread, which makes the bitmap: the
// loader hands each finished thumbnail to the poster it was given, which
// runs the delivery there. Requests of a loader that has gone are dropped.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_set>

#include <wx/image.h>

#include "ui/thumbnail_child.h"

// Whether a file's extension is one of a picture the rows show as a
// thumbnail (JPG, GIF, TIF, BMP, ICO, JPEG, PNG, TIFF; any case).
bool isThumbnailPicture(const std::string& path);

// The thumbnail of a picture `height` pixels high: as wide as the picture's
// proportions give, but at least half and at most twice the height. An
// invalid image when the file is no picture that can be read, declares
// more pixels than a thumbnail decodes (isWithinThumbnailBound: the size
// is read from the header before anything is decoded), or takes more than
// a decode's budget (thumbnail_child.h: the decode runs in a child).
wxImage makeThumbnail(const std::string& path, int height);

class ThumbnailLoader {
 public:
  // The delivery of one request: its key and the thumbnail (invalid when
  // the picture could not be read). Runs on the main thread.
  using Delivery = std::function<void(std::uint64_t key, const wxImage& image)>;
  // Runs a call on the main thread later.
  using Poster = std::function<void(std::function<void()> call)>;

  // Each picture is decoded within `budget` (thumbnail_child.h).
  ThumbnailLoader(Poster poster, Delivery delivery, ThumbnailBudget budget = {});
  ~ThumbnailLoader();
  ThumbnailLoader(const ThumbnailLoader&) = delete;
  ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

  void request(std::uint64_t key, const std::string& path, int height);
  // Drops the requests not yet begun.
  void clear();

 private:
  struct Request {
    std::uint64_t key;
    std::string path;
    int height;
  };
  // What the worker shares with the loader. The loader's end waits for the
  // worker: a decode under way is abandoned (its reads fail), so it ends
  // soon. Only a worker held in a read of the file (a medium that hangs)
  // is left behind after a while; it then never returns into the toolkit,
  // and the process's end ends it. It keeps this alive meanwhile.
  struct Shared {
    Poster poster;
    Delivery delivery;
    ThumbnailBudget budget;
    std::shared_ptr<bool> alive;  // set and read on the main thread only
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable settled;  // the worker ended or entered a file call
    std::deque<Request> requests;
    bool ending = false;
    bool finished = false;     // the worker has returned
    bool inFileCall = false;   // the worker waits on the file system, not in the toolkit
    bool abandoned = false;    // the loader has gone without it
    std::stop_source stop;     // ends the decoding child when the loader goes
    // The pictures refused, undecodable or over the budget (by path, size
    // and change time), not looked at again while they stay the same; the
    // worker's alone.
    std::unordered_set<std::string> refused;
  };
  static void run(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};
