// CFolderHelpDlg: one picture about the folders the program searches, in
// the interface language, under a title; the window is sized around the
// picture. The main window runs it modally for its folder-help button.
#pragma once

#include "kit/bv_dialog.h"

namespace folderhelpids {
inline constexpr int Title = 1184, Picture = 1185;
}  // namespace folderhelpids

// The picture of a language (CBrisvaneApp::getUILanguageIndex): Spanish 628,
// French 629, any other 627.
int folderHelpBitmapId(int languageIndex);

class CFolderHelpDlg : public CBVDialog {
 public:
  CFolderHelpDlg();

  void setTexts() override;
  void setToolTips() override;
  void layoutControls() override;
  // Its size is its picture's and the margins around it.
  bool sizesItselfToContent() const override { return true; }

  // The picture shown (its skin id) and whether it could be loaded.
  int pictureId() const { return pictureId_; }

 private:
  int pictureId_ = 0;
};
