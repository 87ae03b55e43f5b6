// SyncParamsDlg: the direction and options of one sync pair (template 614).
// A direction button sets the direction and closes the dialog; the five
// check boxes toggle in place under the rules of SyncPairOptions. The
// dialog stores nothing itself: its caller writes the values back into the
// pair, whatever closed it. Always on top, at its own place.
#pragma once

#include "sync/sync_pair_options.h"
#include "kit/bv_dialog.h"

namespace syncparams {

inline constexpr int Title = 1227;
inline constexpr int ToDevice = 1187;    // "S2-S1"
inline constexpr int ToComputer = 1188;  // "S1-S2"
inline constexpr int Newest = 1189;
inline constexpr int Never = 1190;
inline constexpr int AskUser = 1191;
inline constexpr int PermitDelete = 1192;
inline constexpr int Freshen = 1199;
inline constexpr int MoveFiles = 1200;
inline constexpr int Subdirs = 1201;

}  // namespace syncparams

class SyncParamsDlg : public CBVDialog {
 public:
  explicit SyncParamsDlg(wxWindow* parent = nullptr);

  void setOptions(const SyncPairOptions& options) { options_ = options; }
  const SyncPairOptions& options() const { return options_; }

  void setTexts() override;
  void setToolTips() override;

 protected:
  bool OnInitDialog() override;
  void layoutControls() override;

 private:
  void chooseDirection(int direction);
  void click(void (SyncPairOptions::*flip)());
  void showChecks();

  SyncPairOptions options_;
};
