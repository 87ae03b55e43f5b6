#include "wlib/markup.h"

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <string>

#include "wlib/utf8.h"

namespace {

// The element tree under the cursor's current level, as one line of text:
// tag names, the attributes asked for, and the data of leaf elements.
std::string dumpLevel(MarkupDoc& doc) {
  std::string out;
  while (doc.FindElem()) {
    out.append(1, '(').append(doc.GetTagName());
    for (const char* attrib : {"name", "value", "default", "k"}) {
      const std::string v = doc.GetAttrib(attrib);
      if (!v.empty()) out += std::string(" ") + attrib + "=" + v;
    }
    const std::string data = doc.GetData();
    if (!data.empty()) out += " [" + data + "]";
    doc.IntoElem();
    out += dumpLevel(doc);
    doc.OutOfElem();
    out += ")";
  }
  return out;
}

std::string dump(MarkupDoc& doc) {
  doc.ResetPos();
  std::string out = dumpLevel(doc);
  doc.ResetPos();
  return out;
}

// The edited document must read the same as its own text parsed afresh:
// this checks that every edit kept the element index in step with the text.
void expectIndexMatchesText(MarkupDoc& doc) {
  MarkupDoc fresh;
  ASSERT_TRUE(fresh.SetDoc(doc.GetDoc())) << fresh.GetError() << "\n" << doc.GetDoc();
  EXPECT_EQ(dump(doc), dump(fresh));
}

TEST(MarkupDoc, BuildsFromEmptyDocumentLineByLine) {
  MarkupDoc doc;
  EXPECT_FALSE(doc.SetDoc(""));
  EXPECT_EQ(doc.GetError(), "");
  EXPECT_FALSE(doc.FindElem());
  EXPECT_FALSE(doc.IsWellFormed());

  ASSERT_TRUE(doc.AddElem("Settings"));
  EXPECT_EQ(doc.GetDoc(), "<Settings/>\r\n");
  EXPECT_TRUE(doc.IsWellFormed());

  ASSERT_TRUE(doc.AddChildElem("Section"));
  EXPECT_EQ(doc.GetDoc(), "<Settings>\r\n<Section/>\r\n</Settings>\r\n");
  ASSERT_TRUE(doc.SetChildAttrib("name", "Config"));
  EXPECT_EQ(doc.GetDoc(), "<Settings>\r\n<Section name=\"Config\"/>\r\n</Settings>\r\n");

  ASSERT_TRUE(doc.AddChildElem("Section"));
  ASSERT_TRUE(doc.SetChildAttrib("name", "Paths"));
  EXPECT_EQ(doc.GetDoc(),
            "<Settings>\r\n<Section name=\"Config\"/>\r\n<Section name=\"Paths\"/>\r\n</Settings>\r\n");
  expectIndexMatchesText(doc);
}

TEST(MarkupDoc, ParseErrors) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"<a><b></a>", "End tag does not correspond to b"},
      {"<a>", "Element tag not found"},
      {"no markup at all", "Element tag not found"},
      {"<", "Abrupt end within tag"},
      {"<a>< ", "Abrupt end within tag"},
      {"<'a'>", "Tag starts with quote"},
      {"<!-- never closed <a/>", "Invalid node"},
      {"<?", "Invalid node"},
      {"<a", "End of tag not found"},
      {"<a></a", "End tag not completed for element a"},
      {"<a><b/></ab>", "End tag does not correspond to a"},
  };
  for (const auto& c : cases) {
    MarkupDoc doc;
    EXPECT_FALSE(doc.SetDoc(c.text)) << c.text;
    EXPECT_EQ(doc.GetError(), c.error) << c.text;
    EXPECT_EQ(doc.GetDoc(), c.text);
    EXPECT_FALSE(doc.FindElem()) << c.text;
    EXPECT_EQ(doc.GetAttrib("a"), "");
  }
}

TEST(MarkupDoc, EndTagInPlaceOfRootFailsWithoutMessage) {
  MarkupDoc doc;
  EXPECT_FALSE(doc.SetDoc("<a>"));
  EXPECT_FALSE(doc.SetDoc("</a>"));
  EXPECT_EQ(doc.GetError(), "Element tag not found");  // the earlier message stays
}

std::string nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

TEST(MarkupDoc, RefusesNestingBeyondTheLimit) {
  MarkupDoc doc;
  EXPECT_TRUE(doc.SetDoc(nested(MarkupDoc::kMaxDepth))) << doc.GetError();
  EXPECT_FALSE(doc.SetDoc(nested(MarkupDoc::kMaxDepth + 1)));
  EXPECT_EQ(doc.GetError(), "Elements nested too deeply");
  // Far deeper than any stack would take by recursion.
  EXPECT_FALSE(doc.SetDoc(nested(500'000)));
  EXPECT_EQ(doc.GetError(), "Elements nested too deeply");
}

TEST(MarkupDoc, ReadsAcrossSpecialNodes) {
  MarkupDoc doc;
  const char* text =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE list [ <!ELEMENT list ANY> <!ATTLIST x k CDATA \"]>\"> ]>\n"
      "<!-- a comment with <tags> -->\n"
      "<list k='single'>\n"
      "<?pi inside ?>\n"
      "<x k=\"1\">a &lt;b&gt; &amp; &apos;c&apos; &quot;d&quot; &#65; &unknown; &amp</x>\n"
      "<x k=\"2\">  <![CDATA[raw <text> &amp; kept]]> ignored</x>\n"
      "<y/>\n"
      "<x k=\"3\"><![CDATA[short]]></x>\n"
      "</list>\n"
      "trailing text <is> ignored";
  ASSERT_TRUE(doc.SetDoc(text)) << doc.GetError();
  EXPECT_EQ(doc.GetDoc(), text);
  ASSERT_TRUE(doc.FindElem("list"));
  EXPECT_EQ(doc.GetAttrib("k"), "single");
  EXPECT_EQ(doc.GetData(), "");  // an element with children
  ASSERT_TRUE(doc.FindChildElem("x"));
  EXPECT_EQ(doc.GetChildAttrib("k"), "1");
  ASSERT_TRUE(doc.IntoElem());
  EXPECT_EQ(doc.GetTagName(), "x");
  EXPECT_EQ(doc.GetData(), "a <b> & 'c' \"d\" A &unknown; &amp");
  ASSERT_TRUE(doc.FindElem("x"));
  EXPECT_EQ(doc.GetData(), "raw <text> &amp; kept");
  ASSERT_TRUE(doc.FindElem());
  EXPECT_EQ(doc.GetTagName(), "y");
  EXPECT_EQ(doc.GetData(), "");
  ASSERT_TRUE(doc.FindElem("x"));
  EXPECT_EQ(doc.GetAttrib("k"), "3");
  EXPECT_EQ(doc.GetData(), "short");
  EXPECT_FALSE(doc.FindElem());
  ASSERT_TRUE(doc.OutOfElem());
  EXPECT_EQ(doc.GetTagName(), "list");
  EXPECT_FALSE(doc.OutOfElem());
}

TEST(MarkupDoc, FindMatchesWholeNamesAndKeepsPositionOnFailure) {
  MarkupDoc doc;
  ASSERT_TRUE(doc.SetDoc("<r><Entry2 k=\"a\"/><Entry k=\"b\"/><En k=\"c\"/><Entry k=\"d\"/></r>"));
  ASSERT_TRUE(doc.FindChildElem("Entry"));
  EXPECT_EQ(doc.GetChildAttrib("k"), "b");
  ASSERT_TRUE(doc.FindChildElem("Entry"));
  EXPECT_EQ(doc.GetChildAttrib("k"), "d");
  EXPECT_FALSE(doc.FindChildElem("Entry"));
  EXPECT_EQ(doc.GetChildAttrib("k"), "d");
  EXPECT_EQ(doc.GetTagName(), "r");
  EXPECT_FALSE(doc.FindElem("r"));  // no second root
  EXPECT_EQ(doc.GetTagName(), "r");
}

TEST(MarkupDoc, FindChildAtDocumentLevelFindsOnlyTheRoot) {
  MarkupDoc doc;
  ASSERT_TRUE(doc.SetDoc("<r><c/></r>"));
  ASSERT_TRUE(doc.FindElem());
  ASSERT_TRUE(doc.IntoElem());   // into r, before c
  ASSERT_TRUE(doc.FindElem("c"));
  ASSERT_TRUE(doc.IntoElem());   // into the empty c: nothing to find
  EXPECT_FALSE(doc.FindChildElem("c"));
  EXPECT_TRUE(doc.FindChildElem("r"));
  EXPECT_EQ(doc.GetTagName(), "");
}

TEST(MarkupDoc, AttributeLookupRules) {
  MarkupDoc doc;
  ASSERT_TRUE(doc.SetDoc("<e bare=value q=\"&quot;x&quot;\" num='&#65;' x=\"1\" x=\"2\" gap = \"g\" "
                         "a-b=\"dash\"><c/></e>"));
  ASSERT_TRUE(doc.FindElem());
  EXPECT_EQ(doc.GetAttrib("bare"), "");
  EXPECT_EQ(doc.GetAttrib("q"), "\"x\"");
  EXPECT_EQ(doc.GetAttrib("num"), "A");
  EXPECT_EQ(doc.GetAttrib("x"), "1");
  EXPECT_EQ(doc.GetAttrib("gap"), "g");
  EXPECT_EQ(doc.GetAttrib("a-b"), "dash");
  EXPECT_EQ(doc.GetAttrib("missing"), "");
  EXPECT_EQ(doc.GetChildAttrib("x"), "");  // no child position yet
}

TEST(MarkupDoc, GreaterThanInAttributeEndsTheTagEarly) {
  MarkupDoc doc;
  ASSERT_TRUE(doc.SetDoc("<r><a b=\"1>2\">t</a></r>"));
  ASSERT_TRUE(doc.FindChildElem("a"));
  ASSERT_TRUE(doc.IntoElem());
  EXPECT_EQ(doc.GetData(), "2\">t");
  EXPECT_EQ(doc.GetAttrib("b"), "1>2");
  // Rewriting such a value would cut through the element: refused.
  EXPECT_FALSE(doc.SetAttrib("b", "x"));
  ASSERT_TRUE(doc.SetDoc("<a b=\"x>never closed</a>"));
  ASSERT_TRUE(doc.FindElem());
  EXPECT_FALSE(doc.SetAttrib("b", ""));
  EXPECT_EQ(doc.GetDoc(), "<a b=\"x>never closed</a>");
  EXPECT_EQ(doc.GetData(), "never closed");
}

TEST(MarkupDoc, AttributeValuesRoundTripEscaped) {
  MarkupDoc doc;
  ASSERT_TRUE(doc.AddElem("r"));
  const std::string value = "<a & 'b' \"c\"> &amp;lt;";
  ASSERT_TRUE(doc.SetAttrib("v", value));
  EXPECT_EQ(doc.GetDoc(), "<r v=\"&lt;a &amp; &apos;b&apos; &quot;c&quot;&gt; &amp;amp;lt;\"/>\r\n");
  EXPECT_EQ(doc.GetAttrib("v"), value);
  // Replacing keeps the quote characters that were there.
  ASSERT_TRUE(doc.SetDoc("<r v='old' w=\"x\"/>"));
  ASSERT_TRUE(doc.FindElem());
  ASSERT_TRUE(doc.SetAttrib("v", "new & longer"));
  EXPECT_EQ(doc.GetDoc(), "<r v='new &amp; longer' w=\"x\"/>");
  ASSERT_TRUE(doc.SetAttrib("v", ""));
  EXPECT_EQ(doc.GetDoc(), "<r v='' w=\"x\"/>");
  EXPECT_EQ(doc.GetAttrib("w"), "x");
  ASSERT_TRUE(doc.SetAttrib("n", "1"));
  EXPECT_EQ(doc.GetDoc(), "<r v='' w=\"x\" n=\"1\"/>");
  expectIndexMatchesText(doc);
}

TEST(MarkupDoc, EditsWithoutAnElementChangeNothing) {
  MarkupDoc doc;
  ASSERT_TRUE(doc.SetDoc("<r/>"));
  EXPECT_FALSE(doc.SetAttrib("a", "1"));
  EXPECT_FALSE(doc.SetChildAttrib("a", "1"));
  EXPECT_FALSE(doc.AddChildElem("c"));
  EXPECT_FALSE(doc.AddElem("second"));  // the document has a root
  EXPECT_EQ(doc.GetDoc(), "<r/>");
}

TEST(MarkupDoc, AddAfterFailedParseAppendsRootAfterKeptText) {
  MarkupDoc doc;
  EXPECT_FALSE(doc.SetDoc("<Settings><Section>"));
  ASSERT_TRUE(doc.AddElem("Settings"));
  EXPECT_EQ(doc.GetDoc(), "<Settings><Section><Settings/>\r\n");
  ASSERT_TRUE(doc.AddChildElem("Section"));
  EXPECT_EQ(doc.GetDoc(), "<Settings><Section><Settings>\r\n<Section/>\r\n</Settings>\r\n");
}

TEST(MarkupDoc, AddsIntoEveryKindOfContainer) {
  MarkupDoc doc;
  ASSERT_TRUE(doc.SetDoc("<r>\n<a></a>\n<b>text</b>\n<c k=\"1\">\n<d/>\n</c>\n</r>\n"));
  ASSERT_TRUE(doc.FindChildElem("a"));
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.AddChildElem("in-a", "x<y"));  // start tag directly followed by end tag
  ASSERT_TRUE(doc.FindElem("b"));
  ASSERT_TRUE(doc.AddChildElem("in-b"));          // after the text
  ASSERT_TRUE(doc.FindElem("c"));
  ASSERT_TRUE(doc.AddChildElem("last"));          // after the last child
  EXPECT_FALSE(doc.FindChildElem());              // it became the child position
  ASSERT_TRUE(doc.SetAttrib("k", "a much longer value than before"));
  ASSERT_TRUE(doc.AddElem("after-c"));            // a sibling after the main element
  ASSERT_TRUE(doc.AddChildElem("under"));         // splits the new empty element
  EXPECT_EQ(doc.GetDoc(),
            "<r>\n<a>\r\n<in-a>x&lt;y</in-a>\r\n</a>\n<b>text<in-b/>\r\n</b>\n"
            "<c k=\"a much longer value than before\">\n<d/>\n<last/>\r\n</c>\n"
            "<after-c>\r\n<under/>\r\n</after-c>\r\n</r>\n");
  ASSERT_TRUE(doc.OutOfElem());
  EXPECT_EQ(doc.GetTagName(), "r");
  expectIndexMatchesText(doc);

  doc.ResetPos();
  ASSERT_TRUE(doc.FindChildElem("a"));
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindChildElem("in-a"));
  ASSERT_TRUE(doc.IntoElem());
  EXPECT_EQ(doc.GetData(), "x<y");
}

TEST(MarkupDoc, ManyEditsKeepTheIndexInStep) {
  MarkupDoc doc;
  ASSERT_TRUE(doc.AddElem("Settings"));
  for (int s = 0; s < 5; ++s) {
    doc.ResetPos();
    ASSERT_TRUE(doc.FindElem());
    while (doc.FindChildElem()) {}
    ASSERT_TRUE(doc.AddChildElem("Section"));
    ASSERT_TRUE(doc.SetChildAttrib("name", 's' + std::to_string(s)));
    ASSERT_TRUE(doc.IntoElem());
    for (int e = 0; e < 5; ++e) {
      ASSERT_TRUE(doc.AddChildElem("Entry"));
      ASSERT_TRUE(doc.SetChildAttrib("name", 'e' + std::to_string(e)));
      ASSERT_TRUE(doc.SetChildAttrib("value", std::string(static_cast<size_t>(e * 3), 'v')));
    }
    // Rewrite an earlier entry with values of other lengths.
    doc.ResetPos();
    ASSERT_TRUE(doc.FindChildElem("Section"));
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.FindChildElem("Entry"));
    ASSERT_TRUE(doc.SetChildAttrib("value", std::string(static_cast<size_t>(s * 7), 'w')));
    ASSERT_TRUE(doc.SetChildAttrib("default", s % 2 ? "" : "d&d"));
  }
  expectIndexMatchesText(doc);
}

TEST(MarkupDoc, AssignmentCopiesTextIndexAndPositions) {
  MarkupDoc doc;
  ASSERT_TRUE(doc.SetDoc("<r><a/><b/></r>"));
  ASSERT_TRUE(doc.FindChildElem("b"));
  MarkupDoc copy;
  copy = doc;
  EXPECT_EQ(copy.GetDoc(), doc.GetDoc());
  ASSERT_TRUE(copy.SetChildAttrib("k", "1"));
  EXPECT_EQ(copy.GetDoc(), "<r><a/><b k=\"1\"/></r>");
  EXPECT_EQ(doc.GetDoc(), "<r><a/><b/></r>");
}

TEST(MarkupDoc, CopiesAnElementsSubTreeIntoAnotherDocumentUnchanged) {
  const std::string unknown = "<Extra k=\"1 &amp; 2\">\r\n  <Inner><![CDATA[a<b]]></Inner>\r\n<!-- note -->tail\r\n</Extra>";
  MarkupDoc from;
  ASSERT_TRUE(from.SetDoc("<r>\n<known/>\n" + unknown + "\n</r>\n"));
  ASSERT_TRUE(from.FindElem());
  ASSERT_TRUE(from.IntoElem());
  ASSERT_TRUE(from.FindElem("Extra"));
  EXPECT_EQ(from.GetSubDoc(), unknown);

  // Into an empty element, after a child, and before a later one.
  MarkupDoc to;
  ASSERT_TRUE(to.AddElem("root"));
  ASSERT_TRUE(to.AddChildSubDoc(from.GetSubDoc()));
  ASSERT_TRUE(to.AddChildElem("after", "x"));
  ASSERT_TRUE(to.IntoElem());
  EXPECT_EQ(to.GetTagName(), "after");
  ASSERT_TRUE(to.OutOfElem());
  EXPECT_EQ(to.GetDoc(), "<root>\r\n" + unknown + "\r\n<after>x</after>\r\n</root>\r\n");
  expectIndexMatchesText(to);
  // What it holds can be walked at once.
  to.ResetPos();
  ASSERT_TRUE(to.FindChildElem("Extra"));
  EXPECT_EQ(to.GetChildAttrib("k"), "1 & 2");
  ASSERT_TRUE(to.IntoElem());
  ASSERT_TRUE(to.FindChildElem("Inner"));
  ASSERT_TRUE(to.IntoElem());
  EXPECT_EQ(to.GetData(), "a<b");

  // Only one whole element is taken.
  MarkupDoc other;
  ASSERT_TRUE(other.AddElem("root"));
  for (const char* refused : {"", "text", "<a>", "<a/><b/>", " <a/>", "<a/> ", "<?pi?><a/>", "<a></b>"})
    EXPECT_FALSE(other.AddChildSubDoc(refused)) << refused;
  EXPECT_EQ(other.GetDoc(), "<root/>\r\n");
  MarkupDoc nowhere;
  EXPECT_FALSE(nowhere.AddChildSubDoc("<a/>"));
}

TEST(MarkupDoc, NamesTheAttributesInTheirOrder) {
  MarkupDoc doc;
  ASSERT_TRUE(doc.SetDoc("<r b=\"1\" a = '2' c=\"x&amp;y\" b=\"3\" broken=z d=\"\"><x/></r>"));
  EXPECT_TRUE(doc.GetAttribNames().empty());  // no main element yet
  ASSERT_TRUE(doc.FindElem());
  EXPECT_EQ(doc.GetAttribNames(), (std::vector<std::string>{"b", "a", "c", "d"}));
  for (const std::string& name : doc.GetAttribNames()) EXPECT_TRUE(doc.GetAttrib(name) != "" || name == "d");
  ASSERT_TRUE(doc.FindChildElem());
  ASSERT_TRUE(doc.IntoElem());
  EXPECT_TRUE(doc.GetAttribNames().empty());
}

TEST(MarkupDoc, ACopiedSubTreeMustFitUnderTheDepthLimit) {
  std::string deep;
  for (int i = 0; i < MarkupDoc::kMaxDepth - 1; ++i) deep += "<d>";
  for (int i = 0; i < MarkupDoc::kMaxDepth - 1; ++i) deep += "</d>";
  MarkupDoc doc;
  ASSERT_TRUE(doc.AddElem("root"));
  ASSERT_TRUE(doc.AddChildSubDoc(deep));  // root + 255 levels
  ASSERT_TRUE(doc.AddChildElem("x"));
  ASSERT_TRUE(doc.IntoElem());
  EXPECT_FALSE(doc.AddChildSubDoc(deep));  // one level too deep
  expectIndexMatchesText(doc);
}

// Whether every byte of `text` belongs to a well-formed UTF-8 character.
bool isValidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = utf8WellFormedLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

TEST(MarkupDoc, ReadsNumericCharacterReferencesAsCharacters) {
  const struct {
    const char* written;
    const char* read;
  } cases[] = {
      {"caf&#233;", "caf\xC3\xA9"},
      {"caf&#xE9;&#XE9;", "caf\xC3\xA9\xC3\xA9"},
      {"&#8364; &#x1F600;", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a&#13;&#10;b", "a\r\nb"},
      // References to no character, and no references, stay as they are.
      {"&#0; &#xD800; &#x110000; &#99999999999;", "&#0; &#xD800; &#x110000; &#99999999999;"},
      {"&#65 &#; &#x; &#xG1; &#", "&#65 &#; &#x; &#xG1; &#"},
  };
  for (const auto& c : cases) {
    MarkupDoc doc;
    ASSERT_TRUE(doc.SetDoc(std::string("<r a=\"") + c.written + "\">" + c.written + "</r>"));
    ASSERT_TRUE(doc.FindElem());
    EXPECT_EQ(doc.GetData(), c.read) << c.written;
    EXPECT_EQ(doc.GetAttrib("a"), c.read) << c.written;
  }
}

// A name in a single-byte code page, or a file name that is no UTF-8, is
// written as valid UTF-8 and reads back byte for byte.
TEST(MarkupDoc, TextThatIsNotUtf8IsWrittenAsUtf8AndReadsBackAsItWas) {
  const std::string values[] = {
      "caf\xE9 \xFC" "ber",           // Latin-1
      "\x93quoted\x94 \x80",          // Windows-1252
      "\xC3\xA9t\xC3\xA9 \xE9t\xE9",  // UTF-8 and Latin-1 side by side
      "\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82",  // overlong, surrogate, too high, cut short
      "&#xEFE9; \xEE\xBF\xA9",        // the reference and the character the program's own escape uses
  };
  for (const std::string& value : values) {
    MarkupDoc doc;
    ASSERT_TRUE(doc.AddElem("r"));
    ASSERT_TRUE(doc.SetAttrib("a", value));
    ASSERT_TRUE(doc.AddChildElem("c", value));
    EXPECT_TRUE(isValidUtf8(doc.GetDoc())) << doc.GetDoc();
    MarkupDoc back;
    ASSERT_TRUE(back.SetDoc(doc.GetDoc()));
    ASSERT_TRUE(back.FindElem());
    EXPECT_EQ(back.GetAttrib("a"), value);
    ASSERT_TRUE(back.FindChildElem("c"));
    ASSERT_TRUE(back.IntoElem());
    EXPECT_EQ(back.GetData(), value);
  }
}

// A list file is written element by element at the end of its document; the
// work for each must not grow with the elements already written, or a save
// of a long list freezes the window for seconds. Measured in the thread's
// own processor time, which a busy machine doesn't stretch.
TEST(MarkupDoc, WritingAListTakesTimeInProportionToItsLength) {
  const auto secondsToWrite = [](int items) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
      timespec start{}, end{};
      ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
      MarkupDoc doc;
      doc.AddElem("List");
      doc.SetAttrib("Ver", "1");
      doc.AddChildElem("Folder");
      doc.IntoElem();
      doc.SetAttrib("Name", "root");
      for (int i = 0; i < items; ++i) {
        doc.AddChildElem("File");
        doc.IntoElem();
        doc.SetAttrib("Name", "report " + std::to_string(i) + ".pdf");
        doc.AddChildElem("Path", "/home/user/docs/report " + std::to_string(i) + ".pdf");
        doc.AddChildElem("External", "N");
        doc.OutOfElem();
      }
      ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
      best = std::min(best, static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9);
    }
    return best;
  };
  const double small = secondsToWrite(2500);
  const double large = secondsToWrite(20000);
  // Eight times the items: about eight times the time when each element
  // costs the same, sixty-four times when it costs in proportion to what
  // is already there.
  EXPECT_LT(large, 20 * small + 0.05) << "2,500 items: " << small << " s, 20,000 items: " << large << " s";
}

TEST(MarkupFileImage, WritesTextModeLineBreaks) {
  EXPECT_EQ(markupFileImage("<a>\r\n<b/>\r\n</a>\r\n"),
            "<?xml version=\"1.0\"?>\r\n<a>\r\r\n<b/>\r\r\n</a>\r\r\n\r\n");
  EXPECT_EQ(markupFileImage("<a>\n</a>"), "<?xml version=\"1.0\"?>\r\n<a>\r\n</a>\r\n");
}

TEST(MarkupFileImage, TheTextOfAnImageWritesBackToTheSameBytes) {
  for (const std::string image : {"<a>\r\r\n<b/>\r\r\n</a>\r\r\n", "<a>\r\n</a>\r\n", "<a>x\ry</a>\r"}) {
    const std::string text = markupTextOfFileImage(image);
    EXPECT_EQ(markupFileImage(text), "<?xml version=\"1.0\"?>\r\n" + image + "\r\n") << text;
  }
  EXPECT_EQ(markupTextOfFileImage("<a>\n</a>"), "<a>\n</a>");  // LF alone stays
}

}  // namespace
