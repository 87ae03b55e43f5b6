// The criteria panel of the main window: its controls bound to the
// criteria, the period list, the advanced panel and the language.
#include <wx/dateevt.h>

#include "core/brisvane_app.h"
#include "core/icon_thread.h"
#include "core/registered_messages.h"
#include "core/status_line.h"
#include "core/tick_count.h"
#include "platform/message_bus.h"
#include "core/run_mode.h"
#include "kit/date_picker.h"
#include "kit/skin.h"
#include "kit/wbutton.h"
#include "kit/wcombo.h"
#include "kit/wedit.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "ui/period_list.h"
#include "wlib/langstring.h"

using namespace mainids;

namespace {

// Period 00 while dates set by hand bound the search.
constexpr int kTextDatesSetByHand = 9460;

// The advanced panel's controls.
constexpr int kAdvancedControls[] = {1012, 1013, 1014, 1015, 1017, 1020, 1022, 1023, 1025, 1026, 1028,
                                     1033, 1034, 1029, 1030, 1031, 1032, 1035, 1021, 1024, 1042};

// The field of the criteria an edit writes, with its size.
std::pair<char*, int> criteriaField(SearchCriteria& c, int id) {
  switch (id) {
    case AllWords: return {c.AllWords, SearchCriteria::kCriteriaTextSize};
    case ExactPhrase: return {c.ExactPhrase, SearchCriteria::kCriteriaTextSize};
    case AnyWord: return {c.AnyWord, SearchCriteria::kCriteriaTextSize};
    case NoneOfThoseWords: return {c.NoneOfThoseWords, SearchCriteria::kCriteriaTextSize};
    case FileName: return {c.FileName, SearchCriteria::kCriteriaTextSize};
    case SizeFrom: return {c.SizeFrom, SearchCriteria::kSizeTextSize};
    case SizeTo: return {c.SizeTo, SearchCriteria::kSizeTextSize};
    default: return {nullptr, 0};
  }
}

wxDateTime pickerDate(std::time_t time) { return wxDateTime(time).GetDateOnly(); }

}  // namespace

void CBrisvaneDlg::setUpCriteriaControls() {
  // 12, 17, 19: the edits, bound to the criteria's texts.
  const std::pair<int, int> edits[] = {{AllWords, 127},    {ExactPhrase, 127}, {AnyWord, 127},
                                       {NoneOfThoseWords, 127}, {FileName, 127}, {SizeFrom, 7},
                                       {SizeTo, 7}};
  for (auto [id, limit] : edits) {
    auto* edit = control<WEdit>(id);
    if (!edit) continue;
    edit->SetLimitText(static_cast<std::size_t>(limit));
    std::string& text = criteriaTexts_[id];
    text = criteriaField(criteria_, id).first;
    edit->BindBuffer(&text, static_cast<std::size_t>(limit) + 1, [this, id = id](WEdit&) { onCriteriaTextChanged(id); });
    edit->ChangeValue(wxString::FromUTF8(text));
    // The tip follows the text when the pointer comes over the box, never
    // while the user types.
    edit->wxTextCtrl::Bind(wxEVT_MOTION, [this, id = id](wxMouseEvent& event) {
      updateTextToolTip(id);
      event.Skip();
    });
  }
  // Sizes are never negative: their boxes take digits only.
  for (int id : {SizeFrom, SizeTo}) {
    if (auto* size = control<WEditNum>(id)) size->setDigitsOnly(true);
  }

  // 14: the languages.
  languageCode_ = getUILanguage();
  if (auto* language = control<WCombo>(Language)) {
    language->Show();
    language->ResetContent();
    for (ListNode* node = theApp.languages.GetHead(); node; node = node->GetNext()) {
      const auto* entry = static_cast<const LanguageEntry*>(node);
      language->AddItem(entry->code.c_str(), entry->name.c_str());
    }
    language->Bind(&languageCode_, std::function<void(WCombo&)>([this](WCombo&) { OnLanguageChanged(); }), true);
  }

  // 15: the periods.
  periodKey_ = criteria_.PeriodKey;
  fillPeriodCombo();
  if (auto* period = control<WCombo>(Period)) {
    period->Bind(&periodKey_, std::function<void(WCombo&)>([this](WCombo&) {
                   copyCriteriaText(criteria_.PeriodKey, SearchCriteria::kPeriodKeySize, periodKey_.c_str());
                   OnPeriodChanged();
                   searchAgainForChangedCriteria();
                 }),
                 false);
  }

  // 16: the toggles.
  criteria_.SearchExternal = 1;
  if (auto* fuzzy = control<WButton>(FuzzyToggle)) fuzzy->SetBitmaps(criteria_.FuzzyOn ? 218 : 217, -1, -1, kGreenKey);
  if (auto* external = control<WButton>(ExternalToggle)) {
    external->SetBitmaps(criteria_.SearchExternal ? 218 : 217, -1, -1, kGreenKey);
    if (isU3Mode() || isPortableMode()) {
      external->Hide();
      if (wxWindow* label = FindWindow(ExternalLabel)) label->Hide();
    }
  }

  // 18: the date pickers.
  auto* from = control<WDatePicker>(DateFrom);
  auto* to = control<WDatePicker>(DateTo);
  for (auto* picker : {from, to}) {
    if (!picker) continue;
    picker->Bind(wxEVT_DATE_CHANGED, [this, picker, from](wxDateEvent&) {
      if (picker == from) {
        OnDateFromChange();
      } else {
        OnDateToChange();
      }
    });
  }
  // The search button acts when it goes down.
  if (auto* search = control<WButton>(SearchButton)) {
    search->pressCallback = [this](int code, WButton&) {
      if (code == 1) OnSearchBtnClicked();
      return 0;
    };
  }
  if (from && to) {
    from->setDate(pickerDate(criteria_.DateFrom));
    to->setDate(pickerDate(criteria_.DateTo));
    if (!criteria_.HasDateFrom) {
      from->setDate(wxInvalidDateTime);
      to->setDate(wxInvalidDateTime);
    }
  }
}

void CBrisvaneDlg::setCriteriaToControls() {
  for (int id : {AllWords, ExactPhrase, AnyWord, NoneOfThoseWords, FileName, SizeFrom, SizeTo}) {
    auto* edit = control<WEdit>(id);
    std::string& text = criteriaTexts_[id];
    text = criteriaField(criteria_, id).first;
    if (edit) edit->ChangeValue(wxString::FromUTF8(text));
    updateTextToolTip(id);
  }
  periodKey_ = criteria_.PeriodKey;
  if (auto* period = control<WCombo>(Period)) period->ShowKey(criteria_.PeriodKey);
  updateTextToolTip(Period);
  if (auto* fuzzy = control<WButton>(FuzzyToggle)) {
    fuzzy->SetBitmaps(criteria_.FuzzyOn ? 218 : 217, -1, -1, kGreenKey);
    fuzzy->Redraw();
  }
  if (auto* external = control<WButton>(ExternalToggle)) {
    external->SetBitmaps(criteria_.SearchExternal ? 218 : 217, -1, -1, kGreenKey);
    external->Redraw();
  }
  auto* from = control<WDatePicker>(DateFrom);
  auto* to = control<WDatePicker>(DateTo);
  // Dates set by hand are the pickers' own; a period's show greyed. The
  // to-date is the first moment after the last day searched: the picker
  // shows that day.
  const bool byHand = std::string(criteria_.PeriodKey) == "00";
  if (byHand) {
    if (from) from->setDate(criteria_.HasDateFrom ? pickerDate(criteria_.DateFrom) : wxInvalidDateTime);
    if (to) to->setDate(criteria_.HasDateTo ? pickerDate(criteria_.DateTo - 1) : wxInvalidDateTime);
  } else {
    showPeriodDates();
  }
  namePeriodOfDates();
}

// The period's dates, greyed: the pickers hold no date of their own while
// a period governs.
void CBrisvaneDlg::showPeriodDates() {
  if (auto* from = control<WDatePicker>(DateFrom))
    from->showUnsetDate(criteria_.HasDateFrom ? pickerDate(criteria_.DateFrom) : wxInvalidDateTime);
  if (auto* to = control<WDatePicker>(DateTo))
    to->showUnsetDate(criteria_.HasDateTo ? pickerDate(criteria_.DateTo - 1) : wxInvalidDateTime);
}

// No period with dates set by hand: the list says that the dates below
// bound the search, not "any date".
void CBrisvaneDlg::namePeriodOfDates() {
  auto* period = control<WCombo>(Period);
  if (!period) return;
  const int index = period->FindKey("00");
  if (index < 0) return;
  const bool byHand = std::string(criteria_.PeriodKey) == "00" && (criteria_.HasDateFrom || criteria_.HasDateTo);
  const std::string text = LangString().Get(byHand ? kTextDatesSetByHand : periodStringId(0));
  if (period->GetItemText(index) != text) period->SetItemText(index, text.c_str());
  updateTextToolTip(Period);
}

// A saved search's period stands for its dates as of now, as a period
// chosen in the list does.
void CBrisvaneDlg::takePeriodDates() {
  if (const auto dates = periodDates(periodNumber(criteria_.PeriodKey), std::time(nullptr))) {
    criteria_.DateFrom = dates->from;
    criteria_.DateTo = dates->to;
    criteria_.HasDateFrom = criteria_.HasDateTo = 1;
  }
}

void CBrisvaneDlg::onCriteriaTextChanged(int id) {
  const auto [field, size] = criteriaField(criteria_, id);
  if (field) copyCriteriaText(field, size, criteriaTexts_[id].c_str());
  // Typing hides the tip: it would cover what lies below the box.
  if (auto* edit = control<WEdit>(id)) edit->UnsetToolTip();
  clearSavedSearchSelection();
  if (id == AllWords) {
    OnAllWordsChanged();
  } else {
    OnCriteriaEditChanged(id);
  }
}

bool CBrisvaneDlg::hasCriteria() const {
  const SearchCriteria& c = criteria_;
  for (const char* text : {c.AllWords, c.ExactPhrase, c.AnyWord, c.NoneOfThoseWords, c.FileName, c.SizeFrom, c.SizeTo}) {
    if (text[0] != '\0') return true;
  }
  return std::string(c.PeriodKey) != "00" || c.HasDateFrom || c.HasDateTo;
}

void CBrisvaneDlg::fillPeriodCombo() {
  auto* period = control<WCombo>(Period);
  if (!period) return;
  period->ResetContent();
  for (const PeriodListItem& item : periodListItems(LangString())) period->AddItem(item.key.c_str(), item.text.c_str());
  namePeriodOfDates();
}

void CBrisvaneDlg::OnLanguageES() { chooseLanguage("ES"); }

void CBrisvaneDlg::OnLanguageFR() { chooseLanguage("FR"); }

void CBrisvaneDlg::OnLanguageEN() { chooseLanguage("EN"); }

// A language chosen by command: the combo shows it too, without committing
// (its own choice would run the change a second time).
void CBrisvaneDlg::chooseLanguage(const char* code) {
  setUILanguage(code);
  languageCode_ = code;
  if (auto* language = control<WCombo>(Language)) language->ShowKey(code);
  setTexts();
}

void CBrisvaneDlg::OnLanguageChanged() {
  setUILanguage(languageCode_);
  setTexts();
}

void CBrisvaneDlg::OnAdvancedBtn() {
  advancedOpen_ = !advancedOpen_;
  // A copy: the skin keeps its own image unchanged.
  const wxImage loaded = Skin::image(theApp.settings.getMainScreenBmp());
  wxImage header = loaded.IsOk() ? loaded.Copy() : wxImage();
  auto* button = control<WButton>(AdvancedButton);
  if (advancedOpen_) {
    // The header picture fades four fifths of the way to the bottom colour.
    if (header.IsOk()) {
      const wxColour key = colourFromRef(static_cast<std::uint32_t>(theApp.settings.getBotBgColor()));
      unsigned char* rgb = header.GetData();
      for (long i = 0, n = static_cast<long>(header.GetWidth()) * header.GetHeight(); i < n; ++i, rgb += 3) {
        if (rgb[0] == key.Red() && rgb[1] == key.Green() && rgb[2] == key.Blue()) continue;
        rgb[0] = static_cast<unsigned char>(key.Red() + (rgb[0] - key.Red()) / 5);
        rgb[1] = static_cast<unsigned char>(key.Green() + (rgb[1] - key.Green()) / 5);
        rgb[2] = static_cast<unsigned char>(key.Blue() + (rgb[2] - key.Blue()) / 5);
      }
    }
    if (button) button->SetBitmaps(306, -1, -1, kGreenKey);
  } else if (button) {
    button->SetBitmaps(hasCriteria() ? 332 : 310, -1, -1, kGreenKey);
  }
  headerPicture_ = header.IsOk() ? wxBitmap(header) : wxBitmap();
  setToolTips();
  showAdvancedControls(advancedOpen_);
  if (button) button->Redraw();
  applyMinimumSize();
  layoutMediaPreview();
  Refresh();
}

void CBrisvaneDlg::showAdvancedControls(bool open) {
  const bool panelShown = viewMode_ != 3 && viewMode_ != 4;
  for (int id : kAdvancedControls) {
    if (wxWindow* window = FindWindow(id)) window->Show(open && panelShown);
  }
  for (int id : {1056, 1054, 1055, 1052, 1053}) {
    if (wxWindow* piece = FindWindow(id)) piece->Show(!open && panelShown);
  }
  for (int id : {1057, 1058, 1059, 1050, 1051}) {
    if (wxWindow* piece = FindWindow(id)) piece->Show(open && panelShown);
  }
}

// Search as you type.

namespace {

std::size_t characterCount(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

void CBrisvaneDlg::refreshSearchButton() {
  if (auto* button = control<WButton>(SearchButton)) {
    button->SetFlatBitmapsAlt(hasCriteria() ? 506 : 505, 506, -1, 0x00FF00FF, -1, -1, -1);
    button->Redraw();
  }
}

void CBrisvaneDlg::OnAllWordsChanged() {
  // Two letters typed start nothing, not even a search asked for before
  // this key; from the third, each key restarts the half second before the
  // search. Enter asks for the search whatever the length, as the search
  // button does.
  auto* edit = control<WEdit>(AllWords);
  const bool searchWanted = (edit && edit->isEnterPressed()) || characterCount(criteria_.AllWords) >= 3;
  if (searchWanted) {
    removeDelayedMessages(UWM_RUN_SEARCH);  // the countdown's search follows
  } else {
    cancelPendingSearch();
  }
  StopSearch();
  if (auto* button = control<WButton>(SearchButton)) {
    button->SetFlatBitmapsAlt(506, 507, -1, 0x00FF00FF, -1, -1, -1);
    button->Redraw();
  }
  if (searchWanted) restartSearchCountdown();
  theApp.lastSearchTick = getTickCount();
}

void CBrisvaneDlg::OnCriteriaEditChanged(int id) {
  refreshSearchButton();
  auto* edit = control<WEdit>(id);
  if (edit && edit->isEnterPressed()) restartSearchCountdown();
}

void CBrisvaneDlg::OnSearchBtnClicked() {
  const bool running = isSearchAtWork();
  searchStoppedByButton_ = running;
  setToolTips();
  // A Stop also ends a search asked for while this one ran.
  if (running) cancelPendingSearch();
  StopSearch();
  if (!running) restartSearchCountdown();
}

void CBrisvaneDlg::OnNewSearch() {
  wxBusyCursor wait;
  cancelPendingSearch();
  StopSearch();
  platform::postMessage(platform::HWND_BROADCAST, UWM_UPDATE_CONTEXT, 1, 0);
  setStatusLine(" ", 0);
  setStatusLine(" ", 1);
  for (int id : {AllWords, ExactPhrase, AnyWord, NoneOfThoseWords, FileName, SizeFrom, SizeTo}) {
    criteriaTexts_[id].clear();
    if (auto* edit = control<WEdit>(id)) edit->ChangeValue(wxString());
    if (const auto field = criteriaField(criteria_, id); field.first) field.first[0] = '\0';
    updateTextToolTip(id);
  }
  for (int id : {DateFrom, DateTo}) {
    if (auto* picker = control<WDatePicker>(id)) picker->setDate(wxInvalidDateTime);
  }
  criteria_.HasDateFrom = criteria_.HasDateTo = 0;
  criteria_.FuzzyOn = 0;
  if (auto* fuzzy = control<WButton>(FuzzyToggle)) {
    fuzzy->SetBitmaps(217, -1, -1, kGreenKey);
    fuzzy->Redraw();
  }
  criteria_.SearchExternal = 1;
  if (auto* external = control<WButton>(ExternalToggle)) {
    external->SetBitmaps(218, -1, -1, kGreenKey);
    external->Redraw();
  }
  copyCriteriaText(criteria_.PeriodKey, SearchCriteria::kPeriodKeySize, "00");
  periodKey_ = "00";
  if (auto* period = control<WCombo>(Period)) period->ShowKey("00");
  namePeriodOfDates();
  if (auto* button = control<WButton>(SearchButton)) {
    button->SetFlatBitmapsAlt(505, 507, -1, 0x00FF00FF, -1, -1, -1);
    button->Redraw();
  }
  if (auto* advanced = control<WButton>(AdvancedButton)) {
    advanced->SetBitmaps(310, -1, -1, kGreenKey);
    advanced->Redraw();
  }
  clearSavedSearchSelection();
}

void CBrisvaneDlg::flipToggle(std::uint8_t& flag, int toggleId) {
  flag = flag ? 0 : 1;
  if (auto* toggle = control<WButton>(toggleId)) {
    toggle->SetBitmaps(flag ? 218 : 217, -1, -1, kGreenKey);
    toggle->Redraw();
  }
  clearSavedSearchSelection();
  refreshSearchButton();
}

void CBrisvaneDlg::OnFuzzyToggle() { flipToggle(criteria_.FuzzyOn, FuzzyToggle); }

void CBrisvaneDlg::OnSearchExternalToggle() { flipToggle(criteria_.SearchExternal, ExternalToggle); }

void CBrisvaneDlg::OnPeriodChanged() {
  const int period = periodNumber(criteria_.PeriodKey);
  if (period != 0) {
    takePeriodDates();
    // The period governs: the pickers show its dates, greyed, and hold
    // none of their own.
    showPeriodDates();
  } else {
    // Chosen in the list, "any date" drops the dates set by hand too: the
    // pickers would otherwise show dates that bound nothing.
    const bool anyDate = !datesSetByHand_ && !isLoadingSavedSearch();
    if (anyDate) criteria_.HasDateFrom = criteria_.HasDateTo = 0;
    // No period: a picker without a date of its own shows none.
    for (int id : {DateFrom, DateTo}) {
      auto* picker = control<WDatePicker>(id);
      if (picker && (anyDate || !picker->date().IsValid())) picker->setDate(wxInvalidDateTime);
    }
  }
  namePeriodOfDates();
  clearSavedSearchSelection();
  refreshSearchButton();
}

namespace {

std::optional<std::time_t> pickedDay(const WDatePicker* picker) {
  if (!picker) return std::nullopt;
  const wxDateTime value = picker->date();
  if (!value.IsValid()) return std::nullopt;
  return localDayStart(value.GetTicks());
}

}  // namespace

void CBrisvaneDlg::OnDateFromChange() { onDatePicked(true); }

void CBrisvaneDlg::OnDateToChange() { onDatePicked(false); }

// A date picked by hand ends the period. Each date counts only while its
// own picker shows one, so no date a period left behind stays a hidden
// bound of the search. The to-date is the first moment after the chosen
// day: that day is searched whole.
void CBrisvaneDlg::onDatePicked(bool fromPicker) {
  refreshSearchButton();
  const auto from = pickedDay(control<WDatePicker>(DateFrom));
  const auto to = pickedDay(control<WDatePicker>(DateTo));
  auto takeFrom = [&] {
    criteria_.HasDateFrom = from ? 1 : 0;
    if (from) criteria_.DateFrom = *from;
  };
  auto takeTo = [&] {
    criteria_.HasDateTo = to ? 1 : 0;
    if (to) criteria_.DateTo = localDayStart(*to, 1);
  };
  if (fromPicker) {
    takeFrom();
    if (from) takeTo();
  } else {
    takeTo();
    if (to) takeFrom();
  }
  if (fromPicker ? from.has_value() : to.has_value()) selectHandSetPeriod();
  namePeriodOfDates();
  searchAgainForChangedCriteria();
}

// Results stay listed only under the criteria that found them: a period or
// a date chosen searches again, as Enter in a criteria box does.
void CBrisvaneDlg::searchAgainForChangedCriteria() {
  if (hasCriteria()) restartSearchCountdown();
}

bool CBrisvaneDlg::areDatesReversed() const {
  return criteria_.HasDateFrom && criteria_.HasDateTo && criteria_.DateFrom >= criteria_.DateTo;
}

void CBrisvaneDlg::selectHandSetPeriod() {
  datesSetByHand_ = true;
  copyCriteriaText(criteria_.PeriodKey, SearchCriteria::kPeriodKeySize, "00");
  periodKey_ = "00";
  if (auto* period = control<WCombo>(Period)) period->ShowKey("00");
  OnPeriodChanged();
  datesSetByHand_ = false;
}
