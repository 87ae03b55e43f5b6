// SyncReptWin: the report window of a sync log or preview (template 103).
// It lists the file's lines, whole however long, without their tags; six
// toggles show or hide groups of lines by tag, and Save a copy copies the
// file under a name the user chooses. Modeless: it lives on its own, also
// after the pairs dialog that opened it, and is destroyed when closed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sync/sync_report_lines.h"
#include "kit/bv_dialog.h"

class wxListCtrl;

namespace syncreport {

inline constexpr int Lines = 1230;
inline constexpr int FilterSummary = 1231;  // ... 1236, in the order of SyncReportFilters::at
inline constexpr int FilterRules = 1236;
inline constexpr int SaveCopy = 1237;
inline constexpr int Spare = 1239;

}  // namespace syncreport

class SyncReptWin : public CBVDialog {
 public:
  explicit SyncReptWin(wxWindow* parent = nullptr);

  bool Create() { return CreateDialog(); }
  void setFile(const std::string& path) { path_ = path; }
  const std::string& file() const { return path_; }
  // Fills the list from the file (empty when it can't be read).
  void loadReport();
  // The Save As dialog and the copy; whether a name was chosen.
  bool saveCopy();

  const SyncReportFilters& filters() const { return filters_; }
  // The lines shown, as listed.
  const std::vector<std::string>& shownLines() const { return shown_; }
  wxListCtrl* list() const { return list_; }

  // How the name of the copy is asked (the system's Save As dialog); tests
  // replace it. Nothing: the user cancelled.
  using SaveNameChooser = std::function<std::optional<std::string>(wxWindow* owner, const std::string& proposal)>;
  static void setSaveNameChooser(SaveNameChooser chooser);

  void setTexts() override;
  void setToolTips() override;
  // The close box destroys the window.
  void OnOK() override { EndDialog(1); }

 protected:
  bool OnInitDialog() override;
  // The list: the window shows modeless, and the toolkit would give the
  // keys to the close box, where Enter closes it.
  wxWindow* initialFocus() override;

 private:
  void toggleFilter(int index);

  std::string path_;
  SyncReportFilters filters_;
  std::vector<std::string> shown_;
  wxListCtrl* list_ = nullptr;
};

// Opens a new report window on `path`, its bottom-right corner 20 pixels
// right of and below that of `beside` (when given), shown and filled.
SyncReptWin* openSyncReport(const std::string& path, wxWindow* beside);
