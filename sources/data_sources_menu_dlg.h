// DataSourcesMenuDlg: the small popup under the main window's data-sources
// button (template 241): a column of five picture buttons that open the
// local-source editor, the external-source wizard, the external-source
// maintenance, the CD/DVD index wizard and the options dialog. The dialog a
// button opens runs above the popup, which stays open; its close box closes
// it. Always on top.
#pragma once

#include <cstdint>

#include <wx/gdicmn.h>

#include "kit/bv_dialog.h"

namespace sourcesmenu {

inline constexpr int LocalSources = 1013, NewExternalSource = 1012, ExternalSources = 1014, CdDvdIndex = 1040;
inline constexpr int Options = 1041;

}  // namespace sourcesmenu

class DataSourcesMenuDlg : public CBVDialog {
 public:
  explicit DataSourcesMenuDlg(wxWindow* parent = nullptr);

  // Where the popup appears (screen pixels); its height is its own. The
  // opener calls it before the popup runs.
  void setWindowRect(int left, int top, int right, int bottom);

  // The button texts (the local-source one by run mode), each button fitted
  // to its picture and text, and the tooltips. The options dialog calls it
  // when the language changes there.
  void setTexts() override;
  void setToolTips() override;
  // A close request ends the dialog that the popup runs, then the popup.
  std::uint32_t OnWindowMessage(const platform::WindowMessage& message) override;
  // The main window's close: as a close request while a dialog runs above
  // the popup.
  void OnCancel() override;

  // The dialog a button runs now, or null.
  CBVDialog* openChild() const { return openChild_; }

 protected:
  bool OnInitDialog() override;
  void initControls() override;
  // The keys start where the work is.
  wxWindow* initialFocus() override;

 private:
  void setUpButtons();
  int runChild(CBVDialog& child);
  void onOptions();
  void onSourceDialog(int id);

  CBVDialog* openChild_ = nullptr;
  bool closeRequested_ = false;
  wxRect placement_;
  bool placed_ = false;
  int stackHeight_ = 0;  // the template heights of the five buttons
};
