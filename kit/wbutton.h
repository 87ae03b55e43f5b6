// WButton: the skinned push button of every window. It draws itself from the
// skin's bitmaps (normal, hot and pressed looks), with an optional caption in
// its own fonts and colours, lightens while the pointer is over it, and
// behaves as a push button, a toggle or one of a radio group. A click reaches
// the parent as an ordinary wxEVT_BUTTON of the button's id, posted when the
// left button is released over the button on which it was pressed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <wx/control.h>
#include <wx/font.h>
#include <wx/timer.h>

#include "kit/control_listing.h"

// Caption layout flags (the values of the system's text drawing).
inline constexpr std::uint32_t DT_LEFT = 0x0;
inline constexpr std::uint32_t DT_CENTER = 0x1;
inline constexpr std::uint32_t DT_RIGHT = 0x2;
inline constexpr std::uint32_t DT_VCENTER = 0x4;
inline constexpr std::uint32_t DT_BOTTOM = 0x8;
inline constexpr std::uint32_t DT_WORDBREAK = 0x10;
inline constexpr std::uint32_t DT_SINGLELINE = 0x20;

// Button styles.
inline constexpr int BS_PUSHBUTTON = 0;
inline constexpr int BS_AUTOCHECKBOX = 3;
inline constexpr int BS_AUTORADIOBUTTON = 9;

// Edges.
inline constexpr int EDGE_RAISED = 5;
inline constexpr int EDGE_SUNKEN = 10;
inline constexpr int BF_RECT = 15;

// Standard cursors the dialogs name.
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_HAND = 32649;

// A font description: height in pixels (negative: character height, as the
// system's), weight 400 normal, 700 bold; an empty face is the desktop's sans.
struct LogFont {
  int height = -12;
  int weight = 700;
  bool italic = false;
  bool underline = false;
  std::string face;
};

class WButton : public wxControl, public ListedControl {
 public:
  WButton(wxWindow* parent, int id, const std::string& text = {}, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize);
  ~WButton() override;

  // Bitmap ids are skin ids; -1 none. A pressed id of -1 takes the normal
  // one, an alternate pressed id of -1 the alternate normal one.
  void SetBitmaps(int normal, int hot, int pressed, std::uint32_t transparent = 0x00FFFF80, int altNormal = -1,
                  int altHot = -1, int altPressed = -1);
  void SetFlatBitmaps(int normal, std::uint32_t transparent, int hot = -1);
  void SetFlatBitmapsAlt(int normal, int hot, int pressed, std::uint32_t transparent, int altNormal, int altHot,
                         int altPressed);
  // Draw the alternate set (alternate pressed when down, hot when hot, each
  // only when set) instead of the main one.
  void SetUseAlternate(bool on);
  // No edges in either state; the caption starts at its rectangle's left.
  void SetFlat();
  void SetHoverCursor(int cursorId);
  // Returns the previous setting.
  bool SetHotLook(bool on);

  // The caption colour (COLORREF) of buttons made from now on; returns the
  // previous one.
  static std::uint32_t SetDefaultTextColour(std::uint32_t colour);
  // This button's caption colour in both states; returns the previous one.
  std::uint32_t SetTextColour(std::uint32_t colour);
  std::uint32_t GetTextColour() const { return normalTextColour_; }
  void SetTextFont(int height, int weight, const char* face = nullptr);
  void SetDownTextFont(int height, int weight, const char* face = nullptr);
  void SetTextFontIndirect(const LogFont& font);
  void SetDownTextFontIndirect(const LogFont& font);
  // The caption's font in the normal state.
  const wxFont& GetTextFont() const { return normalFont_; }
  void SetTextFormat(std::uint32_t flags);
  std::uint32_t GetTextFormat() const { return textFormat_; }

  void SetStyle(int style) { style_ = style; }
  int GetStyle() const { return style_; }
  // A zero-terminated list of control ids of the parent, released when this
  // button goes down; the list must outlive the button.
  void SetRadioGroup(const int* ids) { radioGroup_ = ids; }
  void SetDown(bool down);
  bool IsDown() const { return down_; }
  bool IsHot() const { return hot_; }
  void Redraw();
  // Whether the button takes the keyboard focus (a caption or picture
  // that is never clicked doesn't).
  void SetTakesFocus(bool takes) { takesFocus_ = takes; }
  bool AcceptsFocus() const override { return takesFocus_ && wxControl::AcceptsFocus(); }
  // Sets the caption without resizing (the window text).
  void SetLabel(const wxString& label) override;

  // Sets the caption and, unless the size is fixed, resizes the button to
  // fit bitmap and caption (wrapping a caption too wide for the window).
  void SetText(const std::string& text);
  // Clicks the button as a press and release on it do (posted, so the
  // click is handled after the key or event that made it).
  void postClick();
  // A press from the keyboard (Space released on the button, Enter on it):
  // what a click does, a check or radio button included.
  void pressFromKeyboard();
  std::string GetText() const { return text_; }
  // The window rectangle (parent coordinates) that fits bitmap and caption
  // in the font the caption is drawn in (a fixed-size button's is kept
  // within its height); with `resize` the button takes that size, keeping
  // its top-left corner.
  wxRect SizeToContent(bool resize);
  // Keeps the button's size whatever its caption.
  void SetFixedSize(bool fixed) { fixedSize_ = fixed; }
  // Puts the image above the caption instead of to its left.
  void SetImageAbove(bool above);
  // A picture beside the text stands in a column at least this wide, so
  // that the texts of buttons with pictures of different widths line up.
  void SetPictureColumn(int width) { pictureColumn_ = width; }
  // A picture taller than the button loses rows from its middle rather than
  // from its ends (a tab shortened in a low window keeps its rounded ends,
  // its sign and its arrow).
  void SetSqueezesPicture(bool squeezes) { squeezesPicture_ = squeezes; }

  // The size the caption takes in its normal font and text format when it
  // has `width` pixels.
  wxSize CaptionExtent(int width) const;

  // The bitmap drawn in the current state, -1 none.
  int drawnBitmapId() const;
  // Whether the drawn bitmap is tinted for the hot look.
  bool drawsTinted() const;

  // Told of hot-state changes (code 1 hot, 0 not) and of presses (code 1
  // down, 0 up). Public, as the dialogs set them directly.
  std::function<int(int code, WButton& button)> hoverCallback;
  std::function<int(int code, WButton& button)> pressCallback;

  void describe(ControlInfo& info) const override;

 protected:
  virtual void Draw(wxDC& dc);
  wxSize DoGetBestSize() const override;

 private:
  struct Layout;
  Layout layout(wxDC& dc) const;
  int stateBitmapId() const;
  void setHot(bool hot);
  void releaseRadioGroup();
  void makeFont(wxFont& font, const LogFont& description);
  // The font the text is drawn in: a fixed-size button's is brought down,
  // not below the standard size, until a line fits the button's height.
  wxFont shownFont(bool down) const;
  // Whether a fixed-size button's single line is too wide for `width` in
  // `dc`'s font: it is drawn cut with an ellipsis, the whole text its tip.
  bool cutsLine(wxDC& dc, const std::string& shown, int width) const;
  void showWholeTextInTip(bool cut);
  const wxBitmap& bitmapFor(int id) const;

  void onPaint(wxPaintEvent& event);
  void onLeftDown(wxMouseEvent& event);
  void onLeftUp(wxMouseEvent& event);
  void onMotion(wxMouseEvent& event);
  void onLeave(wxMouseEvent& event);
  void onCaptureLost(wxMouseCaptureLostEvent& event);
  void onTimer(wxTimerEvent& event);
  void onKeyUp(wxKeyEvent& event);

  bool down_ = false;
  bool pressedHere_ = false;  // the left button went down on this button
  // While pressed: whether the pointer's last known place is on the button.
  bool pressedPointerInside_ = false;
  // Space went down while this button had the keys: its release clicks.
  bool spacePressedHere_ = false;
  int style_ = BS_PUSHBUTTON;
  const int* radioGroup_ = nullptr;
  int normalId_ = -1, hotId_ = -1, pressedId_ = -1;
  int altNormalId_ = -1, altHotId_ = -1, altPressedId_ = -1;
  bool useAlternate_ = false;
  std::uint32_t transparent_ = 0x00FFFF80;
  LogFont normalFontDesc_, downFontDesc_;
  wxFont normalFont_, downFont_;
  std::uint32_t normalTextColour_ = 0, downTextColour_ = 0;
  int downEdge_ = EDGE_SUNKEN, normalEdge_ = EDGE_RAISED;
  bool hotLook_ = true;
  std::uint32_t textFormat_ = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  bool hot_ = false;
  int hoverCursor_ = 0;
  int outsideTicks_ = 0;
  wxTimer hoverTimer_;
  bool fixedSize_ = false;
  bool tipIsWholeText_ = false;  // the tip was set to show a cut text whole
  bool imageAbove_ = false;
  int pictureColumn_ = 0;
  bool squeezesPicture_ = false;
  std::string text_;
  bool takesFocus_ = true;
  mutable std::map<int, wxBitmap> loaded_;  // the skin's bitmaps by id
  mutable std::map<int, wxBitmap> tinted_;  // hot looks made from normal bitmaps
};
