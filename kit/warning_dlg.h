// CWarningDlg: the program's one message box (template 519). A kind (0-8)
// chooses its buttons, title icon and check box; its texts come from the
// language module by string id or are given as texts; its answer is IDOK,
// IDCANCEL, IDYES or IDNO plus an apply-to-all flag. showWarningDlg reaches
// it from any thread once installWarningDialogs has run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/scrolwin.h>

#include "core/warning_box.h"
#include "kit/bv_dialog.h"
#include "kit/control_listing.h"

// Control ids of the box.
inline constexpr int kWarnTitleId = 1173;
inline constexpr int kWarnLine1Id = 1174;
inline constexpr int kWarnLine2Id = 1175;
inline constexpr int kWarnCheckId = 1172;
inline constexpr int kWarnCancelId = 1186;
inline constexpr int kWarnOkId = 1108;
inline constexpr int kWarnYesId = 1107;
inline constexpr int kWarnNoId = 1106;
inline constexpr int kWarnYesAllId = 1110;
inline constexpr int kWarnNoAllId = 1109;
// The scrolling area that holds both lines when they are taller than the
// room above the buttons.
inline constexpr int kWarnTextAreaId = 1176;

// The box's text in a scrolling area: each block of text wrapped to the
// area's width in its own font and colour, drawn over the skin background.
// The wheel, the scroll bar and the keys (when it has the focus) move it.
class BoxTextArea : public wxScrolled<wxWindow>, public ListedControl {
 public:
  struct Block {
    wxString text;
    wxFont font;
    wxColour colour;
  };
  BoxTextArea(wxWindow* parent, const wxRect& rect);
  void setBlocks(const std::vector<Block>& blocks);
  int lineCount() const { return static_cast<int>(lines_.size()); }
  // The first and the last line shown whole.
  std::pair<int, int> shownLines() const;
  // The widest line drawn, in pixels, and the width it has.
  int widestLine() const { return widest_; }
  int textWidth() const;
  void describe(ControlInfo& info) const override;

 private:
  struct Line {
    wxString text;
    int block;
    int y;
    int height;
  };
  void onPaint(wxPaintEvent& event);
  int scrolledBy() const;

  std::vector<Block> blocks_;
  std::vector<Line> lines_;
  int widest_ = 0;
  int step_ = 1;
};

class CWarningDlg : public CBVDialog {
 public:
  explicit CWarningDlg(wxWindow* parent = nullptr);

  void setKind(int kind) { kind_ = kind; }
  int kind() const { return kind_; }
  void setTextIds(int message1Id, int message2Id, int titleId);
  // Texts that replace the ids when given (the box keeps copies).
  void setTextPointers(const char* message1, const char* message2, const char* title);
  bool isApplyToAll() const { return applyToAll_; }

  // Fills the texts and lays the message lines out; also for a box that is
  // shown already.
  void setTexts() override;
  void setToolTips() override;
  // The start-up splash (kind 8): made modeless and shown. Its owner
  // destroys it; Escape or a close request only hides it meanwhile.
  bool showSplash();
  // Shows the box modeless (made first, on the heap): it stays until it is
  // answered, then destroys itself; `onEnd` gets the answer as the box goes
  // (its kind's default answer when it goes unanswered).
  bool showModeless(std::function<void(int answer, bool applyToAll)> onEnd);
  ~CWarningDlg() override;
  // Kind 0 answers IDCANCEL without showing anything.
  int DoModal() override;
  void OnOK() override;
  void OnCancel() override;
  // Enter presses the focused button, as Space does; with none focused it
  // answers as Ok does in a box that offers Ok or only the close box. A
  // question (Yes, No ...) is never answered by an Enter that reached no
  // button.
  bool OnEnterKey() override;

 protected:
  bool OnInitDialog() override;
  // No answer has the keys as the box shows: an Enter meant for the window
  // below must not answer its question.
  wxWindow* initialFocus() override { return nullptr; }
  // The box sizes itself to its texts, far below its template's size.
  bool sizesItselfToContent() const override { return true; }

 private:
  void onButton(wxCommandEvent& event);
  // Narrows a box wider than its owner's work area to fit it.
  void fitScreenWidth();
  void fitToText();
  void layoutLines();
  void placeButtons();
  // Moves the lines into a scrolling area when the box cannot grow enough
  // for them (the work area, or kinds 1 and 2 that keep their size).
  void scrollTextWhenTooTall();
  void fillTextArea();

  int kind_ = 2;
  int message1Id_ = kNoTextId;
  int message2Id_ = kNoTextId;
  int titleId_ = 129;
  std::optional<std::string> message1_, message2_, title_;
  bool applyToAll_ = false;
  std::function<void(int answer, bool applyToAll)> onEnd_;
  int templateLine2Bottom_ = 0;
  BoxTextArea* textArea_ = nullptr;
};

// Installs the runner of showWarningDlg: the box is shown on the main thread;
// a worker's call waits there for the answer, or takes the box's default
// answer once the main thread waits for the workers (the box then never
// shows). A worker's box that is queued or showing already (the same kind
// and texts) is not shown a second time: a worker that asks for it again
// gets the answer of the one box. While the main thread is inside long work
// (a sync run, which lets messages through as it goes) a worker's box is
// shown modeless, so that the work goes on under it. Main thread, once the
// wxApp exists.
void installWarningDialogs();
// Removes it; a worker still waiting gets the box's default answer.
void removeWarningDialogs();
