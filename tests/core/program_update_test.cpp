/*
 * Runs the program-update check end to end against a loopback HTTP server. A page named after the
 * language and version holds, inside an HTML comment, a version number, a base64 signature line, a
 * size line and the installer bytes as base-88 groups of five characters. The helpers build such
 * pages the way the publisher would, with SigningKey signing the version, size and SHA-256 digest
 * of the installer. Each ProgramUpdate test starts the installed program and points
 * UpdateServerUrl and UpdatePublicKey at the server and key. It then checks the outcome of
 * runProgramUpdate, the files left in the program folder and the UWM_UPDATE_CHECK_PROGRESS states
 * posted.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "core/app_paths.h"
#include "core/base88_group.h"
#include "core/brisvane_app.h"
#include "core/installer_signature.h"
#include "core/instance_search.h"
#include "core/program_update_run.h"
#include "core/program_updater.h"
#include "core/progress_window.h"
#include "core/registered_messages.h"
#include "core/web_addresses.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "tests/core/app_start_fixture.h"
#include "tests/core/loopback_http_server.h"
#include "tests/core/message_recorder.h"
#include "wlib/base64.h"

namespace fs = std::filesystem;

namespace {

// Writes value in base 88 as five characters, most significant digit first, each digit added to
// '!'; five digits suffice since 88^5 exceeds 2^32. Example: 88 is 1·88 + 0, giving "!!!\"!".
std::string encodeGroup(uint32_t value) {
  std::string group(5, '!');
  for (int i = 4; i >= 0; --i) {
    group[static_cast<size_t>(i)] = static_cast<char>('!' + value % 88);
    value /= 88;
  }
  return group;
}

std::string readFile(const std::string& path) {
  std::string text;
  platform::readWholeFile(path, &text);
  return text;
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Polls every 20 ms for up to 20 s until the file exists and is non-empty; the file is written by
// the started installer, which can finish after runProgramUpdate returns.
bool waitForFile(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(path) && !readFile(path).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// An Ed25519 key made for the test run.
class SigningKey {
 public:
  // EVP_PKEY_Q_keygen makes a fresh Ed25519 key pair for each SigningKey; the unique_ptr frees it.
  SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}
  std::string publicKeyText() const {
    unsigned char raw[32];
    size_t length = sizeof raw;
    // A raw Ed25519 public key is 32 bytes; the setting takes it base64-encoded.
    EVP_PKEY_get_raw_public_key(key_.get(), raw, &length);
    return Base64Codec().Encode(std::string(reinterpret_cast<char*>(raw), length));
  }
  // The signature the publisher gives an installer of `version`.
  std::string signInstaller(int32_t version, const std::string& installer) const {
    unsigned char digest[32];
    unsigned int length = sizeof digest;
    // SHA-256 digest of the installer bytes, 32 bytes.
    EVP_Digest(installer.data(), installer.size(), digest, &length, EVP_sha256(), nullptr);
    // The signed data is installerSignedText over version, size and digest, so a signature holds
    // only for those bytes as that version.
    return sign(installerSignedText(version, installer.size(), std::string(reinterpret_cast<char*>(digest), length)));
  }
  std::string sign(const std::string& data) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[64];
    size_t length = sizeof signature;
    // Ed25519 takes no separate digest, hence the null digest type, and signs all the data in one
    // EVP_DigestSign call into a 64-byte signature.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
    EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(data.data()),
                   data.size());
    return std::string(reinterpret_cast<char*>(signature), length);
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

// The lines of an update page that carries `installer` as `version`.
std::vector<std::string> updatePageLines(int32_t version, const std::string& installer, const std::string& signature) {
  // Index 2 is the version line, 3 the signature, 4 the size in one group; data lines begin at
  // index 5, which the tests below index directly.
  std::vector<std::string> lines = {"<html><body>Brisvane update", "<!--", std::to_string(version),
                                    "sig:" + Base64Codec().Encode(signature),
                                    "++" + encodeGroup(static_cast<uint32_t>(installer.size())) + " bytes"};
  std::string line;
  // Each four installer bytes, lowest first, form one 32-bit word encoded as one group; a short
  // last word is padded with zero bits. Example: 65 bytes give 17 groups.
  for (size_t at = 0; at < installer.size(); at += 4) {
    uint32_t word = 0;
    for (size_t b = 0; b < 4 && at + b < installer.size(); ++b)
      word |= static_cast<uint32_t>(static_cast<unsigned char>(installer[at + b])) << (8 * b);
    line += encodeGroup(word);
    // 15 groups of five characters fill a 75-character line: 200 bytes make 50 groups, three full
    // lines and a last one of five groups.
    if (line.size() == 75) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  lines.push_back("-->");
  lines.push_back("</body></html>");
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  // Every line ends in CR LF, the last included.
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

TEST(Base88Group, DecodesDigitsAndRefusesWhatIsOutsideTheCode) {
  struct Case {
    std::string group;
    std::optional<uint32_t> value;
  };
  const Case cases[] = {
      {"!!!!!", 0u},
      {"!!!!\"", 1u},
      {"!!!\"!", 88u},
      {encodeGroup(UINT32_MAX), UINT32_MAX},
      {"xxxxx", std::nullopt},                    // 88^5 - 1 does not fit in 32 bits
      {"!!!! ", std::nullopt},                    // below '!'
      {"!!!!y", std::nullopt},                    // above 'x'
      {std::string("!!!!") + '\x80', std::nullopt},
      {"!!!!", std::nullopt},                     // too short
  };
  for (const Case& c : cases) EXPECT_EQ(decodeBase88Group(c.group), c.value) << c.group;
}

TEST(WebAddresses, PagesAreBuiltFromTheirParts) {
  // The id is written as eight lower-case hex digits with leading zeros; an empty language leaves
  // the underscore alone.
  EXPECT_EQ(formatUpdatePageUrl("https://u.example", "EN", 1034218, 0xABCDu),
            "https://u.example/EN_v1034218.htm?id=0000abcd");
  EXPECT_EQ(formatUpdatePageUrl("https://u.example", "", 1, 0xFFFFFFFFu), "https://u.example/_v1.htm?id=ffffffff");
  // The home page of EN has no suffix and other languages take a lower-case one; the FAQ page
  // always starts with the lower-case code.
  EXPECT_EQ(formatHomePageUrl("https://w.example", "EN"), "https://w.example/index.htm");
  EXPECT_EQ(formatHomePageUrl("https://w.example", "FR"), "https://w.example/index_fr.htm");
  EXPECT_EQ(formatFaqPageUrl("https://w.example", "EN"), "https://w.example/en_faq.htm");
  EXPECT_EQ(formatFaqPageUrl("https://w.example", "ES"), "https://w.example/es_faq.htm");
}

TEST(UpdateMarker, HoldsTheDownloadedVersion) {
  testsupport::TempFolder dir;
  EXPECT_EQ(readUpdateMarkerVersion(dir / "missing"), 0);
  writeFile(dir / "BVinst.exd", formatUpdateMarker(1040000));
  // The marker is the version followed by a fixed second line.
  EXPECT_EQ(readFile(dir / "BVinst.exd"), "1040000\nversion downloaded\n");
  EXPECT_EQ(readUpdateMarkerVersion(dir / "BVinst.exd"), 1040000);
}

// The installed program with its update server on loopback.
class ProgramUpdate : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    env_.set("XDG_RUNTIME_DIR", dir_);  // mutexes and instance sockets of this test only
    registerProgramMessages();
    fs::create_directories(site_);
    server_ = std::make_unique<testsupport::LoopbackHttpServer>(site_);
    // A fatal failure here ends SetUp, so the test body does not run without a server or an
    // installed program.
    ASSERT_TRUE(server_->isListening());
    ASSERT_TRUE(startInstalled());
    theApp.settings.textValue(Setting::UpdateServerUrl).Set(server_->baseUrl());
    theApp.settings.textValue(Setting::UpdatePublicKey).Set(publisher_.publicKeyText());
    // Every test can then check that a failed update leaves these bytes in place.
    writeFile(installer(), "old installer");
  }
  void TearDown() override {
    server_.reset();
    AppStart::TearDown();
  }

  std::string installer() const { return program_ + "/BVinst.exe"; }
  std::string temporary() const { return program_ + "/BVinst.exf"; }
  std::string marker() const { return program_ + "/BVinst.exd"; }
  void servePage(const std::string& name, const std::string& text) { writeFile(site_ + "/" + name, text); }
  // The page of the program's own version with the language code.
  void serveOwnPage(const std::vector<std::string>& lines) { servePage("EN_v1034218.htm", joinLines(lines)); }

  // An installer that records how it was started.
  std::string recordingInstaller() const {
    // A shell script, so a started installer leaves its arguments in installer-ran for
    // waitForFile.
    return "#!/bin/sh\necho \"$@\" > '" + dir_ + "/installer-ran'\n";
  }
  // The wParam of each progress message in the order posted: the sequence of states of the run.
  std::vector<uint64_t> states() const {
    std::vector<uint64_t> seen;
    for (const auto& message : recorder_.of(UWM_UPDATE_CHECK_PROGRESS)) seen.push_back(message.wParam);
    return seen;
  }

  const std::string site_ = dir_ + "/site";
  SigningKey publisher_;
  std::unique_ptr<testsupport::LoopbackHttpServer> server_;
  MessageRecorder recorder_;
};

TEST_F(ProgramUpdate, NewerVersionIsDownloadedCheckedAndItsInstallerStarted) {
  const std::string newInstaller = recordingInstaller();
  // Served under the page name of the program's own version, 1034218, with the language EN.
  serveOwnPage(updatePageLines(1040000, newInstaller, publisher_.signInstaller(1040000, newInstaller)));
  // The installed program runs and answers: it is asked to close.
  platform::NamedMutex running;
  ASSERT_EQ(running.create(kProgramMutexName), platform::NamedMutex::Outcome::Created);
  InstanceAnswerer answerer;
  ASSERT_TRUE(answerer.start(kProgramMutexName, 7));

  EXPECT_EQ(runProgramUpdate(UWM_UPDATE_CHECK_PROGRESS), ProgramUpdateOutcome::InstallerStarted);
  answerer.stop();

  EXPECT_EQ(readFile(installer()), newInstaller);
  EXPECT_FALSE(fs::exists(temporary()));
  // Neither the temporary download nor the marker remains once the new installer is in place.
  EXPECT_FALSE(fs::exists(marker()));
  ASSERT_TRUE(waitForFile(dir_ + "/installer-ran"));
  // The installer is expected to be started with the single argument -update.
  EXPECT_EQ(readFile(dir_ + "/installer-ran"), "-update\n");
  const auto seen = states();
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.front(), kUpdatePageRead);
  EXPECT_EQ(seen[1], kUpdateFound);
  EXPECT_EQ(seen[2], kUpdateDownloadBegun);
  EXPECT_EQ(seen.back(), kUpdateDownloadEnded);
  // The third message, download begun, carries the installer's size as lParam.
  EXPECT_EQ(recorder_.of(UWM_UPDATE_CHECK_PROGRESS)[2].lParam, static_cast<int64_t>(newInstaller.size()));
  // The running instance receives one WM_CLOSE and one ID_APP_EXIT command.
  EXPECT_EQ(recorder_.countOf(platform::WM_CLOSE), 1u);
  ASSERT_EQ(recorder_.countOf(platform::WM_COMMAND), 1u);
  EXPECT_EQ(recorder_.of(platform::WM_COMMAND)[0].wParam, ID_APP_EXIT);
}

TEST_F(ProgramUpdate, WithoutProgressMessageTheMarkerWaitsForTheNextExit) {
  // One full line and a last line of two groups, the second carrying one byte.
  std::string newInstaller;
  // Byte values i*37+11 wrap through char, so the bytes differ; 65 of them give 17 groups, 15 on
  // one line and 2 on the last.
  for (int i = 0; i < 65; ++i) newInstaller += static_cast<char>(i * 37 + 11);
  // Only the major version's page for every language names the new version.
  servePage("_v1.htm", joinLines(updatePageLines(1040000, newInstaller, publisher_.signInstaller(1040000, newInstaller))));
  // The language's major-version page names only the running version, so the newer one is found on
  // the third page only.
  servePage("EN_v1.htm", joinLines({"<!--", "1034218"}));

  // With 0 as the message number nothing is posted and no installer is started; the marker keeps
  // the version instead.
  EXPECT_EQ(runProgramUpdate(0), ProgramUpdateOutcome::MarkerWritten);
  EXPECT_EQ(readFile(installer()), newInstaller);
  EXPECT_EQ(readFile(marker()), "1040000\nversion downloaded\n");
  EXPECT_FALSE(fs::exists(dir_ + "/installer-ran"));
  EXPECT_TRUE(recorder_.of(UWM_UPDATE_CHECK_PROGRESS).empty());
}

TEST_F(ProgramUpdate, LargeInstallerIsReadAsItArrives) {
  // Several times the text the reader holds at once.
  std::string newInstaller(3000001, '\0');
  uint32_t state = 12345;
  for (char& c : newInstaller) {
    // A linear congruential sequence seeded with 12345 fills the bytes the same way on every run,
    // each taking the top byte of the state.
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  serveOwnPage(updatePageLines(1040000, newInstaller, publisher_.signInstaller(1040000, newInstaller)));
  EXPECT_EQ(runProgramUpdate(UWM_UPDATE_CHECK_PROGRESS), ProgramUpdateOutcome::InstallerNotStarted);
  // EXPECT_TRUE on == rather than EXPECT_EQ keeps three megabytes out of a failure message.
  EXPECT_TRUE(readFile(installer()) == newInstaller);
  struct stat info {};
  ASSERT_EQ(::stat(installer().c_str(), &info), 0);
  // The written installer is expected to have mode 0700.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Percentages rise to 100 and are posted once each.
  std::vector<int64_t> percents;
  for (const auto& message : recorder_.of(UWM_UPDATE_CHECK_PROGRESS))
    if (message.wParam == kUpdateDownloadPercent) percents.push_back(message.lParam);
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // Sorted with no two neighbours equal: the percentages rise strictly.
  EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end());
  EXPECT_GE(percents.back(), 99);
}

TEST_F(ProgramUpdate, NoNewerVersion) {
  const std::string newInstaller = recordingInstaller();
  const auto page = updatePageLines(1040000, newInstaller, publisher_.signInstaller(1040000, newInstaller));
  struct Case {
    const char* name;
    int32_t served;
    int32_t marker;  // 0: no marker
  };
  const Case cases[] = {
      {"same version", 1034218, 0},
      {"version line below the lowest", 999999, 0},
      {"downloaded update as new as the server's", 1040000, 1040000},
      {"downloaded update newer than the server's", 1040000, 1050000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = page;
    // Index 2 is the version line; the same lines are served as all three pages, so whichever is
    // read names c.served.
    lines[2] = std::to_string(c.served);
    serveOwnPage(lines);
    servePage("EN_v1.htm", joinLines(lines));
    servePage("_v1.htm", joinLines(lines));
    // The marker is written or removed per case, so a case never inherits the previous one's.
    if (c.marker) writeFile(marker(), formatUpdateMarker(c.marker));
    else fs::remove(marker());

    EXPECT_EQ(runProgramUpdate(UWM_UPDATE_CHECK_PROGRESS), ProgramUpdateOutcome::NotNewer);
    EXPECT_EQ(readFile(installer()), "old installer");
    EXPECT_EQ(states().back(), kUpdateNotNewer);
    // All three pages were read.
    EXPECT_EQ(recorder_.countOf(UWM_UPDATE_CHECK_PROGRESS) % 4, 0u);
  }
  EXPECT_FALSE(fs::exists(dir_ + "/installer-ran"));
}

TEST_F(ProgramUpdate, BrokenDownloadsInstallNothing) {
  const std::string newInstaller = recordingInstaller() + std::string(200, '#');
  const auto page = updatePageLines(1040000, newInstaller, publisher_.signInstaller(1040000, newInstaller));
  // Index of the first data line, after the opening text, the comment start, the version,
  // signature and size lines.
  const size_t firstData = 5;
  struct Case {
    const char* name;
    std::function<void(std::vector<std::string>&)> damage;
  };
  const Case cases[] = {
      {"page ends before the installer", [](auto& lines) { lines.resize(firstData + 2); }},
      {"short data line", [](auto& lines) { lines[firstData + 1].resize(70); }},
      {"short last line", [](auto& lines) { lines[lines.size() - 3].pop_back(); }},
      {"character outside the code", [](auto& lines) { lines[firstData][7] = '~'; }},
      {"group beyond 32 bits", [](auto& lines) { lines[firstData].replace(0, 5, "xxxxx"); }},
      {"size that does not fit", [](auto& lines) { lines[firstData - 1] = "++xxxxx"; }},
      {"size 0", [](auto& lines) { lines[firstData - 1] = "++!!!!!"; }},
      {"no size line", [](auto& lines) { lines.resize(firstData - 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = page;
    c.damage(lines);
    serveOwnPage(lines);
    EXPECT_EQ(runProgramUpdate(UWM_UPDATE_CHECK_PROGRESS), ProgramUpdateOutcome::DownloadFailed);
    EXPECT_EQ(readFile(installer()), "old installer");
    EXPECT_FALSE(fs::exists(temporary())) << "the partial installer stayed";
    EXPECT_FALSE(fs::exists(marker()));
    // The server was reached: the download is told as failed, not the server.
    const auto seen = recorder_.of(UWM_UPDATE_CHECK_PROGRESS);
    ASSERT_GE(seen.size(), 2u);
    // The last two states: download ended, then not installed with kInstallerNotDownloaded as the
    // reason.
    EXPECT_EQ(seen[seen.size() - 2].wParam, kUpdateDownloadEnded);
    EXPECT_EQ(seen.back().wParam, kUpdateNotInstalled);
    EXPECT_EQ(seen.back().lParam, kInstallerNotDownloaded);
  }
  EXPECT_FALSE(fs::exists(dir_ + "/installer-ran"));
}

// A server that stalls, drips its bytes, sends without end or announces
// more than any installer holds ends the run within the limits, and no
// partial installer stays behind.
TEST_F(ProgramUpdate, ASlowEndlessOrOversizedDownloadEndsWithinItsLimits) {
  const std::string newInstaller = recordingInstaller() + std::string(300, '#');
  const auto page = updatePageLines(1040000, newInstaller, publisher_.signInstaller(1040000, newInstaller));
  // The page up to its size line and first data line, then the server's way.
  const std::string head = joinLines({page.begin(), page.begin() + 6});
  for (const char* mode : {"stall", "drip"}) servePage(std::string(mode) + ".head", head);
  UpdateTransferLimits limits;
  limits.stall = std::chrono::seconds(2);
  limits.whole = std::chrono::seconds(6);
  // A page may then be a little longer than what the reader holds at once.
  limits.largestInstaller = 100000;
  struct Case {
    const char* name;
    const char* folder;  // the server's base path: its behaviour
    ProgramUpdateOutcome outcome;
    std::vector<std::string> lines;  // a page served as it is
  };
  // One byte more than largestInstaller, so the announced size alone exceeds the limit.
  const std::string tooLarge(limits.largestInstaller + 1, 'x');
  const Case cases[] = {
      {"stalls", "/stall", ProgramUpdateOutcome::DownloadFailed, {}},
      {"drips", "/drip", ProgramUpdateOutcome::DownloadFailed, {}},
      // No version line ever comes: every page counts as naming none.
      {"endless", "/endless", ProgramUpdateOutcome::NotNewer, {}},
      {"larger than any installer", "/big", ProgramUpdateOutcome::DownloadFailed,
       updatePageLines(1040000, tooLarge, publisher_.signInstaller(1040000, tooLarge))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.lines.empty()) {
      fs::create_directories(site_ + c.folder);
      // c.folder + 1 drops the leading slash to name the folder under site_.
      servePage(std::string(c.folder + 1) + "/EN_v1034218.htm", joinLines(c.lines));
    }
    theApp.settings.textValue(Setting::UpdateServerUrl).Set(server_->baseUrl() + c.folder);
    const auto start = std::chrono::steady_clock::now();
    // The limits are passed to this run only; other tests use the defaults.
    EXPECT_EQ(runProgramUpdate(UWM_UPDATE_CHECK_PROGRESS, limits), c.outcome);
    // Each of the (at most three) pages has its whole time; a machine whose
    // cores are busy adds to it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3 * limits.whole + std::chrono::seconds(30));
    EXPECT_FALSE(fs::exists(temporary())) << "the partial installer stayed";
    EXPECT_EQ(readFile(installer()), "old installer");
  }
}

// Only the publisher's signature of this installer as the version the page
// announces lets it in: an old signed installer served as a newer version
// is refused like a foreign one.
TEST_F(ProgramUpdate, InstallerThatFailsTheSignatureCheckIsDeleted) {
  const std::string newInstaller = recordingInstaller();
  SigningKey stranger;
  struct Case {
    const char* name;
    std::vector<std::string> lines;
  };
  // The signature line, index 3, is removed, so what it held does not matter.
  auto unsigned_ = updatePageLines(1040000, newInstaller, std::string(64, '\0'));
  unsigned_.erase(unsigned_.begin() + 3);  // no signature line at all
  // Eight zero bytes added give two more groups after a signature of the installer without them.
  const std::string padded = newInstaller + std::string(8, '\0');
  const Case cases[] = {
      {"signed by another key", updatePageLines(1040000, newInstaller, stranger.signInstaller(1040000, newInstaller))},
      {"signature of other bytes",
       updatePageLines(1040000, newInstaller, publisher_.signInstaller(1040000, newInstaller + " "))},
      {"old installer served as a newer version",
       updatePageLines(1040000, newInstaller, publisher_.signInstaller(1030000, newInstaller))},
      {"signature of the bytes alone", updatePageLines(1040000, newInstaller, publisher_.sign(newInstaller))},
      {"signed installer with bytes added", updatePageLines(1040000, padded, publisher_.signInstaller(1040000, newInstaller))},
      {"no signature", unsigned_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serveOwnPage(c.lines);
    EXPECT_EQ(runProgramUpdate(UWM_UPDATE_CHECK_PROGRESS), ProgramUpdateOutcome::SignatureRefused);
    EXPECT_FALSE(fs::exists(temporary()));
    EXPECT_EQ(readFile(installer()), "old installer");
    const auto seen = recorder_.of(UWM_UPDATE_CHECK_PROGRESS);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().wParam, kUpdateNotInstalled);
    EXPECT_EQ(seen.back().lParam, kInstallerNotThePublishers);
  }
  EXPECT_FALSE(fs::exists(dir_ + "/installer-ran"));
}

// A newer version this program cannot install is told as such: without the
// publisher's key nothing is even downloaded, nor into a folder the user
// may not write.
TEST_F(ProgramUpdate, ANewerVersionThatCannotBeInstalledIsToldWhy) {
  const std::string newInstaller = recordingInstaller();
  serveOwnPage(updatePageLines(1040000, newInstaller, publisher_.signInstaller(1040000, newInstaller)));
  struct Case {
    const char* name;
    std::string publicKey;
    mode_t folderMode;
    ProgramUpdateOutcome outcome;
    int64_t reason;
  };
  const Case cases[] = {
      {"no public key set", "", 0700, ProgramUpdateOutcome::NoPublisherKey, kNoPublisherKey},
      {"a key that is no key", "bm90IGEga2V5", 0700, ProgramUpdateOutcome::NoPublisherKey, kNoPublisherKey},
      {"program folder not writable", publisher_.publicKeyText(), 0500, ProgramUpdateOutcome::FolderNotWritable,
       kInstallFolderNotWritable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A user who may write anywhere has no folder closed to him.
    if (c.folderMode == 0500 && ::geteuid() == 0) continue;
    theApp.settings.textValue(Setting::UpdatePublicKey).Set(c.publicKey);
    // The folder is given back 0700 right after the run, before any expectation, so no failure
    // leaves it closed to TearDown.
    fs::permissions(program_, static_cast<fs::perms>(c.folderMode));
    const ProgramUpdateOutcome outcome = runProgramUpdate(UWM_UPDATE_CHECK_PROGRESS);
    fs::permissions(program_, static_cast<fs::perms>(0700));
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(readFile(installer()), "old installer");
    EXPECT_FALSE(fs::exists(temporary()));
    const auto seen = recorder_.of(UWM_UPDATE_CHECK_PROGRESS);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().wParam, kUpdateNotInstalled);
    EXPECT_EQ(seen.back().lParam, c.reason);
    const auto all = states();
    // No kUpdateFound state: each refusal comes before any download begins.
    EXPECT_EQ(std::count(all.begin(), all.end(), kUpdateFound), 0) << "a download began";
  }
}

// No newer version is told as what the pages were: "up to date" only when
// a page's version was read; a missing page, a server error, a page of
// something else (a network's sign-in page) and a page that broke off
// before its version each as themselves.
TEST_F(ProgramUpdate, NoNewerVersionIsToldAsWhatThePagesWere) {
  const std::string newInstaller = recordingInstaller();
  // The served version equals the program's own, so nothing is newer.
  auto page = updatePageLines(1034218, newInstaller, publisher_.signInstaller(1034218, newInstaller));
  auto older = page;
  older[2] = "1030000";
  const std::string signIn = joinLines({"<html><head><title>Sign in to the hotel's network</title>",
                                        "<!-- portal -->", "<form action=\"/login\">", "</form></html>"});
  // The cut mode sends only the opening text and the comment start, then closes well short of its
  // announced length.
  servePage("cut.head", joinLines({page.begin(), page.begin() + 2}));
  struct Case {
    const char* name;
    const char* folder;  // the server's base path: its behaviour
    std::vector<std::pair<std::string, std::string>> pages;
    int64_t fault;
  };
  const Case cases[] = {
      {"same version", "/same", {{"EN_v1034218.htm", joinLines(page)}}, kPageVersionRead},
      {"older version", "/older", {{"EN_v1034218.htm", joinLines(older)}}, kPageVersionRead},
      {"no page there", "/nowhere", {}, kPageNotFound},
      {"server error", "/error", {}, kPageServerError},
      {"sign-in page", "/portal", {{"EN_v1034218.htm", signIn}, {"EN_v1.htm", signIn}, {"_v1.htm", signIn}},
       kPageWithoutVersion},
      {"page cut before its version", "/cut", {}, kPageBrokeOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(site_ + c.folder);
    // The folder under site_ is the base path without its slash.
    for (const auto& [name, text] : c.pages) servePage(std::string(c.folder + 1) + "/" + name, text);
    theApp.settings.textValue(Setting::UpdateServerUrl).Set(server_->baseUrl() + c.folder);
    EXPECT_EQ(runProgramUpdate(UWM_UPDATE_CHECK_PROGRESS), ProgramUpdateOutcome::NotNewer);
    const auto received = recorder_.of(UWM_UPDATE_CHECK_PROGRESS);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().wParam, kUpdateNotNewer);
    // The lParam of the last state says why nothing newer was found.
    EXPECT_EQ(received.back().lParam, c.fault);
  }
  EXPECT_EQ(readFile(installer()), "old installer");
}

TEST_F(ProgramUpdate, UnreadableFirstPageEndsTheCheck) {
  // Port 1 on loopback has no listener, so the first page cannot be read.
  theApp.settings.textValue(Setting::UpdateServerUrl).Set("http://127.0.0.1:1");
  EXPECT_EQ(runProgramUpdate(UWM_UPDATE_CHECK_PROGRESS), ProgramUpdateOutcome::NoPage);
  // Exactly one state, kUpdateFailed, is posted.
  EXPECT_EQ(states(), std::vector<uint64_t>{kUpdateFailed});
  theApp.settings.textValue(Setting::UpdateServerUrl).Set("ftp://127.0.0.1");
  // An ftp address also ends as NoPage; with 0 as the number nothing is posted.
  EXPECT_EQ(runProgramUpdate(0), ProgramUpdateOutcome::NoPage);
}

TEST_F(ProgramUpdate, ProgUpdateOptionReportsToTheRunningInstance) {
  theApp.settings.textValue(Setting::UpdateServerUrl).Set("http://127.0.0.1:1");
  InstanceAnswerer running;
  ASSERT_TRUE(running.start("BRISVANE-TEST-RUNNING", 7));
  // The message number is passed as decimal text, as on a command line.
  EXPECT_EQ(runProgUpdateOption(std::to_string(UWM_UPDATE_CHECK_PROGRESS), "BRISVANE-TEST-RUNNING"),
            ProgramUpdateOutcome::NoPage);
  // Posted here, and forwarded to the running instance, which posts it to its window.
  const auto received = recorder_.of(UWM_UPDATE_CHECK_PROGRESS);
  ASSERT_EQ(received.size(), 2u);
  // Adding the two windows checks them in either order of arrival.
  EXPECT_EQ(received[0].window + received[1].window, platform::HWND_BROADCAST + 7u);
  EXPECT_EQ(received[0].wParam, kUpdateFailed);
  EXPECT_EQ(received[1].wParam, kUpdateFailed);
  // Without a number nothing is posted.
  EXPECT_EQ(runProgUpdateOption("", "BRISVANE-TEST-RUNNING"), ProgramUpdateOutcome::NoPage);
  EXPECT_EQ(recorder_.countOf(UWM_UPDATE_CHECK_PROGRESS), 2u);
  running.stop();
}

TEST_F(ProgramUpdate, OneCheckingInstanceAtATime) {
  platform::NamedMutex other;
  // With kUpdateMutexName already held, the run is expected to post no state at all.
  ASSERT_EQ(other.create(kUpdateMutexName), platform::NamedMutex::Outcome::Created);
  EXPECT_EQ(runProgramUpdate(UWM_UPDATE_CHECK_PROGRESS), ProgramUpdateOutcome::AlreadyRunning);
  EXPECT_TRUE(states().empty());
}

// A progress window whose user presses cancel after `cancelAfter` moves.
class CancellingWindow : public ProgressWindow {
 public:
  // left_ counts down with each setPos; the window reports itself cancelled once it reaches zero.
  CancellingWindow(int cancelAfter, std::vector<int64_t>* positions) : left_(cancelAfter), positions_(positions) {}
  // Records the lower and upper bounds, so positions begins 0, 200 for a 200-byte installer.
  void setRange(const std::string&, int64_t lower, int64_t upper, int64_t) override {
    positions_->push_back(lower);
    positions_->push_back(upper);
  }
  void setPos(int64_t position) override {
    positions_->push_back(position);
    --left_;
  }
  bool isCancelled() const override { return left_ <= 0; }

 private:
  int left_;
  std::vector<int64_t>* positions_;
};

TEST_F(ProgramUpdate, DownloadWithProgressWindowStopsWhenCancelled) {
  const std::string newInstaller(200, 'i');  // three full lines and a last one
  serveOwnPage(updatePageLines(1040000, newInstaller, publisher_.signInstaller(1040000, newInstaller)));
  for (int cancelAfter : {1, 100}) {
    std::vector<int64_t> positions;
    installProgressWindowFactory([&] { return std::make_unique<CancellingWindow>(cancelAfter, &positions); });
    ProgramUpdater updater(std::nullopt, 0);
    // Expected to return 1 for a page naming 1040000 when the program's version is 1034218.
    ASSERT_EQ(updater.checkForUpdate(1034218), 1);
    // Only the run that is never cancelled is expected to succeed.
    EXPECT_EQ(updater.download("Update", temporary()), cancelAfter == 100);
    installProgressWindowFactory(nullptr);
    // Positions advance by 60 bytes per full line, 15 groups of four; cancelling after the first
    // move stops at 60, while 100 moves give 60, 120 and 180, with no position after the last,
    // shorter line.
    if (cancelAfter == 1) EXPECT_EQ(positions, (std::vector<int64_t>{0, 200, 60}));
    else EXPECT_EQ(positions, (std::vector<int64_t>{0, 200, 60, 120, 180}));
  }
  // The download of the uncancelled pass is left in temporary().
  EXPECT_EQ(readFile(temporary()), newInstaller);
}

TEST_F(ProgramUpdate, VersionLineAndLongLines) {
  // The version is on the line after one starting with "<!--"; page.htm puts a 3000-character line
  // before it.
  servePage("page.htm", joinLines({"<html>", std::string(3000, 'a'), "<!-- start", "1000000", "tail"}));
  servePage("low.htm", joinLines({"<!--", "999999"}));
  servePage("nocomment.htm", joinLines({"1040000"}));
  ProgramUpdater updater(server_->baseUrl() + "/page.htm", 0);
  EXPECT_EQ(updater.readVersion(), 1000000);
  EXPECT_EQ(updater.getNewVersion(), 1000000);
  std::string line;
  ASSERT_TRUE(updater.readLine(&line));
  EXPECT_EQ(line, "tail");
  // "tail" was the last line, so the next read fails.
  EXPECT_FALSE(updater.readLine(&line));

  // 2 both for a version under the lowest the reader accepts and for a page without a comment; 1
  // when the page's 1000000 exceeds the given 999999.
  EXPECT_EQ(updater.checkPage(server_->baseUrl() + "/low.htm", 1), 2);
  EXPECT_EQ(updater.checkPage(server_->baseUrl() + "/nocomment.htm", 1), 2);
  EXPECT_EQ(updater.checkPage(server_->baseUrl() + "/page.htm", 999999), 1);
  EXPECT_TRUE(updater.isNewer());

  // A line longer than the buffer comes in pieces.
  ASSERT_TRUE(updater.open(server_->baseUrl() + "/page.htm"));
  ASSERT_TRUE(updater.readLine(&line));
  ASSERT_TRUE(updater.readLine(&line));
  // The first read gives "<html>"; the reader's buffer cuts the 3000-character line, so the second
  // gives 1023 of its characters.
  EXPECT_EQ(line, std::string(1023, 'a'));
}

}  // namespace
