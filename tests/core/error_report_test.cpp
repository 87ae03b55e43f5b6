#include "core/error_report.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "core/warning_box.h"

namespace {

// Records the boxes that would be shown and answers with a fixed button.
class BoxRecorder {
 public:
  // Installs the box for the whole process; the destructor removes whatever box is installed, so
  // recorders must not overlap.
  explicit BoxRecorder(int answer) {
    installWarningBox([this, answer](const WarningRequest& request, bool*) {
      requests.push_back(request);
      return answer;
    });
  }
  ~BoxRecorder() { installWarningBox(nullptr); }
  std::vector<WarningRequest> requests;
};

TEST(ReportErrorTest, WithoutBoxHandsBackTheSystemText) {
  BoxRecorder boxes(IDOK);
  std::string text;
  int answer = -1;
  // Box kind 0 shows nothing: the code is returned, the system text is written, and the answer is
  // left untouched.
  EXPECT_EQ(reportError("/src/core/paths.cpp", 12, "context", &text, &answer, 0, ENOENT), ENOENT);
  EXPECT_EQ(text, "No such file or directory");
  EXPECT_EQ(answer, -1);
  EXPECT_TRUE(boxes.requests.empty());
}

TEST(ReportErrorTest, CodeZeroTakesTheThreadsLastError) {
  std::string text;
  // The errno set just before the call is what a code of 0 picks up.
  errno = EACCES;
  EXPECT_EQ(reportError("a.cpp", 1, nullptr, &text, nullptr, 0, 0), EACCES);
  EXPECT_EQ(text, "Permission denied");
}

TEST(ReportErrorTest, BoxShowsSystemTextContextAndTag) {
  BoxRecorder boxes(IDCANCEL);
  int answer = 0;
  // The title tag uses only the file name after the last '/' plus the line; both ids are kNoTextId
  // because the texts are passed directly.
  reportError("/src/sync/copy.cpp", 40, "/home/u/a.txt", nullptr, &answer, 4, ENOSPC);
  ASSERT_EQ(boxes.requests.size(), 1u);
  const WarningRequest& box = boxes.requests[0];
  EXPECT_EQ(box.kind, 4);
  EXPECT_EQ(box.textId, kNoTextId);
  EXPECT_EQ(box.titleId, kNoTextId);
  EXPECT_EQ(box.firstLine, "No space left on device");
  EXPECT_EQ(box.secondLine, "/home/u/a.txt");
  EXPECT_EQ(box.title, "Err-copy.cpp(40)");
  EXPECT_EQ(answer, IDCANCEL);
}

TEST(ReportErrorTest, CodeWithoutSystemTextGivesTagAndCode) {
  BoxRecorder boxes(IDOK);
  std::string text;
  int answer = 0;
  // 99999 has no system message, so the tag and code fill both the returned text and the box's
  // first line; with no context given, the second line falls back to 'Error'.
  EXPECT_EQ(reportError("x.cpp", 7, nullptr, &text, &answer, 3, 99999), 99999);
  EXPECT_EQ(text, "Err-x.cpp(7) <99999>");
  ASSERT_EQ(boxes.requests.size(), 1u);
  EXPECT_EQ(boxes.requests[0].firstLine, "Err-x.cpp(7) <99999>");
  EXPECT_EQ(boxes.requests[0].secondLine, "Error");
  EXPECT_FALSE(boxes.requests[0].title.has_value());  // the box's own title
  EXPECT_EQ(answer, IDOK);
}

TEST(ReportErrorTest, AWorkersBoxIsHandedOverWithoutWaiting) {
  // The runner answers Cancel to anything it would wait for: a box that is
  // not waited for still counts as seen (OK).
  BoxRecorder boxes(IDCANCEL);
  std::string text;
  // Takes no answer pointer and asks for a kind-3 box that is not waited for.
  reportErrorWithoutWaiting("/src/index/update.cpp", 9, "/home/u", &text, EACCES);
  EXPECT_EQ(text, "Permission denied");
  ASSERT_EQ(boxes.requests.size(), 1u);
  EXPECT_EQ(boxes.requests[0].kind, 3);
  EXPECT_FALSE(boxes.requests[0].waitForAnswer);
  EXPECT_EQ(boxes.requests[0].secondLine, "/home/u");
  // The same kind sent through reportError is waited for.
  reportError("a.cpp", 1, nullptr, nullptr, nullptr, 3, EACCES);
  EXPECT_TRUE(boxes.requests[1].waitForAnswer);
}

TEST(ReportErrorTest, LongFileNameKeepsItsLast480Bytes) {
  // A 600-byte name: only its last 480 bytes reach the tag, which drops all 120 'a's.
  const std::string name = std::string(120, 'a') + std::string(480, 'b');
  std::string text;
  reportError(("/src/" + name).c_str(), 3, nullptr, &text, nullptr, 0, 99999);
  EXPECT_EQ(text, "Err-" + std::string(480, 'b') + "(3) <99999>");
}

TEST(WarningBoxTest, WithoutBoxTheTextGoesToStandardErrorWithTheDefaultAnswer) {
  // Id 51 maps to 'Warning' and any other id to 'text <id>', so the output can be searched for
  // both the title and the text.
  installWarningTexts([](int id) { return id == 51 ? std::string("Warning") : std::string("text ") + std::to_string(id); });
  struct Case {
    int kind;
    int answer;
  };
  // Default answer by kind when no box is installed: 3 gives OK, 4 and 7 give Cancel, 5 and 6 give
  // No.
  for (const Case c : {Case{3, IDOK}, Case{4, IDCANCEL}, Case{5, IDNO}, Case{6, IDNO}, Case{7, IDCANCEL}}) {
    bool applyToAll = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(showWarningDlg(112, 51, c.kind, nullptr, nullptr, "second", nullptr, &applyToAll), c.answer);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Warning"), std::string::npos) << shown;
    EXPECT_NE(shown.find("text 112"), std::string::npos) << shown;
    EXPECT_NE(shown.find("second"), std::string::npos) << shown;
    // The apply-to-all flag is cleared even though it came in set.
    EXPECT_FALSE(applyToAll);
  }
  installWarningTexts(nullptr);
}

TEST(WarningBoxTest, InstalledBoxGetsIdsTextsAndOpenBoxSlot) {
  CWarningDlg* openBox = nullptr;
  WarningRequest seen;
  // The box sets apply-to-all so the test can see it passed back to the caller.
  installWarningBox([&](const WarningRequest& request, bool* applyToAll) {
    seen = request;
    *applyToAll = true;
    return IDYES;
  });
  bool applyToAll = false;
  EXPECT_EQ(showWarningDlg(kNoTextId, 615, 6, &openBox, "/a/b.txt", nullptr, nullptr, &applyToAll), IDYES);
  installWarningBox(nullptr);
  EXPECT_TRUE(applyToAll);
  EXPECT_EQ(seen.titleId, 615);
  EXPECT_EQ(seen.firstLine, "/a/b.txt");
  EXPECT_FALSE(seen.secondLine.has_value());
  // The open-box slot arrives as the caller's own pointer.
  EXPECT_EQ(seen.openBox, &openBox);
}

}  // namespace
