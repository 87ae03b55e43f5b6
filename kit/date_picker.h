// WDatePicker: a date box with a calendar that drops down from it, both in
// the interface language whatever locales the system has: the box shows the
// date in the language's short form, the calendar the language's month and
// weekday names and first day of the week. The calendar opens on the month
// of the date shown, or on today's when the box shows none.
//
// The box may show no date (date() is then invalid). A date can be typed in
// the language's short form: Enter or leaving the box takes it (an empty
// box: no date; a text that is no date gives the date shown back). The
// calendar opens by a click on the button, Alt+Down or F4, and takes the
// keys while it shows: arrows move the day, Page Up and Page Down the
// month, Enter picks, Delete or Backspace empty the box, Escape closes it.
// A date the user picks, types or empties sends wxEVT_DATE_CHANGED; setDate
// sends nothing.
// Holding no date, the box may still show one greyed (showUnsetDate): a
// date that governs from elsewhere, which the calendar then opens on.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include <wx/combo.h>
#include <wx/datetime.h>

#include "kit/control_listing.h"

// The calendar's words in one language.
struct CalendarNames {
  std::array<std::string, 12> months;   // January first
  std::array<std::string, 7> weekdays;  // abbreviated, Sunday first
  int firstWeekday = 0;                 // 0 Sunday, 1 Monday
  std::string monthTitle(int month, int year) const;  // month 1 to 12
};

// The words of the language of `code` ("EN", "ES", "FR"; others English).
const CalendarNames& calendarNames(std::string_view code);

// The first day shown in the six weeks of a month's page: the first day of
// the week on or before the month's first day.
wxDateTime calendarPageStart(int year, wxDateTime::Month month, int firstWeekday);

class CalendarPopup;

class WDatePicker : public wxComboCtrl, public ListedControl {
 public:
  WDatePicker(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);

  // The date shown (its day), invalid when none.
  wxDateTime date() const { return value_; }
  // Shows `date`'s day, or no date for an invalid one. Sends no event.
  void setDate(const wxDateTime& date);
  // Holds no date and shows `date`'s day greyed (nothing for an invalid
  // one). Sends no event.
  void showUnsetDate(const wxDateTime& date);
  // The day shown, held or greyed; invalid when the box is empty.
  wxDateTime shownDate() const { return value_.IsValid() ? value_ : unset_; }
  // Writes the date again in the interface language (after a change of language).
  void refreshText();
  // The date as the box writes it; empty when it holds none.
  wxString valueText() const;
  // What the box shows: its date, or the greyed one.
  wxString shownText() const;

  // The month on the calendar's page (its first day) while the calendar
  // shows; for tests, with the rectangle of a day in the calendar's client
  // area (empty when the page does not show it).
  wxDateTime shownMonth() const;
  wxRect dayRect(const wxDateTime& day) const;
  std::string calendarTitle() const;
  std::string weekdayHeading(int column) const;

  void describe(ControlInfo& info) const override;

  // The box takes the keys from Tab whether it shows now or not. GTK's Tab
  // order of a window lists the controls that accepted the focus when the
  // order was last built; a combined control hidden then (the advanced
  // criteria at start-up) counts as refusing it and would stay out of the
  // order once shown: Tab passed over it, and Tab from it went back to the
  // window's first control. Hidden or disabled, it is still passed over.
  bool AcceptsFocusFromKeyboard() const override { return true; }

 private:
  friend class CalendarPopup;
  // A date chosen by the user: shown and told.
  void pick(const wxDateTime& date);
  // The date typed into the box, if it differs from the one shown.
  void takeTypedDate();

  wxDateTime value_;
  wxDateTime unset_;  // shown greyed while value_ is invalid
  CalendarPopup* calendar_ = nullptr;  // owned by the combo
};
