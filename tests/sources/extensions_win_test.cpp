#include "sources/extensions_win.h"

#include <wx/settings.h>
#include <wx/tooltip.h>

#include "core/file_type_list.h"
#include "core/registered_messages.h"
#include "platform/message_bus.h"
#include "tests/sources/sources_fixture.h"
#include "kit/control_listing.h"
#include "kit/monitor_areas.h"
#include "kit/wbutton.h"
#include "kit/wgridreport.h"

// Last: GTK's headers after the program's.
#include "tests/kit/desktop_text_setting.h"

namespace {

class ChooserTest : public SourcesTest {
 protected:
  // Runs the chooser on `list`, `script` acting on it while it is shown;
  // the list it hands back.
  std::string run(const char* list, std::function<void(CExtensionsWin&)> script) {
    CExtensionsWin chooser;
    chooser.setExtensions(list);
    WhenShown<CExtensionsWin> act([&](CExtensionsWin& shown) {
      script(shown);
      if (shown.IsModal()) shown.EndDialog(IDOK);
    });
    EXPECT_EQ(chooser.DoModal(), IDOK);
    EXPECT_TRUE(act.done());
    return chooser.getExtensions();
  }
  static int rowOf(CExtensionsWin& chooser, const std::string& extension) {
    WGridReport& grid = *chooser.extensionGrid();
    for (int row = 0; row < grid.GetNumberRows(); ++row)
      if (grid.table()->cellText(row, kExtensionColumn) == extension) return row;
    return -1;
  }
  static bool shown(CExtensionsWin& chooser, int id) { return chooser.control<WButton>(id)->IsShown(); }
  // A list of 400 types, far longer than its box.
  static std::string longList() {
    std::string list = ".";
    for (int number = 100; number < 500; ++number) {
      list += 'e';
      list += std::to_string(number);
      list += '.';
    }
    return list;
  }
};

}  // namespace

TEST_F(ChooserTest, ClicksOnCellsTickByRowTypeAndDescription) {
  // The all state, then a 'text' type cell: every other extension stays.
  answers = {IDYES};
  EXPECT_EQ(run("", [&](CExtensionsWin& chooser) {
              EXPECT_FALSE(shown(chooser, extids::Accept));
              clickCell(*chooser.extensionGrid(), rowOf(chooser, ".txt"), kTypeColumn);
              EXPECT_EQ(chooser.getExtensions(), ".doc.pdf.");
              EXPECT_TRUE(shown(chooser, extids::Accept));
              EXPECT_TRUE(shown(chooser, extids::Undo));
              EXPECT_EQ(chooser.control<WButton>(extids::ListText)->GetLabel(), ".doc .pdf .");
              chooser.OnCloseButton();
            }),
            ".doc.pdf.");
  EXPECT_EQ(boxes, std::vector<std::string>{text(410)});

  // '.DOC.' and the description of '.rtf', which '.doc' shares.
  EXPECT_EQ(run(".DOC.",
                [&](CExtensionsWin& chooser) {
                  clickCell(*chooser.extensionGrid(), rowOf(chooser, ".rtf"), kDescriptionColumn);
                  chooser.OnAccept();
                }),
            ".DOC.rtf.");

  // Ticking the last unticked row gives the all state.
  EXPECT_EQ(run(".doc.pdf.rtf.",
                [&](CExtensionsWin& chooser) {
                  clickCell(*chooser.extensionGrid(), rowOf(chooser, ".txt"), kTickColumn);
                  EXPECT_EQ(chooser.formatExtensions(), text(kTextAllExtensions));
                  chooser.OnAccept();
                }),
            "");
}

TEST_F(ChooserTest, AListLongerThanItsBoxShowsWholeLinesEndingWithAnEllipsis) {
  const std::string list = longList();
  run(list.c_str(), [&](CExtensionsWin& chooser) {
    WButton& box = *chooser.control<WButton>(extids::ListText);
    ControlInfo drawn;
    box.describe(drawn);
    // No line drawn cut through by the box's bottom edge ...
    EXPECT_LE(drawn.textNeeded.y, box.GetClientSize().y - 4) << drawn.textNeeded.y;
    const std::string shown(box.GetLabel().utf8_str());
    EXPECT_TRUE(shown.starts_with(".e100 .e101 ")) << shown;
    EXPECT_TRUE(shown.ends_with(" \u2026")) << shown;
    // ... and the whole list in the tip.
    ASSERT_NE(box.GetToolTip(), nullptr);
    EXPECT_NE(box.GetToolTip()->GetTip().Find(".e499"), wxNOT_FOUND);
  });
  // A short list shows whole.
  run(".doc.pdf.", [&](CExtensionsWin& chooser) {
    EXPECT_EQ(chooser.control<WButton>(extids::ListText)->GetLabel(), ".doc .pdf .");
  });
}

// On a large-text desktop the tip of a long list would be larger than the
// screen: its lines keep within the width of the chooser's work area and
// within the room under the list's box, where the tip shows, ending with an
// ellipsis where the list goes on.
TEST_F(ChooserTest, TheTipOfALongListFitsTheWorkAreaOnALargeTextDesktop) {
  const std::string list = longList();
  const DesktopTextSetting desktop("Sans 20", 144);
  run(list.c_str(), [&](CExtensionsWin& chooser) {
    WButton& box = *chooser.control<WButton>(extids::ListText);
    // The pointer comes onto the box.
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.SetEventObject(&box);
    box.GetEventHandler()->ProcessEvent(enter);
    ASSERT_NE(box.GetToolTip(), nullptr);
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const wxRect area = workAreaOf(&chooser);
    const wxArrayString lines = wxSplit(box.GetToolTip()->GetTip(), '\n', '\0');
    int lineHeight = 0;
    box.GetTextExtent("Ag", nullptr, &lineHeight, nullptr, nullptr, &font);
    const int room = area.GetBottom() - box.GetScreenRect().GetBottom();
    EXPECT_LE(static_cast<int>(lines.size()) * lineHeight, room) << lines.size() << " lines";
    for (const wxString& line : lines) {
      int width = 0;
      box.GetTextExtent(line, &width, nullptr, nullptr, nullptr, &font);
      EXPECT_LE(width, area.width) << line;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().StartsWith(".e100 .e101 ")) << lines.front();
    EXPECT_TRUE(lines.back().EndsWith(wxString::FromUTF8(" \u2026"))) << lines.back();
  });
}

namespace {

// The line height of `font` as `grid` draws it.
int lineOf(const wxWindow& grid, const wxFont& font) {
  int height = 0;
  grid.GetTextExtent("Ag", nullptr, &height, nullptr, nullptr, &font);
  return height;
}

}  // namespace

// Texts larger by 2.25 make the chooser too high for the screen even in a
// smaller font: the explanation's empty lines are the first height it gives
// up, before the grid's rows, and the grid's headings are in a font as much
// smaller as its rows'.
TEST_F(ChooserTest, OnALargeTextDesktopTheExplanationGivesUpItsEmptyLinesFirst) {
  int standardRatio = 0;
  run("", [&](CExtensionsWin& chooser) {
    const WGridReport& grid = *chooser.extensionGrid();
    standardRatio = 100 * lineOf(grid, grid.GetLabelFont()) / lineOf(grid, grid.GetDefaultCellFont());
  });
  const DesktopTextSetting desktop("Sans 15", 144);
  for (const char* code : {"EN", "ES", "FR"}) {
    SCOPED_TRACE(code);
    LangString::SetDefaultName(std::string("BVLang") + code + ".lng");
    run("", [&](CExtensionsWin& chooser) {
      const WGridReport& grid = *chooser.extensionGrid();
      const int gridHeight = chooser.ConvertDialogToPixels(wxSize(0, 201)).y;
      ASSERT_LT(grid.GetSize().y, gridHeight) << "the grid keeps its height: nothing to give up";
      ControlInfo explanation;
      chooser.control<WButton>(extids::Explanation)->describe(explanation);
      EXPECT_TRUE(explanation.textFits()) << explanation.textNeeded.y << " in " << explanation.textRoom.y;
      EXPECT_LE(explanation.textRoom.y - explanation.textNeeded.y, 1)
          << explanation.textNeeded.y << " in " << explanation.textRoom.y;
      EXPECT_NEAR(100 * lineOf(grid, grid.GetLabelFont()) / lineOf(grid, grid.GetDefaultCellFont()), standardRatio, 10);
    });
  }
  LangString::SetDefaultName("BVLangEN.lng");
}

TEST_F(ChooserTest, CloseAfterChangesAnsweredNoGivesTheInitialList) {
  answers = {IDNO};
  EXPECT_EQ(run(".pdf.", [&](CExtensionsWin& chooser) {
              clickCell(*chooser.extensionGrid(), rowOf(chooser, ".doc"), kExtensionColumn);
              EXPECT_EQ(chooser.getExtensions(), ".pdf.doc.");
              chooser.OnCloseButton();
            }),
            ".pdf.");
}

TEST_F(ChooserTest, NothingTickedIsRefusedByEnterEscapeAndAccept) {
  std::string after;
  const std::string list = run(".DOC.", [&](CExtensionsWin& chooser) {
    clickCell(*chooser.extensionGrid(), rowOf(chooser, ".doc"), kTickColumn);
    EXPECT_EQ(chooser.getExtensions(), kNoExtensionsMarker);
    wxUIActionSimulator input;
    chooser.extensionGrid()->SetFocus();
    settle();
    input.Char(WXK_RETURN);
    settle(30);
    input.Char(WXK_ESCAPE);
    settle(30);
    chooser.OnAccept();
    EXPECT_TRUE(chooser.IsModal() && chooser.IsShown());
    // Space on the focus cell ticks like a click.
    chooser.extensionGrid()->SetGridCursor(rowOf(chooser, ".pdf"), kExtensionColumn);
    chooser.extensionGrid()->SetFocus();
    settle();
    input.Char(WXK_SPACE);
    settle(30);
    EXPECT_EQ(chooser.getExtensions(), ".pdf.");
    chooser.OnSelectAll();
    after = chooser.getExtensions();
    chooser.OnAccept();
  });
  EXPECT_EQ(boxes, (std::vector<std::string>{text(411), text(411), text(411)}));
  EXPECT_EQ(after, "");
  EXPECT_EQ(list, "");
}

TEST_F(ChooserTest, UndoAndSelectNone) {
  answers = {IDYES};
  EXPECT_EQ(run(".doc.", [&](CExtensionsWin& chooser) {
              chooser.OnSelectNone();
              EXPECT_EQ(chooser.getExtensions(), kNoExtensionsMarker);
              chooser.OnUndo();
              EXPECT_EQ(chooser.getExtensions(), ".doc.");
              EXPECT_FALSE(shown(chooser, extids::Undo));
              chooser.OnAccept();
            }),
            ".doc.");
}

// Enter on a button that has the focus presses that button; the chooser
// stays open.
TEST_F(ChooserTest, EnterPressesTheFocusedButton) {
  const struct {
    int button;
    const char* after;
  } cases[] = {{extids::SelectAll, ""}, {extids::SelectNone, kNoExtensionsMarker}, {extids::Undo, ".doc."}};
  for (const auto& c : cases) {
    answers = {IDYES};  // to Undo's question
    std::string pressed;
    run(".doc.", [&](CExtensionsWin& chooser) {
      clickCell(*chooser.extensionGrid(), rowOf(chooser, ".pdf"), kTickColumn);  // a change to undo
      ASSERT_EQ(chooser.getExtensions(), ".doc.pdf.");
      wxWindow* button = chooser.FindWindow(c.button);
      button->SetFocus();
      ASSERT_TRUE(pumpUntil([&] { return button->HasFocus(); })) << c.button;
      wxUIActionSimulator().Char(WXK_RETURN);
      EXPECT_TRUE(pumpUntil([&] { return chooser.getExtensions() == c.after; })) << c.button;
      EXPECT_TRUE(chooser.IsModal() && chooser.IsShown()) << c.button;
      pressed = chooser.getExtensions();
    });
    EXPECT_EQ(pressed, c.after) << c.button;
  }
}

TEST_F(ChooserTest, ACloseRequestWhileTheQuestionIsOpenEndsBoth) {
  installWarningBox(nullptr);
  installWarningDialogs();
  bool boxSeen = false;
  const std::string list = run("", [&](CExtensionsWin& chooser) {
    clickCell(*chooser.extensionGrid(), rowOf(chooser, ".pdf"), kTickColumn);
    WhenShown<CWarningDlg> request([&](CWarningDlg&) {
      boxSeen = chooser.openBox() != nullptr;
      platform::postMessage(chooser.windowHandle(), UWM_CLOSE_CHILD_DIALOG, 0, 0);
    });
    chooser.OnCloseButton();  // asks 410; the request ends the box and the chooser
    EXPECT_TRUE(request.done());
  });
  removeWarningDialogs();
  EXPECT_TRUE(boxSeen);
  EXPECT_EQ(list, "");
  settle();
  for (wxWindow* top : wxTopLevelWindows) EXPECT_FALSE(dynamic_cast<CWarningDlg*>(top) && top->IsShown());
}

TEST_F(ChooserTest, TheTickColumnSortsUntickedRowsFirst) {
  run(".doc.rtf.", [&](CExtensionsWin& chooser) {
    WGridReport& grid = *chooser.extensionGrid();
    grid.SortBy(kTickColumn, true);
    EXPECT_EQ(grid.table()->cellText(0, kExtensionColumn), ".pdf");
    EXPECT_EQ(grid.table()->cellText(3, kExtensionColumn), ".rtf");
    grid.SortBy(kTickColumn, false);
    EXPECT_EQ(grid.table()->cellText(0, kExtensionColumn), ".doc");
    chooser.OnAccept();
  });
}
