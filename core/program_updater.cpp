/*
 * Implements ProgramUpdater's reading of an update page over HTTP(S). open builds a Transfer,
 * which drives libcurl's multi interface from the calling thread, buffers what arrives and pauses
 * the transfer while too much waits unread; readLine takes lines from that buffer. readVersion,
 * checkPage and checkForUpdate find and compare the version, and download then reads on through
 * the same open page to the signature, size and data lines, decoding them into an OutputFile that
 * deletes itself unless kept. The calls share file_, pageOpen_, result_ and errorText_, so
 * download must follow a version read on the page that is still open.
 */
#include "core/program_updater.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include "core/base88_group.h"
#include "core/message_pump.h"
#include "core/progress_window.h"
#include "core/status_line.h"
#include "core/web_addresses.h"
#include "platform/files.h"
#include "platform/message_bus.h"
#include "wlib/base64.h"
#include "wlib/parfile.h"

namespace {

// setError cuts every error text with cutAtCharacter at this length.
constexpr size_t kErrorTextLength = 1023;
// Received text waiting to be read; beyond this the transfer is paused.
constexpr size_t kBufferedBytes = 1u << 20;
// Covers only making the connection; pump enforces the stall and whole-transfer limits.
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kMaxRedirects = 5;
// start refuses an answer with this status, so an authentication page is never read as an update
// page.
constexpr long kHttpAccessDenied = 401;
constexpr char kSignaturePrefix[] = "sig:";
// A decoded signature of any other length is ignored, leaving getSignature empty.
constexpr size_t kSignatureBytes = 64;

// curl_global_init must run once before any handle is made; call_once gives that to whichever
// ProgramUpdater is built first.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool startsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
  // of throwing.
  return text.substr(0, prefix.size()) == prefix;
}

// Only the text is lowered, so the prefix must already be lowercase, as both callers pass it.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool isHttpAddress(std::string_view address) {
  return startsWithIgnoringCase(address, "http://") || startsWithIgnoringCase(address, "https://");
}

// A whole number of seconds or minutes for a text.
std::string durationText(std::chrono::milliseconds duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
  // Example: 120 s gives "2 min", 150 s gives "150 s", 500 ms gives "500 ms".
  if (seconds >= 120 && seconds % 60 == 0) return std::to_string(seconds / 60) + " min";
  if (seconds >= 1) return std::to_string(seconds) + " s";
  return std::to_string(duration.count()) + " ms";
}

// The longest page that can carry an installer of `installerBytes`: its data
// lines (60 bytes in 75 characters and a line end each) and room for the
// lines before them.
uint64_t longestPage(uint64_t installerBytes) { return (installerBytes / 60 + 1) * 77 + (1u << 20); }

// The file the installer is decoded into, closed on every path, and
// removed unless the whole installer was written into it.
class OutputFile {
 public:
  // close() sets fd_ to -1, so a file closed there is not closed twice; without keep() the file is
  // unlinked, so every early return in download removes a partial installer.
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_ && !path_.empty()) ::unlink(path_.c_str());
  }
  bool create(const std::string& path, std::string* error) {
    // O_NOFOLLOW refuses a symbolic link at the path, and O_TRUNC empties an installer left from
    // before.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) *error = path + ": open: " + platform::errnoText(errno);
    else path_ = path;
    return fd_ >= 0;
  }
  // The file is whole: it stays.
  void keep() { kept_ = true; }
  // write may take fewer bytes than asked, so it loops on the rest; an interrupted call is
  // retried.
  bool write(const std::string& bytes, std::string* error) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        *error = "write: " + platform::errnoText(errno);
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return true;
  }
  bool close(std::string* error) {
    // fsync runs first so a write error that appears only on flushing is reported; its errno is
    // saved because close may overwrite it.
    const bool flushed = ::fsync(fd_) == 0;
    const int flushError = errno;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!flushed || !closed) *error = "close: " + platform::errnoText(flushed ? errno : flushError);
    return flushed && closed;
  }

 private:
  int fd_ = -1;
  std::string path_;
  bool kept_ = false;
};

}  // namespace

// One GET request whose answer is read as it arrives: libcurl's multi
// interface is driven from the reading thread, and the transfer is paused
// while more than kBufferedBytes wait to be read.
class ProgramUpdater::Transfer {
 public:
  // Either handle may be null; start checks before using them.
  explicit Transfer(const UpdateTransferLimits& limits)
      : multi_(curl_multi_init()), easy_(curl_easy_init()), limits_(limits) {}
  // The easy handle is removed from the multi handle before either is cleaned up; the header list
  // is freed only after the easy handle no longer uses it.
  ~Transfer() {
    if (multi_ && easy_ && added_) curl_multi_remove_handle(multi_, easy_);
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    curl_slist_free_all(headers_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Sends the request and waits for the first bytes of the answer (or its
  // end). False with `error` when it failed.
  bool start(const std::string& address, std::string* error) {
    if (!multi_ || !easy_) {
      *error = "no HTTP session could be made";
      return false;
    }
    // libcurl keeps a pointer to this list rather than a copy, so it stays a member until the
    // destructor.
    headers_ = curl_slist_append(headers_, "Accept: text/*");
    curl_easy_setopt(easy_, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // A secure request is never redirected to plain HTTP.
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR,
                     startsWithIgnoringCase(address, "https://") ? "https" : "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Brisvane");
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // Keeps libcurl from using signals for its timeouts.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // libcurl writes its error text here; the buffer lives as long as the easy handle.
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::receive);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
      *error = "the request could not be started";
      return false;
    }
    added_ = true;
    // Both the stall and the whole-transfer limit are measured from here.
    started_ = lastByte_ = Clock::now();
    while (available() == 0 && !done_) pump();
    // A transfer that broke off after some of the page came is read up to
    // where it broke: its lines tell how far it got.
    if (done_ && result_ != CURLE_OK && available() == 0) {
      *error = failureText();
      return false;
    }
    // The status is known once the first bytes have come, so it is checked after the wait above.
    if (status() == kHttpAccessDenied) {
      *error = "the server denied access (HTTP 401)";
      return false;
    }
    return true;
  }

  // The answer's HTTP status (0 before any).
  long status() const {
    long code = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }

  // The next line, at most `limit` characters; false at the end of the
  // answer or when the transfer failed (then with `error`).
  bool nextLine(std::string* line, size_t limit, std::string* error) {
    for (;;) {
      const std::string_view waiting(buffer_.data() + readPos_, available());
      const size_t lineEnd = waiting.find('\n');
      if (lineEnd != std::string_view::npos || waiting.size() >= limit) {
        // Example with limit 1023: a line end at 10 takes 10 characters and skips the '\n'; a
        // 1500-character line takes 1023, and the rest comes next. A '\r' is dropped only when the
        // line really ended, not when it was cut at the limit.
        const size_t take = lineEnd == std::string_view::npos ? limit : std::min(lineEnd, limit);
        line->assign(waiting.substr(0, take));
        readPos_ += take;
        if (take == lineEnd) ++readPos_;
        if (!line->empty() && line->back() == '\r' && take == lineEnd) line->pop_back();
        return true;
      }
      // Reached only when no whole line is waiting, so every complete line of a broken transfer is
      // returned before its error.
      if (done_) {
        if (result_ != CURLE_OK) {
          *error = failureText();
          return false;
        }
        if (waiting.empty()) return false;
        // The answer's last line has no line end.
        line->assign(waiting);
        readPos_ = buffer_.size();
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return true;
      }
      pump();
    }
  }

 private:
  using Clock = std::chrono::steady_clock;

  // On pause libcurl keeps these bytes and delivers them again after the pause ends, so they are
  // not counted yet.
  static size_t receive(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    if (transfer->available() >= kBufferedBytes) {
      transfer->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    transfer->received_ += size * count;
    // Example: a 200 MiB limit allows (3495253 + 1) × 77 + 1048576 = 270183134 bytes; received_
    // counts bytes already read too, so this bounds the whole page.
    if (transfer->received_ > longestPage(transfer->limits_.largestInstaller)) {
      // Refused: libcurl ends the transfer with a write error.
      transfer->failure_ = "the update page is longer than any installer's";
      // Returning less than was offered makes libcurl fail the transfer; failure_ is set first so
      // failureText reports this reason.
      return 0;
    }
    transfer->buffer_.append(data, size * count);
    transfer->lastByte_ = Clock::now();
    return size * count;
  }

  size_t available() const { return buffer_.size() - readPos_; }

  // Moves the transfer on by what the network has ready (waiting up to a
  // second for it); sets done_ at its end.
  void pump() {
    // Read bytes are dropped only here, before more arrive, so nextLine rebuilds its view after
    // each pump.
    if (readPos_ > 0) {
      buffer_.erase(0, readPos_);
      readPos_ = 0;
    }
    const Clock::time_point now = Clock::now();
    if (paused_) {
      // Held by this reader, not by the server: the stall starts anew.
      paused_ = false;
      lastByte_ = now;
      // Resuming can deliver the held bytes at once and pause again, which the poll below allows
      // for.
      curl_easy_pause(easy_, CURLPAUSE_CONT);
    }
    if (now - lastByte_ > limits_.stall) {
      finish(CURLE_OPERATION_TIMEDOUT, ("the server sent nothing for " + durationText(limits_.stall)).c_str());
      return;
    }
    if (now - started_ > limits_.whole) {
      finish(CURLE_OPERATION_TIMEDOUT, ("the transfer took longer than " + durationText(limits_.whole)).c_str());
      return;
    }
    int running = 0;
    const CURLMcode code = curl_multi_perform(multi_, &running);
    if (code != CURLM_OK) {
      finish(CURLE_FAILED_INIT, curl_multi_strerror(code));
      return;
    }
    if (running == 0) {
      int left = 0;
      CURLcode outcome = CURLE_OK;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left))
        if (message->msg == CURLMSG_DONE) outcome = message->data.result;
      finish(outcome, nullptr);
      return;
    }
    // Skipped when paused again, so the reader drains the buffer before waiting; otherwise the
    // wait lasts at most kPollMs, so the limits are checked often.
    if (!paused_) curl_multi_poll(multi_, nullptr, 0, kPollMs, nullptr);
  }

  void finish(CURLcode outcome, const char* text) {
    done_ = true;
    result_ = outcome;
    // The first text is kept: a reason set in receive is not overwritten by the later timeout or
    // write error.
    if (text && failure_.empty()) failure_ = text;
  }

  // Prefers this class's own reason, then libcurl's detailed error buffer, then the generic text
  // for the result code.
  std::string failureText() const {
    if (!failure_.empty()) return failure_;
    if (errorBuffer_[0]) return errorBuffer_;
    return curl_easy_strerror(result_);
  }

  // How long one wait for the network lasts at most.
  static constexpr int kPollMs = 200;

  CURLM* multi_;
  CURL* easy_;
  const UpdateTransferLimits limits_;
  Clock::time_point started_;
  Clock::time_point lastByte_;
  // All bytes received so far, read or not, checked against longestPage.
  uint64_t received_ = 0;
  curl_slist* headers_ = nullptr;
  bool added_ = false;
  bool paused_ = false;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  std::string failure_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  std::string buffer_;
  // Offset of the first unread byte in buffer_.
  size_t readPos_ = 0;
};

ProgramUpdater::ProgramUpdater(const std::optional<std::string>& address, uint32_t progressMessage,
                               const UpdateTransferLimits& limits)
    : limits_(limits), progressMessage_(progressMessage) {
  initCurlOnce();
  // A failed open shows only through the error text and wasChecked/isNewer staying false.
  if (address) open(*address);
}

ProgramUpdater::~ProgramUpdater() { close(); }

void ProgramUpdater::close() {
  // result_ is left as is; open resets it.
  requestOk_ = pageOpen_ = false;
  url_.clear();
  errorText_.clear();
  file_.reset();
}

void ProgramUpdater::setError(const std::string& text) { errorText_ = cutAtCharacter(text, kErrorTextLength); }

void ProgramUpdater::postProgress(uint64_t state, int64_t value) const {
  // A progress message of 0 posts nothing.
  if (progressMessage_ != 0) platform::postMessage(platform::HWND_BROADCAST, progressMessage_, state, value);
}

bool ProgramUpdater::open(const std::string& address) {
  close();
  // wasChecked stays false until checkPage reads this page; url_ is kept even for an invalid
  // address so it can be reported.
  result_ = 0;
  url_ = address;
  if (!isHttpAddress(address)) {
    setError("The URL is invalid: " + address);
    return false;
  }
  auto transfer = std::make_unique<Transfer>(limits_);
  std::string error;
  if (!transfer->start(address, &error)) {
    setError(error);
    return false;
  }
  file_ = std::move(transfer);
  requestOk_ = pageOpen_ = true;
  return true;
}

bool ProgramUpdater::readLine(std::string* line, size_t size) {
  line->clear();
  // Fewer than 2 leaves no room for a character once one is reserved, as in a C buffer of `size`
  // characters.
  if (!requestOk_ || !file_ || size < 2) return false;
  std::string error;
  if (file_->nextLine(line, size - 1, &error)) return true;
  if (!error.empty()) setError(error);
  return false;
}

int32_t ProgramUpdater::readVersion() {
  if (!pageOpen_ || !file_) return -1;
  // Stays as the fault unless an error status or a broken-off read names another one.
  pageFault_ = kPageWithoutVersion;
  const long status = file_->status();
  if (status >= 400) {
    // Example: 404 gives kPageNotFound, 503 gives kPageServerError.
    pageFault_ = status >= 500 ? kPageServerError : kPageNotFound;
    return -1;
  }
  // Lines that run out with an error broke off; without one, the page
  // ended holding no version.
  const auto lineOrFault = [&](std::string* line) {
    // Cleared so a failed read with an error text can be told from a page that simply ended.
    errorText_.clear();
    if (readLine(line)) return true;
    if (!errorText_.empty()) pageFault_ = kPageBrokeOff;
    return false;
  };
  std::string line;
  do {
    if (!lineOrFault(&line)) return -1;
  } while (!startsWith(line, "<!--"));
  if (!lineOrFault(&line)) return -1;
  const int32_t version = parseDecimal(line);
  // A lower number leaves newVersion_ and versionRead_ as they were.
  if (version < kLowestVersion) return -1;
  newVersion_ = version;
  versionRead_ = true;
  return version;
}

int ProgramUpdater::checkPage(const std::optional<std::string>& address, int32_t currentVersion) {
  // Without an address, the page already open is read again from where it stands.
  if (address) open(*address);
  if (!pageOpen_) {
    result_ = 0;
    return result_;
  }
  const int32_t version = readVersion();
  postProgress(kUpdatePageRead, version);
  // A read version of -1 gives 2 for any current version of -1 or more.
  result_ = currentVersion < version ? 1 : 2;
  return result_;
}

int ProgramUpdater::checkForUpdate(int32_t currentVersion) {
  // Both are reset so pageFault describes only this check's pages.
  versionRead_ = false;
  pageFault_ = kPageWithoutVersion;
  if (checkPage(getUpdatePageUrl(currentVersion, false), currentVersion) == 0) return 0;
  if (!isNewer()) {
    // A later page that cannot be opened sets result_ to 0, so the next page is tried and the
    // check ends with 2, not 0.
    checkPage(getUpdatePageUrl(getMajorVersion(), false), currentVersion);
    if (!isNewer()) checkPage(getUpdatePageUrl(getMajorVersion(), true), currentVersion);
  }
  return isNewer() ? 1 : 2;
}

bool ProgramUpdater::download(const std::string& title, const std::string& outputPath) {
  // Reset first so a failed download leaves no signature or size from an earlier page.
  signature_.clear();
  downloadSize_ = 0;
  if (!pageOpen_) return false;

  // The size line; the signature line comes before it.
  std::string line;
  std::optional<uint32_t> size;
  for (;;) {
    if (!readLine(&line)) return false;
    // Several signature lines may come; the last one that decodes to 64 bytes wins, and the others
    // are ignored.
    if (startsWith(line, kSignaturePrefix)) {
      std::string signature;
      if (Base64Codec().Decode(std::string_view(line).substr(std::strlen(kSignaturePrefix)), &signature) &&
          signature.size() == kSignatureBytes)
        signature_ = signature;
      continue;
    }
    if (startsWith(line, "++")) {
      size = decodeBase88Group(std::string_view(line).substr(2));
      break;
    }
  }
  // decodeBase88Group gives nothing for a bad group, which counts as a missing size.
  if (!size || *size == 0) {
    setError("the update page holds no valid installer size");
    return false;
  }
  if (*size > limits_.largestInstaller) {
    setError("the update page announces " + std::to_string(*size) + " bytes, more than any installer has");
    return false;
  }
  const uint64_t total = *size;
  downloadSize_ = total;

  std::unique_ptr<ProgressWindow> window;
  if (!quiet_) {
    window = createProgressWindow();
    // The last argument is a step of 1% of the size.
    if (window) window->setRange(title, 0, static_cast<int64_t>(total), static_cast<int64_t>(total / 100));
  }
  postProgress(kUpdateDownloadBegun, static_cast<int64_t>(total));

  // Created only after the size has passed its checks, so a refused page writes nothing.
  OutputFile output;
  std::string error;
  if (!output.create(outputPath, &error)) {
    setError(error);
    return false;
  }
  uint64_t remaining = total;
  int64_t lastPercent = -1;
  std::string bytes;
  while (remaining > 0) {
    if (!readLine(&line)) break;
    // The groups this line must hold: 15, or those that remain on the last.
    const uint64_t groupsLeft = (remaining + 3) / 4;
    const size_t groups = groupsLeft < kGroupsPerDataLine ? static_cast<size_t>(groupsLeft) : kGroupsPerDataLine;
    // Characters after the needed groups are ignored.
    if (line.size() < groups * kBase88GroupLength) {
      setError("a data line of the update page is too short");
      break;
    }
    bytes.clear();
    bool valid = true;
    for (size_t g = 0; g < groups; ++g) {
      const std::optional<uint32_t> word = decodeBase88Group(std::string_view(line).substr(g * kBase88GroupLength));
      if (!word) {
        valid = false;
        break;
      }
      const uint64_t take = remaining < 4 ? remaining : 4;
      // Bytes come out lowest first; a last group carrying fewer than 4 keeps them in its lowest
      // bytes.
      for (uint64_t b = 0; b < take; ++b) bytes += static_cast<char>((*word >> (8 * b)) & 0xFF);
      remaining -= take;
    }
    if (!valid) {
      setError("the update page holds a character outside its code");
      break;
    }
    if (!output.write(bytes, &error)) {
      setError(outputPath + ": " + error);
      break;
    }
    // Only the last line holds fewer than 15 groups, and nothing remains after it.
    if (groups < kGroupsPerDataLine) break;  // the last line
    // Quiet runs skip the message pump and window but still post percentages.
    if (!quiet_) {
      pumpMessages(false);
      if (isProgressCancelled(window.get())) {
        setError("the download was cancelled");
        break;
      }
      if (window) window->setPos(static_cast<int64_t>(total - remaining));
    }
    // total is at least 1 after the size check, so this never divides by zero.
    const int64_t percent = static_cast<int64_t>((total - remaining) * 100 / total);
    if (percent != lastPercent) {
      postProgress(kUpdateDownloadPercent, percent);
      lastPercent = percent;
    }
  }
  // Close runs on every path; its error is reported only when all bytes were decoded, so an
  // earlier error text is not replaced.
  if (!output.close(&error) && remaining == 0) {
    setError(outputPath + ": " + error);
    return false;
  }
  // Returning without keep() lets OutputFile's destructor delete the partial file.
  if (remaining != 0) return false;
  output.keep();
  return true;
}
