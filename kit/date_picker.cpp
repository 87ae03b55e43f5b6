#include "kit/date_picker.h"

#include <algorithm>
#include <cmath>

#include <wx/dateevt.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "core/app_language.h"

namespace {

const CalendarNames kEnglish{{"January", "February", "March", "April", "May", "June", "July", "August",
                              "September", "October", "November", "December"},
                             {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"},
                             0};
const CalendarNames kSpanish{{"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto",
                              "septiembre", "octubre", "noviembre", "diciembre"},
                             {"do", "lu", "ma", "mi", "ju", "vi", "s\xC3\xA1"},
                             1};
const CalendarNames kFrench{{"janvier", "f\xC3\xA9vrier", "mars", "avril", "mai", "juin", "juillet",
                             "ao\xC3\xBBt", "septembre", "octobre", "novembre", "d\xC3\xA9" "cembre"},
                            {"di", "lu", "ma", "me", "je", "ve", "sa"},
                            1};

constexpr int kWeeks = 6;
constexpr int kMargin = 4;

wxDateTime dayOnly(const wxDateTime& date) { return date.IsValid() ? date.GetDateOnly() : wxDateTime(); }

}  // namespace

std::string CalendarNames::monthTitle(int month, int year) const {
  const std::string name = months[static_cast<std::size_t>(std::clamp(month, 1, 12) - 1)];
  if (this == &kSpanish) return name + " de " + std::to_string(year);
  return name + " " + std::to_string(year);
}

const CalendarNames& calendarNames(std::string_view code) {
  if (code == "ES") return kSpanish;
  if (code == "FR") return kFrench;
  return kEnglish;
}

wxDateTime calendarPageStart(int year, wxDateTime::Month month, int firstWeekday) {
  wxDateTime first(1, month, year);
  const int back = (first.GetWeekDay() - firstWeekday + 7) % 7;
  first -= wxDateSpan::Days(back);
  return first;
}

// The calendar page that drops down from the box: a title with the month
// and arrows to the months before and after, a row of weekday names and six
// weeks of days. Keys: arrows move the day, Page Up and Page Down the month,
// Enter picks, Delete and Backspace empty the box, Escape closes.
class CalendarPopup : public wxWindow, public wxComboPopup {
 public:
  explicit CalendarPopup(WDatePicker& owner) : owner_(owner) {}

  bool Create(wxWindow* parent) override {
    if (!wxWindow::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE | wxWANTS_CHARS))
      return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CalendarPopup::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CalendarPopup::onClick, this);
    Bind(wxEVT_KEY_DOWN, &CalendarPopup::onKey, this);
    return true;
  }
  wxWindow* GetControl() override { return this; }
  void SetStringValue(const wxString&) override {}
  wxString GetStringValue() const override { return owner_.shownText(); }
  wxSize GetAdjustedSize(int minWidth, int, int) override {
    measure();
    return wxSize(std::max(minWidth, 7 * cell_.x + 2 * kMargin + 2), 8 * cell_.y + 2 * kMargin + 2);
  }

  void OnPopup() override {
    // A date typed and not yet taken is the date the page opens on.
    owner_.takeTypedDate();
    names_ = &calendarNames(interfaceLanguageCode());
    focus_ = owner_.shownDate().IsValid() ? owner_.shownDate() : wxDateTime::Today();
    showMonthOf(focus_);
    // The keys stay with the box, which hands them on while the page shows:
    // the box takes them now, whatever had them when the page was clicked
    // open.
    owner_.CallAfter([this] {
      if (owner_.IsPopupShown()) owner_.SetFocus();
    });
  }
  void OnDismiss() override { month_ = wxDateTime(); }

  wxDateTime month() const { return month_; }
  std::string title() const {
    return month_.IsValid() ? names_->monthTitle(month_.GetMonth() + 1, month_.GetYear()) : std::string();
  }
  std::string heading(int column) const {
    const CalendarNames& names = names_ ? *names_ : calendarNames(interfaceLanguageCode());
    return names.weekdays[static_cast<std::size_t>((column + names.firstWeekday) % 7)];
  }

  // The rectangle of a day on the page; empty when the page lacks it.
  wxRect dayRect(const wxDateTime& day) const {
    if (!month_.IsValid() || !day.IsValid()) return {};
    const wxDateTime start = calendarPageStart(month_.GetYear(), month_.GetMonth(), names_->firstWeekday);
    // In whole days, whatever daylight saving time did to the hours between.
    const int index = static_cast<int>(std::lround((dayOnly(day) - start).GetHours() / 24.0));
    if (index < 0 || index >= 7 * kWeeks) return {};
    return {kMargin + (index % 7) * cell_.x, kMargin + (2 + index / 7) * cell_.y, cell_.x, cell_.y};
  }

 private:
  void measure() {
    names_ = &calendarNames(interfaceLanguageCode());
    wxSize widest = GetTextExtent("88");
    for (const std::string& name : names_->weekdays) {
      const wxSize size = GetTextExtent(wxString::FromUTF8(name));
      widest.x = std::max(widest.x, size.x);
    }
    cell_ = wxSize(widest.x + 12, widest.y + 8);
  }

  void showMonthOf(const wxDateTime& day) {
    month_ = wxDateTime(1, day.GetMonth(), day.GetYear());
    Refresh();
  }

  void moveFocus(const wxDateSpan& span) {
    focus_ += span;
    if (focus_.GetMonth() != month_.GetMonth() || focus_.GetYear() != month_.GetYear()) showMonthOf(focus_);
    Refresh();
  }

  wxRect arrowRect(bool next) const {
    const int width = GetClientSize().x;
    return {next ? width - kMargin - cell_.x : kMargin, kMargin, cell_.x, cell_.y};
  }

  void onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxColour back = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    dc.SetBackground(wxBrush(back));
    dc.Clear();
    if (!month_.IsValid()) return;
    wxFont font = GetFont();
    dc.SetTextForeground(text);
    const wxSize client = GetClientSize();
    // The title and its arrows.
    dc.SetFont(font.Bold());
    const wxRect titleRect(kMargin, kMargin, client.x - 2 * kMargin, cell_.y);
    dc.DrawLabel(wxString::FromUTF8(title()), titleRect, wxALIGN_CENTER);
    dc.DrawLabel(wxString::FromUTF8("\xE2\x80\xB9"), arrowRect(false), wxALIGN_CENTER);
    dc.DrawLabel(wxString::FromUTF8("\xE2\x80\xBA"), arrowRect(true), wxALIGN_CENTER);
    // The weekday names.
    dc.SetFont(font);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    for (int column = 0; column < 7; ++column) {
      const wxRect cell(kMargin + column * cell_.x, kMargin + cell_.y, cell_.x, cell_.y);
      dc.DrawLabel(wxString::FromUTF8(heading(column)), cell, wxALIGN_CENTER);
    }
    // The days: those of other months greyed, the date shown marked, the
    // day the keys are on framed.
    const wxDateTime start = calendarPageStart(month_.GetYear(), month_.GetMonth(), names_->firstWeekday);
    const wxDateTime chosen = dayOnly(owner_.date());
    const wxDateTime today = wxDateTime::Today();
    for (int index = 0; index < 7 * kWeeks; ++index) {
      const wxDateTime day = start + wxDateSpan::Days(index);
      const wxRect cell = dayRect(day);
      const bool inMonth = day.GetMonth() == month_.GetMonth();
      wxColour colour = inMonth ? text : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
      if (chosen.IsValid() && day.IsSameDate(chosen)) {
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(cell);
        colour = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
      }
      if (day.IsSameDate(focus_)) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(text));
        dc.DrawRectangle(wxRect(cell).Deflate(1));
      }
      dc.SetFont(day.IsSameDate(today) ? font.Bold() : font);
      dc.SetTextForeground(colour);
      dc.DrawLabel(wxString::Format("%d", day.GetDay()), cell, wxALIGN_CENTER);
    }
  }

  void onClick(wxMouseEvent& event) {
    if (!month_.IsValid()) return;
    const wxPoint at = event.GetPosition();
    if (arrowRect(false).Contains(at)) {
      moveFocus(wxDateSpan::Months(-1));
      return;
    }
    if (arrowRect(true).Contains(at)) {
      moveFocus(wxDateSpan::Months(1));
      return;
    }
    const wxDateTime start = calendarPageStart(month_.GetYear(), month_.GetMonth(), names_->firstWeekday);
    for (int index = 0; index < 7 * kWeeks; ++index) {
      const wxDateTime day = start + wxDateSpan::Days(index);
      if (dayRect(day).Contains(at)) {
        choose(day);
        return;
      }
    }
  }

  void onKey(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
      case WXK_LEFT: moveFocus(wxDateSpan::Days(-1)); break;
      case WXK_RIGHT: moveFocus(wxDateSpan::Days(1)); break;
      case WXK_UP: moveFocus(wxDateSpan::Days(-7)); break;
      case WXK_DOWN: moveFocus(wxDateSpan::Days(7)); break;
      case WXK_PAGEUP: moveFocus(wxDateSpan::Months(-1)); break;
      case WXK_PAGEDOWN: moveFocus(wxDateSpan::Months(1)); break;
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER: choose(focus_); break;
      case WXK_ESCAPE: Dismiss(); break;
      case WXK_DELETE:
      case WXK_BACK: choose(wxDateTime()); break;
      default: event.Skip();
    }
  }

  void choose(const wxDateTime& day) {
    const wxDateTime chosen = dayOnly(day);
    Dismiss();
    owner_.pick(chosen);
  }

  WDatePicker& owner_;
  const CalendarNames* names_ = nullptr;
  wxSize cell_{24, 20};
  wxDateTime month_;  // the first day of the month shown; invalid while closed
  wxDateTime focus_;
};

WDatePicker::WDatePicker(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxComboCtrl(parent, id, wxEmptyString, pos, size, wxTE_PROCESS_ENTER) {
  calendar_ = new CalendarPopup(*this);
  SetPopupControl(calendar_);
  // A typed date is taken by Enter and when the box loses the keys.
  Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { takeTypedDate(); });
  if (wxTextCtrl* text = GetTextCtrl()) {
    text->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
      event.Skip();
      // Not while the calendar takes over: it opens on the typed date.
      if (!IsPopupShown()) CallAfter([this] { takeTypedDate(); });
    });
    // What the user types over a greyed date is no longer greyed.
    text->Bind(wxEVT_TEXT, [this, text](wxCommandEvent& event) {
      event.Skip();
      if (!value_.IsValid() && unset_.IsValid() && text->GetValue() != shownText())
        text->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    });
  }
}

void WDatePicker::takeTypedDate() {
  const wxString typed = wxComboCtrl::GetValue();
  // The greyed date left as it stands is no date typed.
  if (typed == shownText()) return;
  if (typed.Strip(wxString::both).empty()) {
    pick(wxDateTime());
    return;
  }
  const auto day = parseLanguageDate(interfaceLanguageCode(), typed.utf8_string());
  if (!day) {
    // Not a date of this language: the box shows its date again.
    wxBell();
    refreshText();
    return;
  }
  pick(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day->day), static_cast<wxDateTime::Month>(day->month - 1),
                  day->year));
}

void WDatePicker::setDate(const wxDateTime& date) {
  value_ = dayOnly(date);
  unset_ = wxDateTime();
  refreshText();
}

void WDatePicker::showUnsetDate(const wxDateTime& date) {
  value_ = wxDateTime();
  unset_ = dayOnly(date);
  refreshText();
}

void WDatePicker::refreshText() {
  const wxString text = shownText();
  if (wxComboCtrl::GetValue() != text) SetText(text);
  // A date shown but not held is greyed; the colour may change with the
  // same text.
  if (wxTextCtrl* box = GetTextCtrl()) {
    box->SetForegroundColour(value_.IsValid() || !unset_.IsValid()
                                 ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)
                                 : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    box->Refresh();
  }
}

namespace {

wxString dateText(const wxDateTime& day) {
  if (!day.IsValid()) return {};
  return wxString::FromUTF8(languageDateText(interfaceLanguageCode(), day.GetYear(), day.GetMonth() + 1, day.GetDay()));
}

}  // namespace

wxString WDatePicker::valueText() const { return dateText(value_); }

wxString WDatePicker::shownText() const { return dateText(shownDate()); }

wxDateTime WDatePicker::shownMonth() const { return IsPopupShown() ? calendar_->month() : wxDateTime(); }

wxRect WDatePicker::dayRect(const wxDateTime& day) const { return calendar_->dayRect(day); }

std::string WDatePicker::calendarTitle() const { return calendar_->title(); }

std::string WDatePicker::weekdayHeading(int column) const { return calendar_->heading(column); }

void WDatePicker::describe(ControlInfo& info) const { info.text = valueText().utf8_string(); }

void WDatePicker::pick(const wxDateTime& date) {
  value_ = date;
  unset_ = wxDateTime();
  refreshText();
  wxDateEvent event(this, value_, wxEVT_DATE_CHANGED);
  ProcessWindowEvent(event);
}
