// CBVDialog: the skinned base dialog. It is caption-less, paints the skin
// gradient, is moved by dragging its body, lets its registered controls
// follow its size (ControlAnchor), takes its texts and tooltips from the
// language module by tables of {control id, string id}, presses the focused
// button on Enter (no default button), and closes through OnCancel on
// UWM_CLOSE_CHILD_DIALOG. It is built from a DialogTemplate; a Grid control
// 1129 (or the id the dialog names) becomes the dialog's report grid.
//
// Subclasses fill the hooks; OnInitDialog runs setTexts, layoutControls,
// initControls and setToolTips in that order, then takes the controls'
// places as the anchor's starting layout.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

#include "platform/message_bus.h"
#include "kit/control_anchor.h"
#include "kit/control_listing.h"
#include "kit/dialog_template.h"
#include "kit/skin_background.h"
#include "kit/window_drag.h"
#include "kit/window_edge_resize.h"
#include "kit/window_routing.h"

class WGridReport;
class WButton;

// The control id of a dialog's report grid, unless the dialog names another.
inline constexpr int kDialogGridId = 1129;
// The close box of the skinned dialogs.
inline constexpr int kCloseBoxId = 1101;

class CBVDialog : public wxDialog, public SkinnedSurface {
 public:
  CBVDialog(DialogTemplate dialogTemplate, wxWindow* parent);
  ~CBVDialog() override;

  // Makes the window and its controls and runs OnInitDialog; the caller
  // shows it (modeless). False when the window can't be made.
  bool CreateDialog();
  // Runs the dialog modally (made first when needed) and returns its answer
  // (IDOK, IDCANCEL, ...). A dialog made without a parent, or opened from
  // the main window while one of its dialogs runs, belongs to the innermost
  // modal dialog that shows, else to the main window.
  virtual int DoModal();
  // Runs the dialog as the program's main window: made first when needed,
  // shown modeless (showAtRunStart) and kept in the application's own
  // event loop until EndDialog ends that loop; returns the code it ended
  // with. Windows beside it and its dialogs keep working meanwhile, and it
  // may hide (into the tray) without ending.
  int RunAsMainWindow();
  // Ends the dialog with `result`: a modal one returns it, the main
  // window's run returns it (the window hides; its owner destroys it), any
  // other modeless one is destroyed. A modal run ends only from the
  // innermost one: while others run above it (a dialog opened from the
  // tray, a file chooser), the innermost of those is cancelled first, and
  // this one ends once the runs above it have returned.
  void EndDialog(int result);
  // Runs a dialog of the toolkit (a file or folder chooser) modally; a
  // dialog below it that ends cancels it (wxID_CANCEL).
  static int RunToolkitDialog(wxDialog& dialog);
  // An end waits for the modal runs above it to return (the program's end,
  // or a dialog's under a box): a loop that would open a dialog again, such
  // as a chooser after a refusal, stops instead, or the end never comes.
  static bool anEndWaits();
  virtual void OnOK() { EndDialog(1); }
  virtual void OnCancel() { EndDialog(2); }
  // Escape, or the window's close asked by the user: the cancel, which a
  // dialog holding changes may first confirm.
  virtual void OnEscape() { OnCancel(); }
  // Enter: true when the dialog took it. Otherwise Enter presses the
  // focused button of the dialog, as Space does; the dialogs have no
  // default button.
  virtual bool OnEnterKey() { return false; }
  // The button of this dialog that has the keys, shown and enabled; null
  // when the keys are elsewhere.
  WButton* focusedButton() const;
  int result() const { return result_; }

  // Hooks, run once by OnInitDialog.
  virtual void initControls() {}
  virtual void setTexts() {}
  // {control id, string id} pairs ended by a control id 0; pairs of missing
  // controls are skipped; null does nothing.
  virtual void setControlTexts(const int* table);
  virtual void setToolTips() {}
  // Takes every tip off, then sets those of the table.
  virtual void setControlToolTips(const int* table);
  virtual void layoutControls() {}

  // A message posted to this dialog's handle; the base closes the dialog
  // through OnCancel on UWM_CLOSE_CHILD_DIALOG. Returns the message's
  // number when handled, else 0.
  virtual std::uint32_t OnWindowMessage(const platform::WindowMessage& message);
  platform::WindowHandle windowHandle() const { return route_.handle(); }

  ControlAnchor& anchor() { return anchor_; }
  WGridReport* grid() const;
  const DialogTemplate& dialogTemplate() const { return template_; }
  // The control `id` as a T, null when missing or of another kind.
  template <class T>
  T* control(int id) const {
    return dynamic_cast<T*>(FindWindow(id));
  }
  std::vector<ControlInfo> listControls() const { return ::listControls(*this); }

  // The window a dialog made without a parent belongs to: the innermost
  // modal dialog that shows, else the main window when it shows; null when
  // neither.
  static wxTopLevelWindow* ownerOfParentless();
  // The window this dialog belongs to: its parent's, else the owner of a
  // dialog made without a parent; null when there is none.
  wxTopLevelWindow* owner() const;
  // The work area of its owner's monitor (its own monitor's without an
  // owner): where it opens and what it fits in.
  wxRect ownersWorkArea() const;

 protected:
  virtual bool OnInitDialog();
  // Centres the dialog on its owner's monitor, so that it opens where the
  // user looks, on whichever monitor that is.
  void centreOnOwnersMonitor();
  // The control that gives up height (and width) when the dialog is larger
  // than its monitor's work area: the controls beyond it move in by what it
  // gives. By default its largest grid or list; null when it has none.
  virtual wxWindow* shrinkingControl() const;
  // Makes a dialog larger than its owner's work area fit it: a resizable
  // one shrinks (its anchored controls follow) and may be made smaller
  // down to the work area; a fixed one takes the height and width from its
  // shrinking control, no further than that control's least size. Then it
  // stands centred on the owner's monitor again. One that fits keeps the
  // place it took, moved inside the work area where it runs out of it.
  void fitIntoWorkArea();
  // Moves the dialog as little as needed to lie within its owner's work
  // area (under the desktop's panels nothing can be clicked).
  void keepInsideWorkArea();
  // How RunAsMainWindow shows the window once made (a start in the tray
  // shows it otherwise).
  virtual void showAtRunStart() { Show(); }
  // The control that takes the keys when the dialog first shows (the one a
  // user would use first); null leaves it to the toolkit. By default a
  // modal dialog starts at its first Tab stop past the close box: the
  // toolkit would give the keys to the close box, and Enter, which presses
  // the focused button, would end the dialog at once.
  virtual wxWindow* initialFocus();
  // The close box is the last Tab stop, whatever the order the controls
  // were made in: where no control was given the keys (a window that shows
  // without a run, a window whose focused control was hidden meanwhile),
  // the toolkit gives them to the first stop, and Enter on the close box
  // would end the window at once.
  void closeBoxLastInTabOrder();
  // Whether the edges of a resizable dialog resize it now.
  virtual bool resizesByEdges() const { return true; }
  // Whether the dialog sizes itself to its texts and pictures as it lays
  // out its controls, whatever its template's size: a desktop's larger
  // texts then never make it take a smaller font to fit the screen, since
  // its template says nothing of the size it will have.
  virtual bool sizesItselfToContent() const { return false; }
  // The program's main window: it stays among the windows that modal
  // dialogs hold, and owns the dialogs made without a parent.
  bool isMainWindow_ = false;
  // Whether a size change moves the anchored controls (the warning box
  // places its own).
  bool anchorOnSize_ = true;
  // Window styles added to the skinned dialog's own: with wxRESIZE_BORDER
  // the dialog resizes from its edges and by the window manager, down to
  // its SetMinSize.
  long extraStyle_ = 0;
  // The control id of the report grid (the main window's grid is 1106).
  int gridId_ = kDialogGridId;

 private:
  void onPaint(wxPaintEvent& event);
  void onSize(wxSizeEvent& event);
  void onCharHook(wxKeyEvent& event);
  void onClose(wxCloseEvent& event);
  void onButton(wxCommandEvent& event);
  void onShow(wxShowEvent& event);
  // Runs `dialog` modally on the list of modal runs; `program` is null for
  // a toolkit dialog.
  static int runModal(wxDialog& dialog, CBVDialog* program);
  // After a modal run has returned: the ends that waited for it go on.
  static void continueEnds();
  // Cancels the innermost modal run, unless it is ending already.
  static void endInnermostRun();

  DialogTemplate template_;
  wxWindow* parent_;
  ControlAnchor anchor_;
  WindowDrag drag_;
  WindowEdgeResize edgeResize_;
  WindowRoute route_;
  bool created_ = false;
  bool shownOnce_ = false;
  bool besideDialogs_ = false;
  bool runningAsMainWindow_ = false;
  wxSize initialSize_;
  // Where centreOnOwnersMonitor put the dialog last, at what size.
  wxRect centredAt_;
  int result_ = 0;
};
