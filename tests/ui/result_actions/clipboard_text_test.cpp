// The text that "Copy the text" puts on the clipboard for a web page: its
// words as a browser shows them, neither glued across tags nor with
// character references left as they stand.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/test_support.h"
#include "ui/result_clipboard_text.h"

TEST(ClipboardText, AWebPageGivesItsWordsAndCharacters) {
  testsupport::TempFolder folder;
  const std::string page = folder.path() + "/news.html";
  std::ofstream(page) << "<html><head><title>News</title></head><body>\n"
                         "<h1>GNOME</h1><h2>Module</h2>\n"
                         "<p>Price:&nbsp;5&nbsp;&euro; &mdash; caf&#233;<br>next <b>line</b></p>\n"
                         "</body></html>\n";
  EXPECT_EQ(filesText({page}, "none"), page + "\r\n\r\nNews GNOME Module Price:\u00a0" "5\u00a0\u20ac \u2014 caf\u00e9 "
                                              "next line \r\n********************************\r\n");
}
