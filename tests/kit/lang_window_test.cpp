// The window half of the language texts.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stattext.h>

#include "tests/kit/gui_test_support.h"
#include "kit/lang_window.h"
#include "kit/wbutton.h"

namespace {

// Tags are dropped, both forms of br become a newline, entities are decoded, and a "<" that begins
// no tag stays as text.
TEST(PlainToolTip, MarkupBecomesText) {
  EXPECT_EQ(plainToolTipText("<b>Bold</b> and <font color=\"red\">red</font>"), "Bold and red");
  EXPECT_EQ(plainToolTipText("one<br>two<br/>three"), "one\ntwo\nthree");
  EXPECT_EQ(plainToolTipText("a &lt; b &amp;&amp; c &gt; d"), "a < b && c > d");
  EXPECT_EQ(plainToolTipText("3 < 4 and no tag"), "3 < 4 and no tag");
}

class LangWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module holds three ids: 5 with a 1500-byte text, 6 with markup, and 7 with non-ASCII
    // UTF-8.
    const std::string path = ::testing::TempDir() + "BVLangZZ.lng";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "5\t%s\n6\tTip with <b>markup</b>\n7\tÉté\n", std::string(1500, 'x').c_str());
    std::fclose(f);
    modulePath = path;
    frame = new wxFrame(nullptr, wxID_ANY, "texts");
  }
  void TearDown() override {
    frame->Destroy();
    settle();
  }
  std::string modulePath;
  wxFrame* frame = nullptr;
};

// The 1500 bytes of id 5 come out as 1023, the limit the text is cut to.
TEST_F(LangWindowTest, WindowTextIsCutTo1023Bytes) {
  auto* label = new wxStaticText(frame, wxID_ANY, "");
  LangWindowText(modulePath.c_str()).SetWindowText(label, 5);
  EXPECT_EQ(label->GetLabel().length(), 1023u);
}

TEST_F(LangWindowTest, ToolTipIsPlainAndMissingIdGivesNone) {
  auto* label = new wxStaticText(frame, wxID_ANY, "");
  const LangWindowText texts(modulePath.c_str());
  texts.AddToolTip(label, 6);
  ASSERT_NE(label->GetToolTip(), nullptr);
  EXPECT_EQ(label->GetToolTipText(), "Tip with markup");
  // An id the module lacks removes the tooltip set just before instead of leaving it in place.
  texts.AddToolTip(label, 99);
  EXPECT_EQ(label->GetToolTip(), nullptr);
}

TEST_F(LangWindowTest, ButtonTextGoesThroughSetText) {
  auto* button = new WButton(frame, 10, "", wxPoint(0, 0), wxSize(20, 20));
  LangWindowText(modulePath.c_str()).SetButtonText(button, 7);
  EXPECT_EQ(button->GetText(), "Été");
  // The button starts 20 pixels wide; setting the caption through SetText makes it grow to fit.
  EXPECT_GT(button->GetSize().x, 20);  // resized to its caption
}

}  // namespace
