// A thumbnail is decoded in a child process, under a budget of memory (its
// address space) and of processor time for each picture: whatever a
// picture's kind and whatever its header hides, its decode can take no more
// than the budget and never the program's own memory. The program starts
// itself as the child ("-thumbnail"), so that the decoders are the
// program's own; the child serves picture after picture over a socket, so
// that an ordinary thumbnail costs no start of a process. A child that runs
// out of its budget ends, and the next picture gets a new one. The header
// check (picture_size.h) stays in front of it: a picture it refuses costs
// no child.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/child_process.h"

// What one decode may take: address space beyond what the child holds when
// it starts, and processor time. A picture within the header check's bound
// takes at most about half of that memory and a second.
struct ThumbnailBudget {
  std::uint64_t memoryMb = 256;
  int cpuSeconds = 5;
  // A child without a picture for this long is ended by the program
  // (ThumbnailDecoder::endChild), sooner than it would end itself: what its
  // decoders left behind goes with it, and no ended child waits unreaped
  // for the next picture.
  std::chrono::milliseconds idle{30000};
};
// Whether a decode's memory is bounded: AddressSanitizer reserves address
// space for its own allocator as it goes, so under it only the time is.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kThumbnailMemoryBounded = false;
#elif defined(__has_feature)
inline constexpr bool kThumbnailMemoryBounded = !__has_feature(address_sanitizer);
#else
inline constexpr bool kThumbnailMemoryBounded = true;
#endif
// How long the program waits for one picture at all (a slow medium): the
// child is then ended.
inline constexpr std::chrono::seconds kThumbnailTimeLimit{30};

// A thumbnail's pixels, plain bytes: three a pixel, and one of alpha a
// pixel when it has any.
struct ThumbnailPixels {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb, alpha;
};

struct ThumbnailDecode {
  enum class Outcome {
    Made,        // `pixels` holds the thumbnail
    Refused,     // the header declares no picture within the bound
    Undecoded,   // the decoder could not read it
    OverBudget,  // the decode ran out of its memory or time
    NotRun,      // the child could not start, was stopped, or waited on the file too long
  };
  Outcome outcome = Outcome::NotRun;
  ThumbnailPixels pixels;
  // Whether the same unchanged file would fare the same: its decode is not
  // tried again.
  bool settled() const {
    return outcome == Outcome::Refused || outcome == Outcome::Undecoded || outcome == Outcome::OverBudget;
  }
};

// The program's side: a child that decodes thumbnails, started at the first
// picture and ended with this. For one thread at a time.
class ThumbnailDecoder {
 public:
  // `program`: the child's program (empty: this program).
  explicit ThumbnailDecoder(std::string program = {}, ThumbnailBudget budget = {});
  ~ThumbnailDecoder();
  ThumbnailDecoder(const ThumbnailDecoder&) = delete;
  ThumbnailDecoder& operator=(const ThumbnailDecoder&) = delete;

  // The thumbnail `height` pixels high of the picture at `path`. A stop
  // requested through `stop` ends the child at once.
  ThumbnailDecode decode(const std::string& path, int height, const std::stop_token& stop = {});
  // Kills the child and reaps it; the next picture starts another.
  void endChild();

 private:
  // One request to a running child; `lost` when it had gone before it
  // answered anything (it ended while idle).
  ThumbnailDecode ask(const std::string& path, int height, const std::stop_token& stop, bool* lost);

  std::string program_;
  ThumbnailBudget budget_;
  platform::ConnectedChild child_;
};

// The child's side, for "-thumbnail <memory MB> <seconds>": sets its memory budget, then reads
// requests from its standard input and answers them on its standard output,
// each within its time budget, until the program closes the socket or a
// while passes without a request.
int runThumbnailChild(const std::vector<std::string>& arguments);
