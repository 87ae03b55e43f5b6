/*
 * Tests SimpleMapiMailer, which hands a mail to xdg-email, by making a temporary folder of fake
 * shell tools the whole PATH. The fake xdg-email writes each argument it gets into a file, so
 * tests compare the exact argument vector, and a shell snippet given for each test decides how it
 * ends. Further tests cover failing, killed and hanging mail programs under a time limit, one that
 * leaves a child running, the mailto handler check through xdg-mime, and the refusal of recipients
 * that are not plain addresses.
 */
#include "wlib/simplemapimailer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder that stands in as the whole PATH, with fake desktop tools in it.
class FakeDesktop {
 public:
  FakeDesktop() {
    // mkdtemp replaces the XXXXXX in pattern in place and returns it; folder_ copies the name
    // before pattern goes out of scope.
    char pattern[] = "/tmp/bv-mail-XXXXXX";
    folder_ = mkdtemp(pattern);
    const char* path = std::getenv("PATH");
    // The old PATH is kept so the destructor can put it back; BV_FAKE_MAIL_ARGS tells the fake
    // tool where to record.
    oldPath_ = path ? path : "";
    setenv("PATH", folder_.c_str(), 1);
    setenv("BV_FAKE_MAIL_ARGS", argsFile().c_str(), 1);
  }
  ~FakeDesktop() {
    // Restores PATH and removes the folder with every fake tool and the recorded arguments.
    setenv("PATH", oldPath_.c_str(), 1);
    unsetenv("BV_FAKE_MAIL_ARGS");
    fs::remove_all(folder_);
  }
  // A fake xdg-email that writes each argument as "[arg]" on a line and
  // then runs `ending` (e.g. "exit 0").
  void addXdgEmail(const std::string& ending) {
    // Each argument goes between brackets on a line of its own, so an argument with blanks, a
    // newline or a leading dash stays one visible unit; the redirect writes the file anew on each
    // run.
    addTool("xdg-email", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$BV_FAKE_MAIL_ARGS\"\n" + ending);
  }
  void addTool(const std::string& name, const std::string& script) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
    // The 0755 mode makes the script executable, so the PATH search finds it.
    chmod(path.c_str(), 0755);
  }
  std::string argsFile() const { return folder_ + "/args.txt"; }
  std::string arguments() const {
    std::ifstream in(argsFile());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string folder_;
  std::string oldPath_;
};

// Builds the bracketed record that the fake xdg-email writes, for comparison with arguments().
std::string asRecorded(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "[" + argument + "]\n";
  return text;
}

TEST(SimpleMapiMailerTest, HandsTheMailToXdgEmailAsAnArgumentVector) {
  FakeDesktop desktop;
  desktop.addXdgEmail("exit 0");
  SimpleMapiMailer mailer;
  EXPECT_EQ(mailer.GetError(), 0u);
  EXPECT_TRUE(mailer.AddRecipients("a@x.org;;b@y.org;"));
  // Quotes, $HOME and backticks must reach xdg-email literally, showing that no shell reads the
  // subject.
  mailer.SetSubject("Sync log; \"quoted\" $HOME `id`");
  mailer.SetText("-- body line\nsecond line");
  // The second argument does not appear among the arguments; only the file path follows --attach.
  EXPECT_TRUE(mailer.AddAttachment("/tmp/sync log.txt", "sync.txt"));
  EXPECT_TRUE(mailer.AddAttachment("/tmp/-odd.txt"));
  ASSERT_TRUE(mailer.Send(0));
  // The options come first (--utf8, subject, body, one --attach per file), and the recipients
  // follow all of them.
  EXPECT_EQ(desktop.arguments(),
            asRecorded({"--utf8", "--subject", "Sync log; \"quoted\" $HOME `id`", "--body", "-- body line\nsecond line",
                        "--attach", "/tmp/sync log.txt", "--attach", "/tmp/-odd.txt", "a@x.org", "b@y.org"}));
}

TEST(SimpleMapiMailerTest, ReportsEveryFailureOfTheMailProgramAsNotSent) {
  const struct {
    const char* name;
    const char* ending;
  } cases[] = {
      {"mail program failed", "exit 4"},
      {"no mail client found", "exit 3"},
      {"killed", "kill -9 $$"},
      {"never returns", "exec /bin/sleep 10"},
  };
  // A nonzero exit, a kill by signal and a run past the 500 ms limit must each make Send return
  // false, and within 3 s, so the limit cuts a hanging program short.
  for (const auto& c : cases) {
    FakeDesktop desktop;
    desktop.addXdgEmail(c.ending);
    SimpleMapiMailer mailer;
    mailer.setTimeLimit(500ms);
    mailer.AddRecipients("a@x.org");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(mailer.Send()) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << c.name;
  }
}

// The helper starts the mail program, which keeps running (and holds on to
// the helper's output), and exits 0: the mail is handed over at once.
TEST(SimpleMapiMailerTest, AMailProgramThatRunsOnDoesNotHoldUpTheHandOver) {
  FakeDesktop desktop;
  // The subshell keeps the output it inherited open for 3 s after exit 0; a return under 1 s shows
  // Send waits for the exit and not for that output to close.
  desktop.addXdgEmail("(sleep 3; echo still here) &\nexit 0");
  SimpleMapiMailer mailer;
  mailer.setTimeLimit(2s);
  mailer.AddRecipients("a@x.org");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(mailer.Send());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(mailer.GetError(), 0u);
}

TEST(SimpleMapiMailerTest, WithoutXdgEmailThereIsNoMailProgram) {
  FakeDesktop desktop;  // an empty PATH folder
  SimpleMapiMailer mailer;
  // The constructor already finds no xdg-email; the code is reported once, and Send sets it again.
  EXPECT_EQ(mailer.GetError(), SimpleMapiMailer::kNoMailProgram);
  EXPECT_EQ(mailer.GetError(), 0u);  // reading it clears it
  mailer.AddRecipients("a@x.org");
  EXPECT_FALSE(mailer.Send());
  EXPECT_EQ(mailer.GetError(), SimpleMapiMailer::kNoMailProgram);
  EXPECT_FALSE(SimpleMapiMailer::findMailProgram());
}

// findMailProgram needs both xdg-email and an xdg-mime that names a handler; the second fake
// answers only when its third argument is x-scheme-handler/mailto.
TEST(SimpleMapiMailerTest, FindsAMailProgramOnlyWhenMailtoHasAHandler) {
  FakeDesktop desktop;
  desktop.addXdgEmail("exit 0");
  desktop.addTool("xdg-mime", "exit 0");  // answers nothing
  EXPECT_FALSE(SimpleMapiMailer::findMailProgram());
  desktop.addTool("xdg-mime", "[ \"$3\" = x-scheme-handler/mailto ] && echo thunderbird.desktop");
  EXPECT_TRUE(SimpleMapiMailer::findMailProgram());
}

TEST(SimpleMapiMailerTest, RefusesRecipientsThatAreNotPlainAddresses) {
  FakeDesktop desktop;
  desktop.addXdgEmail("exit 0");
  // Each bad recipient follows a valid one, so AddRecipients must refuse the whole list, and Send
  // then fails; no args file ever appears, so xdg-email never ran.
  for (const char* recipient : {"--help", "mailto:a@x.org", "a@x.org?attach=/etc/passwd", "a@x.org&body=x",
                                "John Smith", "a@x.org,b@y.org", "a b@x.org"}) {
    SimpleMapiMailer mailer;
    EXPECT_FALSE(mailer.AddRecipients(std::string("ok@x.org;") + recipient)) << recipient;
    EXPECT_EQ(mailer.GetError(), SimpleMapiMailer::kRecipientRefused) << recipient;
    EXPECT_FALSE(mailer.Send()) << recipient;
  }
  EXPECT_FALSE(fs::exists(desktop.argsFile()));
}

}  // namespace
