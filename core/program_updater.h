// ProgramUpdater: the HTTP(S) client of one program-update run. It reads an
// update page of the update server, takes the newest version number from it
// and, when asked, decodes the installer that the same page carries.
//
// Update page, read line by line: any lines; a line beginning with "<!--";
// the version line (a decimal number, at least 1,000,000); any lines, among
// them the signature line "sig:" + Base64 of the publisher's Ed25519
// signature of the installer's version, size and bytes (installerSignedText); the size line "++" + one base-88 group (the installer's size in
// bytes) + any text; the data lines, 15 groups (60 bytes) each but the last,
// which holds the groups that remain; a last group carries the 1 to 3 bytes
// left over in its lowest bytes.
//
// The page is read as it arrives (never held whole), over http or https
// only, with the system's proxy settings.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

inline constexpr size_t kUpdatePageLineSize = 1024;  // a line holds at most 1023 characters
inline constexpr size_t kGroupsPerDataLine = 15;
inline constexpr int32_t kLowestVersion = 1000000;

// What one request of an update run may take. A transfer that brings no
// byte for `stall`, or lasts beyond `whole`, is given up; no installer is
// larger than `largestInstaller` bytes, so a page that announces more is
// refused before anything is written, and a page longer than such an
// installer's is cut off.
struct UpdateTransferLimits {
  std::chrono::milliseconds stall{std::chrono::minutes(1)};
  std::chrono::milliseconds whole{std::chrono::minutes(30)};
  uint64_t largestInstaller = 200u << 20;
};

// The progress states posted with the progress message (wParam; lParam is
// the value named).
enum UpdateProgressState : uint64_t {
  kUpdateFailed = 0,          // no page could be read
  kUpdateFound = 1,           // a newer version exists; the download starts
  kUpdateNotNewer = 2,        // no newer version
  kUpdateDownloadBegun = 3,   // lParam: the size in bytes
  kUpdateDownloadPercent = 4, // lParam: percent done, posted when it changes
  kUpdatePageRead = 5,        // lParam: the version read, or -1
  kUpdateDownloadEnded = 6,   // with or without success
  kUpdateNotInstalled = 7,    // a newer version that is not installed; lParam: UpdateNotInstalledReason
};

// Why a newer version was not installed (the value of kUpdateNotInstalled).
enum UpdateNotInstalledReason : int64_t {
  kInstallerNotDownloaded = 1,  // the server was reached, but the installer could not be had
  kInstallerNotThePublishers = 2,  // the signature is missing or not the publisher's for that version
  kNoPublisherKey = 3,          // this build holds no publisher key: it cannot update itself
  kInstallFolderNotWritable = 4,  // the user may not write to the folder the installer goes to
};

// Why no version was read from the pages of a check (the value of
// kUpdateNotNewer): told to the user as what happened.
enum UpdatePageFault : int64_t {
  kPageVersionRead = 0,     // a page's version was read: it is not newer
  kPageNotFound = 1,        // the server answered "not found" (HTTP 4xx)
  kPageServerError = 2,     // the server answered with an error (HTTP 5xx)
  kPageWithoutVersion = 3,  // a page that holds no version: another page (a network's sign-in page)
  kPageBrokeOff = 4,        // the page broke off before its version line
};

class ProgramUpdater {
 public:
  // Without an address nothing is requested yet. A progress message of 0
  // posts nothing.
  ProgramUpdater(const std::optional<std::string>& address, uint32_t progressMessage,
                 const UpdateTransferLimits& limits = {});
  ~ProgramUpdater();
  ProgramUpdater(const ProgramUpdater&) = delete;
  ProgramUpdater& operator=(const ProgramUpdater&) = delete;

  // Ends the request and forgets the address and the error text.
  void close();
  // Requests the page (closing what is open). False, with the error text,
  // when the address is not an http or https address, the server can't be
  // reached, or it asks for authentication (status 401). Any other answer
  // counts as a page: an error page yields no version.
  bool open(const std::string& address);
  // The next line of the open page without its line end, at most size - 1
  // characters (the rest of a longer line comes as the next line). False
  // when no page is open, at its end, or on a failure (error text set).
  bool readLine(std::string* line, size_t size = kUpdatePageLineSize);
  // Reads up to and including the first line beginning with "<!--", then
  // one more: its number when at least 1,000,000 (kept as the new version),
  // else -1; -1 also when no page is open, the lines run out, or the server
  // answered with an error status (400 or more: its page is no update page).
  int32_t readVersion();
  // With an address, opens it; then, when a page is open, reads its version,
  // posts state 5 with it and gives 1 when `currentVersion` is lower, else
  // 2; 0 when no page is open. The result is kept.
  int checkPage(const std::optional<std::string>& address, int32_t currentVersion);
  // The page of this version with the language code; unless that names a
  // newer version, the major version's page with the language code, then
  // without. 0 when the first page can't be read; else 1 when the last page
  // read names a newer version, 2 otherwise. The page stays open.
  int checkForUpdate(int32_t currentVersion);
  // Decodes the installer of the open page into `outputPath` (created or
  // emptied, mode 0600). True exactly when the whole installer was written.
  // A size line that is missing, holds 0 or a bad group or a size beyond
  // the limits, a data line shorter than its groups, a character outside
  // the code, a page that ends early or stalls or runs past its time, a
  // write error or a cancel in the progress window end it with false, and
  // the partial file is removed. Unless quiet, a progress window shows
  // `title` and the bytes done.
  bool download(const std::string& title, const std::string& outputPath);

  void setQuiet(bool quiet) { quiet_ = quiet; }
  bool wasChecked() const { return result_ != 0; }
  bool isNewer() const { return result_ == 1; }
  // Since the last checkForUpdate began: kPageVersionRead when some page's
  // version was read, else why the last page read held none.
  UpdatePageFault pageFault() const { return versionRead_ ? kPageVersionRead : pageFault_; }
  int32_t getNewVersion() const { return newVersion_; }
  // The installer's signature from the last download's page (64 bytes), or
  // empty when the page carried none.
  const std::string& getSignature() const { return signature_; }
  const std::string& getErrorText() const { return errorText_; }
  const std::string& getUrl() const { return url_; }
  // The size from the last download's size line.
  uint64_t getDownloadSize() const { return downloadSize_; }

 private:
  class Transfer;

  void postProgress(uint64_t state, int64_t value) const;
  void setError(const std::string& text);

  bool requestOk_ = false;
  bool pageOpen_ = false;
  std::unique_ptr<Transfer> file_;
  int result_ = 0;
  std::string url_;
  std::string errorText_;
  bool quiet_ = false;
  UpdateTransferLimits limits_;
  int32_t newVersion_ = 0;
  bool versionRead_ = false;
  UpdatePageFault pageFault_ = kPageWithoutVersion;
  uint32_t progressMessage_ = 0;
  std::string signature_;
  uint64_t downloadSize_ = 0;
};
