// The criteria panel of the main window: its controls bound to the
// criteria, the period list, the advanced panel and the language.
#include <wx/datectrl.h>

#include "core/brisvane_app.h"
#include "core/run_mode.h"
#include "ui/kit/skin.h"
#include "ui/kit/wbutton.h"
#include "ui/kit/wcombo.h"
#include "ui/kit/wedit.h"
#include "ui/main_dialog.h"
#include "ui/main_dialog_ids.h"
#include "ui/period_list.h"
#include "wlib/langstring.h"

using namespace mainids;

namespace {

constexpr std::uint32_t kGreenKey = 0x00CEFFCE;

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
    edit->BindBuffer(&text, static_cast<std::size_t>(limit) + 1, [this, id](WEdit&) { onCriteriaTextChanged(id); });
    edit->ChangeValue(wxString::FromUTF8(text));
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
  auto* from = control<wxDatePickerCtrl>(DateFrom);
  auto* to = control<wxDatePickerCtrl>(DateTo);
  if (from && to) {
    from->SetValue(pickerDate(criteria_.DateFrom));
    to->SetValue(pickerDate(criteria_.DateTo));
    if (!criteria_.HasDateFrom) {
      from->SetValue(wxInvalidDateTime);
      to->SetValue(wxInvalidDateTime);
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
  if (auto* period = control<WCombo>(Period)) period->SelectKey(criteria_.PeriodKey);
  if (auto* fuzzy = control<WButton>(FuzzyToggle)) {
    fuzzy->SetBitmaps(criteria_.FuzzyOn ? 218 : 217, -1, -1, kGreenKey);
    fuzzy->Redraw();
  }
  if (auto* external = control<WButton>(ExternalToggle)) {
    external->SetBitmaps(criteria_.SearchExternal ? 218 : 217, -1, -1, kGreenKey);
    external->Redraw();
  }
  auto* from = control<wxDatePickerCtrl>(DateFrom);
  auto* to = control<wxDatePickerCtrl>(DateTo);
  if (from) from->SetValue(criteria_.HasDateFrom ? pickerDate(criteria_.DateFrom) : wxInvalidDateTime);
  if (to) to->SetValue(criteria_.HasDateTo ? pickerDate(criteria_.DateTo) : wxInvalidDateTime);
}

void CBrisvaneDlg::onCriteriaTextChanged(int id) {
  const auto [field, size] = criteriaField(criteria_, id);
  if (field) copyCriteriaText(field, size, criteriaTexts_[id].c_str());
  updateTextToolTip(id);
  clearSavedSearchSelection();
  if (id == AllWords) {
    OnAllWordsChanged();
  } else {
    OnCriteriaEditChanged();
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
}

void CBrisvaneDlg::OnLanguageES() {
  setUILanguage("ES");
  languageCode_ = "ES";
  setTexts();
}

void CBrisvaneDlg::OnLanguageFR() {
  setUILanguage("FR");
  languageCode_ = "FR";
  setTexts();
}

void CBrisvaneDlg::OnLanguageEN() {
  setUILanguage("EN");
  languageCode_ = "EN";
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
