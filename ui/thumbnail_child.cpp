#include "ui/thumbnail_child.h"

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <new>

#include <wx/image.h>
#include <wx/imagbmp.h>
#include <wx/imaggif.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/imagtiff.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include "platform/regular_file.h"
#include "ui/picture_size.h"

namespace {

// The child's answers; the last is also its exit code when a decode ran
// out of its budget.
constexpr std::uint32_t kMade = 0;
constexpr std::uint32_t kRefused = 2;
constexpr std::uint32_t kUndecoded = 3;
constexpr int kOverBudget = 4;

// A request: the thumbnail's height and the length of the path after it.
struct RequestHead {
  std::uint32_t height = 0, pathLength = 0;
};
// An answer: its code, and with kMade the thumbnail's width, height and
// whether alpha follows its pixels.
struct AnswerHead {
  std::uint32_t code = 0, width = 0, height = 0, hasAlpha = 0;
};

// A child ends after this many pictures, or when it has waited this long
// for the next (the program ends an idle child sooner,
// ThumbnailBudget::idle; this is for one that did not): what its decoders
// left behind goes with it.
constexpr int kPicturesPerChild = 200;
constexpr int kChildIdleMs = 60000;

wxBitmapType decoderOf(PictureKind kind) {
  switch (kind) {
    case PictureKind::Png:
      return wxBITMAP_TYPE_PNG;
    case PictureKind::Jpeg:
    case PictureKind::JpegProgressive:
      return wxBITMAP_TYPE_JPEG;
    case PictureKind::Gif:
      return wxBITMAP_TYPE_GIF;
    case PictureKind::Bmp:
      return wxBITMAP_TYPE_BMP;
    case PictureKind::Tiff:
      return wxBITMAP_TYPE_TIFF;
    case PictureKind::Ico:
      return wxBITMAP_TYPE_ICO;
  }
  return wxBITMAP_TYPE_INVALID;
}

wxImageHandler* handlerOf(PictureKind kind) {
  switch (kind) {
    case PictureKind::Png:
      return new wxPNGHandler;
    case PictureKind::Jpeg:
    case PictureKind::JpegProgressive:
      return new wxJPEGHandler;
    case PictureKind::Gif:
      return new wxGIFHandler;
    case PictureKind::Bmp:
      return new wxBMPHandler;
    case PictureKind::Tiff:
      return new wxTIFFHandler;
    case PictureKind::Ico:
      return new wxICOHandler;
  }
  return nullptr;
}

// The child's address space now, in bytes.
std::uint64_t addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The processor time of the next decode: beyond it the child ends.
void setTimeBudget(int seconds) {
  rusage usage{};
  rlimit cpu{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0 || ::getrlimit(RLIMIT_CPU, &cpu) != 0) return;
  const rlim_t used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
  cpu.rlim_cur = std::min<rlim_t>(used + static_cast<rlim_t>(seconds), cpu.rlim_max);
  ::setrlimit(RLIMIT_CPU, &cpu);
}

// From here on the child can take no more than its memory budget: an
// allocation beyond it fails (the child ends when the program's own
// allocation fails), and the processor time beyond a decode's ends it.
void setMemoryBudget(std::uint64_t megabytes) {
  // A child ended by its budget leaves no core file behind.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  ::signal(SIGXCPU, [](int) { ::_exit(kOverBudget); });
  if (kThumbnailMemoryBounded) {
    const rlim_t memory = static_cast<rlim_t>(addressSpaceInUse() + (megabytes << 20));
    const rlimit space{memory, memory};
    ::setrlimit(RLIMIT_AS, &space);
  }
  std::set_new_handler([] { ::_exit(kOverBudget); });
}

bool writeAll(const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::send(1, at, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Decodes the picture at `path` and answers with its thumbnail; false when
// the answer could not be written.
bool answerPicture(const std::string& path, int height, int cpuSeconds) {
  AnswerHead head{kUndecoded};
  struct stat status {};
  const int fd = platform::openRegularFile(path, &status);
  if (fd < 0) return writeAll(&head, sizeof head);
  wxFileInputStream stream(fd);  // closes the file when it goes
  const std::uint64_t fileSize = static_cast<std::uint64_t>(status.st_size);
  const std::optional<PictureSize> size = readPictureSize(
      [&](std::uint64_t offset, void* buffer, std::size_t length) {
        if (offset > fileSize || length > fileSize - offset) return false;
        return ::pread(fd, buffer, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
      });
  if (!size || !isWithinThumbnailBound(*size, height)) {
    head.code = kRefused;
    return writeAll(&head, sizeof head);
  }
  wxImageHandler* handler = wxImage::FindHandler(decoderOf(size->kind));
  if (!handler) {
    handler = handlerOf(size->kind);
    wxImage::AddHandler(handler);
  }
  wxImage image;
  // A JPEG is scaled while it is decoded: no more pixels than needed. The
  // decoder is called itself: wxImage::LoadFile would scale any picture to
  // these bounds afterwards, to a width of 0 for a very narrow one.
  image.SetOption(wxIMAGE_OPTION_MAX_WIDTH, 4 * height);
  image.SetOption(wxIMAGE_OPTION_MAX_HEIGHT, 2 * height);
  setTimeBudget(cpuSeconds);
  const bool loaded = handler->LoadFile(&image, stream, false);
  if (!loaded || !image.IsOk() || image.GetHeight() <= 0 || image.GetWidth() <= 0)
    return writeAll(&head, sizeof head);
  // A GIF's (or an icon's) transparency is a mask colour: as alpha it
  // survives the scaling smoothly and the way to the window, which takes
  // the pixels and their alpha only.
  if (image.HasMask() && !image.HasAlpha()) image.InitAlpha();
  const long natural = static_cast<long>(image.GetWidth()) * height / image.GetHeight();
  const int width = static_cast<int>(std::clamp<long>(natural, std::max(1, height / 2), 2L * height));
  const wxImage thumbnail = image.Scale(width, height, wxIMAGE_QUALITY_HIGH);
  image.Destroy();
  if (!thumbnail.IsOk()) return writeAll(&head, sizeof head);
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  head = {kMade, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
          thumbnail.HasAlpha() ? 1u : 0u};
  bool written = writeAll(&head, sizeof head) && writeAll(thumbnail.GetData(), 3 * pixels);
  if (written && head.hasAlpha) written = writeAll(thumbnail.GetAlpha(), pixels);
  return written;
}

using Clock = std::chrono::steady_clock;

// Reads `size` bytes from `fd` until `deadline`, giving up on a stop; false
// at the end of the stream, a stop or the deadline (`timedOut` then set).
bool readAll(int fd, void* buffer, std::size_t size, const std::stop_token& stop, Clock::time_point deadline,
             bool* timedOut) {
  char* at = static_cast<char*>(buffer);
  while (size > 0) {
    if (stop.stop_requested()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      *timedOut = true;
      return false;
    }
    // A stop is looked at this often.
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) continue;
    const ssize_t n = ::read(fd, at, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

ThumbnailDecoder::ThumbnailDecoder(std::string program, ThumbnailBudget budget)
    : program_(std::move(program)), budget_(budget) {}

ThumbnailDecoder::~ThumbnailDecoder() { endChild(); }

void ThumbnailDecoder::endChild() {
  // Killed, not asked: a child held stopped would never read the end of
  // its socket, and between two pictures it has nothing to lose.
  if (child_.running()) platform::endConnectedChild(child_, true);
}

ThumbnailDecode ThumbnailDecoder::decode(const std::string& path, int height, const std::stop_token& stop) {
  if (height <= 0 || height > 4096 || path.empty() || path.size() > 65536) return {};
  // A child that ended while it waited gets a successor, once.
  for (int tries = 0; tries < 2; ++tries) {
    if (!child_.running()) {
      const std::string program = program_.empty() ? platform::runningExecutablePath() : program_;
      if (program.empty()) return {};
      child_ = platform::startConnectedChild(
          {program, "-thumbnail", std::to_string(budget_.memoryMb), std::to_string(budget_.cpuSeconds)});
      if (!child_.running()) return {};
    }
    bool lost = false;
    ThumbnailDecode decode = ask(path, height, stop, &lost);
    if (!lost) return decode;
  }
  return {};
}

ThumbnailDecode ThumbnailDecoder::ask(const std::string& path, int height, const std::stop_token& stop, bool* lost) {
  using Outcome = ThumbnailDecode::Outcome;
  ThumbnailDecode decode;
  const RequestHead request{static_cast<std::uint32_t>(height), static_cast<std::uint32_t>(path.size())};
  std::string message(reinterpret_cast<const char*>(&request), sizeof request);
  message += path;
  const bool sent = ::send(child_.socket, message.data(), message.size(), MSG_NOSIGNAL) ==
                    static_cast<ssize_t>(message.size());
  if (!sent) {
    // The child had gone before the picture reached it (killed while it
    // waited): the picture owes it nothing.
    platform::endConnectedChild(child_, true);
    *lost = true;
    return decode;
  }
  const auto deadline = Clock::now() + kThumbnailTimeLimit;
  bool timedOut = false;
  AnswerHead head;
  bool answered = readAll(child_.socket, &head, sizeof head, stop, deadline, &timedOut);
  if (answered && head.code == kMade) {
    if (head.width == 0 || head.height == 0 || head.width > 2u * static_cast<std::uint32_t>(height) ||
        head.height != static_cast<std::uint32_t>(height)) {
      answered = false;
    } else {
      const std::size_t count = std::size_t{head.width} * head.height;
      decode.pixels.rgb.resize(3 * count);
      if (head.hasAlpha) decode.pixels.alpha.resize(count);
      answered = readAll(child_.socket, decode.pixels.rgb.data(), 3 * count, stop, deadline, &timedOut) &&
                 (!head.hasAlpha ||
                  readAll(child_.socket, decode.pixels.alpha.data(), count, stop, deadline, &timedOut));
      decode.pixels.width = static_cast<int>(head.width);
      decode.pixels.height = static_cast<int>(head.height);
    }
  }
  if (answered) {
    decode.outcome = head.code == kMade      ? Outcome::Made
                     : head.code == kRefused ? Outcome::Refused
                                             : Outcome::Undecoded;
    return decode;
  }
  decode.pixels = {};
  if (stop.stop_requested() || timedOut) {
    // Stopped, or held up by its file: nothing is known of the picture.
    endChild();
    return decode;
  }
  // The child has gone: out of its budget, broken down by the picture, or
  // ended while it waited for it.
  const platform::ChildRunResult ended = platform::endConnectedChild(child_, true);
  if ((ended.outcome == platform::ChildRunResult::Outcome::Exited && ended.exitCode == kOverBudget) ||
      ended.outcome == platform::ChildRunResult::Outcome::Signalled)
    decode.outcome = Outcome::OverBudget;
  else if (ended.outcome == platform::ChildRunResult::Outcome::Exited && ended.exitCode == 0) *lost = true;
  return decode;
}

int runThumbnailChild(const std::vector<std::string>& arguments) {
  std::uint64_t memoryMb = 0;
  int cpuSeconds = 0;
  if (arguments.size() != 2) return 1;
  const auto read = [](const std::string& text, auto& value) {
    return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc{} && value > 0;
  };
  if (!read(arguments[0], memoryMb) || !read(arguments[1], cpuSeconds) || memoryMb > (1u << 20)) return 1;
  setMemoryBudget(memoryMb);
  wxLogNull quiet;  // an unreadable picture is no error worth a message
  for (int served = 0; served < kPicturesPerChild; ++served) {
    RequestHead request;
    bool idle = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kChildIdleMs);
    if (!readAll(0, &request, sizeof request, {}, deadline, &idle)) return 0;
    if (request.height == 0 || request.height > 4096 || request.pathLength == 0 || request.pathLength > 65536)
      return 1;
    std::string path(request.pathLength, '\0');
    if (!readAll(0, path.data(), path.size(), {}, deadline + std::chrono::milliseconds(kChildIdleMs), &idle))
      return 1;
    if (!answerPicture(path, static_cast<int>(request.height), cpuSeconds)) return 1;
    ::malloc_trim(0);
  }
  return 0;
}
