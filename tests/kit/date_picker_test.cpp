// The date box with its calendar: the words and weeks of each interface
// language, the month it opens on, a day picked by the mouse and the keys,
// and emptying it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/dateevt.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "kit/date_picker.h"
#include "tests/kit/gui_test_support.h"
#include "wlib/langstring.h"

namespace {

TEST(CalendarPage, StartsOnTheLanguagesFirstWeekday) {
  const struct {
    int year;
    wxDateTime::Month month;
    int firstWeekday;
    wxDateTime start;
  } cases[] = {
      {2026, wxDateTime::Dec, 0, wxDateTime(29, wxDateTime::Nov, 2026)},  // the 1st is a Tuesday
      {2026, wxDateTime::Dec, 1, wxDateTime(30, wxDateTime::Nov, 2026)},
      {2026, wxDateTime::Feb, 0, wxDateTime(1, wxDateTime::Feb, 2026)},  // the 1st is a Sunday
      {2026, wxDateTime::Feb, 1, wxDateTime(26, wxDateTime::Jan, 2026)},
      {2024, wxDateTime::Mar, 1, wxDateTime(26, wxDateTime::Feb, 2024)},  // across a 29 February
  };
  for (const auto& c : cases) {
    EXPECT_EQ(calendarPageStart(c.year, c.month, c.firstWeekday).FormatISODate(), c.start.FormatISODate())
        << c.year << " " << c.month << " " << c.firstWeekday;
  }
  EXPECT_EQ(calendarNames("ES").monthTitle(12, 2026), "diciembre de 2026");
  EXPECT_EQ(calendarNames("FR").monthTitle(8, 2026), "ao\xC3\xBBt 2026");
  EXPECT_EQ(calendarNames("EN").monthTitle(1, 2027), "January 2027");
  EXPECT_EQ(calendarNames("XX").months[0], "January");
}

class DatePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = LangString::DefaultName();
    frame = new wxFrame(nullptr, wxID_ANY, "dates", wxPoint(40, 40), wxSize(400, 360));
    picker = new WDatePicker(frame, 31, wxPoint(10, 10), wxSize(160, -1));
    picker->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent& event) { told.push_back(event.GetDate()); });
    frame->Show();
    settle();
  }
  void TearDown() override {
    if (picker->IsPopupShown()) picker->HidePopup();
    frame->Destroy();
    settle();
    LangString::SetDefaultName(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // The interface language: a module naming its locale.
  void useLanguage(const char* locale) {
    const std::string module = folder_ + "/BVLang" + locale + ".lng";
    std::ofstream(module) << "3\t" << locale << "\n";
    LangString::SetDefaultName(module);
  }
  // Clicks the drop-down button until the calendar shows (the box refuses
  // a click that comes just after its calendar closed).
  bool openByMouse() {
    wxUIActionSimulator input;
    const wxRect box = picker->GetScreenRect();
    movePointer(input, wxPoint(box.GetRight() - 6, box.y + box.height / 2));
    for (int attempt = 0; attempt < 10; ++attempt) {
      input.MouseClick();
      if (pumpUntil([&] { return picker->IsPopupShown() && picker->shownMonth().IsValid(); }, 1000)) return true;
    }
    return false;
  }
  void clickDay(const wxDateTime& day) {
    const wxRect cell = picker->dayRect(day);
    ASSERT_FALSE(cell.IsEmpty()) << day.FormatISODate();
    wxWindow* page = picker->GetPopupControl()->GetControl();
    wxUIActionSimulator input;
    movePointer(input, page->ClientToScreen(cell.GetPosition() + wxSize(cell.width / 2, cell.height / 2)));
    input.MouseClick();
  }

  std::string folder_ = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/bvdatesXXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
  }();
  std::string previous_;
  wxFrame* frame = nullptr;
  WDatePicker* picker = nullptr;
  std::vector<wxDateTime> told;
};

TEST_F(DatePickerTest, OpensOnTodaysMonthInTheInterfaceLanguage) {
  const struct {
    const char* locale;
    const char* firstHeading;
    const char* titleMonth;  // of today's month
  } languages[] = {{"en_US.UTF-8", "Su", "EN"}, {"es_ES.UTF-8", "lu", "ES"}, {"fr_FR.UTF-8", "lu", "FR"}};
  const wxDateTime today = wxDateTime::Today();
  for (const auto& language : languages) {
    useLanguage(language.locale);
    ASSERT_TRUE(openByMouse()) << language.locale;
    EXPECT_EQ(picker->shownMonth().GetMonth(), today.GetMonth()) << language.locale;
    EXPECT_EQ(picker->shownMonth().GetYear(), today.GetYear()) << language.locale;
    EXPECT_EQ(picker->weekdayHeading(0), language.firstHeading) << language.locale;
    EXPECT_EQ(picker->calendarTitle(),
              calendarNames(language.titleMonth).monthTitle(today.GetMonth() + 1, today.GetYear()));
    picker->HidePopup();
    ASSERT_TRUE(pumpUntil([&] { return !picker->IsPopupShown(); }));
  }
}

TEST_F(DatePickerTest, ADayPickedByMouseOrKeysIsShownInTheLanguagesForm) {
  useLanguage("es_ES.UTF-8");
  // A date shown: the calendar opens on its month.
  picker->setDate(wxDateTime(20, wxDateTime::Mar, 2024));
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(picker->GetValue(), "20/03/2024");
  ASSERT_TRUE(openByMouse());
  EXPECT_EQ(picker->calendarTitle(), "marzo de 2024");
  clickDay(wxDateTime(5, wxDateTime::Mar, 2024));
  ASSERT_TRUE(pumpUntil([&] { return !told.empty(); }));
  EXPECT_EQ(told.back(), wxDateTime(5, wxDateTime::Mar, 2024));
  EXPECT_EQ(picker->date(), wxDateTime(5, wxDateTime::Mar, 2024));
  EXPECT_EQ(picker->GetValue(), "05/03/2024");
  EXPECT_TRUE(pumpUntil([&] { return !picker->IsPopupShown(); }));

  // The keys: a week on and a month on, then Enter.
  ASSERT_TRUE(openByMouse());
  wxUIActionSimulator keys;
  keys.Char(WXK_DOWN);
  keys.Char(WXK_PAGEDOWN);
  ASSERT_TRUE(pumpUntil([&] { return picker->shownMonth().GetMonth() == wxDateTime::Apr; }));
  keys.Char(WXK_RETURN);
  ASSERT_TRUE(pumpUntil([&] { return told.size() == 2; }));
  EXPECT_EQ(picker->date(), wxDateTime(12, wxDateTime::Apr, 2024));

  // Emptied from the keyboard; English writes the month first.
  ASSERT_TRUE(openByMouse());
  keys.Char(WXK_DELETE);
  ASSERT_TRUE(pumpUntil([&] { return told.size() == 3; }));
  EXPECT_FALSE(picker->date().IsValid());
  EXPECT_EQ(picker->GetValue(), "");
  useLanguage("en_US.UTF-8");
  picker->setDate(wxDateTime(5, wxDateTime::Mar, 2024));
  EXPECT_EQ(picker->GetValue(), "03/05/2024");
}

// The calendar takes the keys even when another control had them as it
// was clicked open.
TEST_F(DatePickerTest, TheCalendarTakesTheKeysWhateverHadThem) {
  useLanguage("en_US.UTF-8");
  auto* other = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(10, 200), wxSize(120, -1));
  other->SetFocus();
  ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == other; }));
  picker->setDate(wxDateTime(20, wxDateTime::Mar, 2024));
  ASSERT_TRUE(openByMouse());
  wxUIActionSimulator keys;
  keys.Char(WXK_ESCAPE);
  ASSERT_TRUE(pumpUntil([&] { return !picker->IsPopupShown(); })) << "Escape left the calendar open";
  EXPECT_TRUE(told.empty());
  ASSERT_TRUE(openByMouse());
  keys.Char(WXK_PAGEUP);
  keys.Char(WXK_PAGEUP);
  ASSERT_TRUE(pumpUntil([&] { return picker->shownMonth().GetMonth() == wxDateTime::Jan; }));
  keys.Char(WXK_RETURN);
  ASSERT_TRUE(pumpUntil([&] { return told.size() == 1; }));
  EXPECT_EQ(picker->date(), wxDateTime(20, wxDateTime::Jan, 2024));
}

// A date typed in the language's order is taken by Enter (or by leaving the
// box); a text that is no date gives the date shown back, an emptied box
// no date.
TEST_F(DatePickerTest, ADateCanBeTyped) {
  useLanguage("fr_FR.UTF-8");
  auto* other = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(10, 200), wxSize(120, -1));
  picker->setDate(wxDateTime(20, wxDateTime::Mar, 2024));
  const auto typeInto = [&](const char* text, int endKey) {
    picker->SetFocus();
    ASSERT_TRUE(pumpUntil([&] {
      wxWindow* focus = wxWindow::FindFocus();
      return focus && (focus == picker || focus->GetParent() == picker);
    }));
    picker->GetTextCtrl()->SelectAll();
    wxUIActionSimulator keys;
    if (*text) keys.Text(text);
    else keys.Char(WXK_BACK);
    if (endKey) keys.Char(endKey);
    else other->SetFocus();
    settle();
  };
  typeInto("1/2/2027", WXK_RETURN);
  ASSERT_TRUE(pumpUntil([&] { return told.size() == 1; }));
  EXPECT_EQ(picker->date(), wxDateTime(1, wxDateTime::Feb, 2027));
  EXPECT_EQ(picker->GetValue(), "01/02/2027");

  typeInto("3.4.25", WXK_RETURN);
  ASSERT_TRUE(pumpUntil([&] { return told.size() == 2; }));
  EXPECT_EQ(picker->date(), wxDateTime(3, wxDateTime::Apr, 2025));

  typeInto("31/2/2025", WXK_RETURN);
  ASSERT_TRUE(pumpUntil([&] { return picker->GetValue() == "03/04/2025"; })) << "the wrong date stayed";
  EXPECT_EQ(told.size(), 2u);

  typeInto("", WXK_RETURN);
  ASSERT_TRUE(pumpUntil([&] { return told.size() == 3; }));
  EXPECT_FALSE(picker->date().IsValid());
}

}  // namespace
