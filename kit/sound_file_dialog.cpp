#include "kit/sound_file_dialog.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>

#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>
#include <wx/frame.h>

#include "kit/bv_dialog.h"
#include "kit/chooser_child.h"
#include "kit/desktop_chooser.h"
#include "kit/media_file_opening.h"
#include "kit/media_preview_player.h"
#include "kit/sound_playback.h"
#include "kit/toolkit_dialog_language.h"
#include "wlib/langstring.h"

namespace {

constexpr int kTextPlay = 9342;
constexpr int kTextAutoPlay = 9343;
constexpr int kTextSoundFilter = 9462;

wxFileDialog* openDialog = nullptr;
MediaPreviewPlayer* openPreview = nullptr;

// The preview's controls in the dialog, and the player they drive.
class SoundPreview : public wxFileDialogCustomizeHook {
 public:
  SoundPreview(MediaPreviewPlayer& player, std::string start) : player_(player), shown_(std::move(start)) {}
  ~SoundPreview() { *alive_ = false; }
  SoundPreview(const SoundPreview&) = delete;
  SoundPreview& operator=(const SoundPreview&) = delete;
  void attach(wxFileDialog* dialog) { dialog_ = dialog; }

  void AddCustomControls(wxFileDialogCustomize& customizer) override {
    const LangString texts;
    wxFileDialogButton* play = customizer.AddButton(wxString::FromUTF8(texts.Get(kTextPlay)));
    play->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { playChosen(); });
    autoPlay_ = customizer.AddCheckBox(wxString::FromUTF8(texts.Get(kTextAutoPlay)));
    autoPlay_->SetValue(true);
  }

  // The dialog's choice changed: a sound newly chosen plays at once. The
  // file the dialog opened on does not play until it is chosen again.
  void choiceChanged() {
    if (!dialog_) return;
    const std::string chosen = chosenFile();
    // No choice (while a folder loads, say) changes nothing.
    if (chosen.empty() || chosen == shown_) return;
    shown_ = chosen;
    player_.stop();
    if (autoPlay_ && autoPlay_->GetValue()) playChosen();
  }

 private:
  // The file chosen in the dialog now, as the desktop's dialog tells it.
  std::string chosenFile() const {
    return dialog_ ? chosenName(*dialog_) : std::string();
  }

  void playChosen() {
    if (!dialog_) return;
    const std::string chosen = chosenFile();
    if (chosen.empty()) return;
    shown_ = chosen;
    // Opened on a worker: a sound on a stick or a share that hangs holds
    // it, never the dialog. Only the last sound asked plays, and only while
    // the dialog is open.
    const std::uint64_t request = ++requests_;
    openMediaFileAway(chosen, [this, alive = alive_, chosen, request](OpenedMediaFile& file, bool gaveUp) {
      if (!*alive || !dialog_ || request != requests_) return;
      if (gaveUp) {
        tellSoundMediumSilent(chosen);
        return;
      }
      // A folder, a special file or no sound plays nothing.
      const int fd = file.take();
      if (fd >= 0 && player_.load(chosen, fd)) player_.play();
    });
  }

  wxFileDialog* dialog_ = nullptr;
  MediaPreviewPlayer& player_;
  std::string shown_;
  wxFileDialogCheckBox* autoPlay_ = nullptr;
  std::uint64_t requests_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::optional<std::string> chooseSoundFile(wxWindow* parent, const std::string& start, const std::string& title) {
  ChooserRequest request;
  request.kind = ChooserRequest::Kind::Sound;
  request.title = title;
  request.start = start;
  const std::optional<std::vector<std::string>> chosen = chooseOnDesktop(parent, request);
  if (!chosen || chosen->empty()) return std::nullopt;
  return chosen->front();
}

std::optional<std::string> showSoundFileDialog(wxWindow* parent, const std::string& start, const std::string& title,
                                               const std::function<void(wxDialog&)>& made) {
  // A sound has no picture: the player's area stays hidden, in a hidden
  // window of its own when the dialog has no owner here.
  wxFrame* holder = parent ? nullptr : new wxFrame(nullptr, wxID_ANY, wxString());
  auto* area = new wxWindow(parent ? parent : holder, wxID_ANY, wxDefaultPosition, wxSize(1, 1));
  area->Hide();
  std::optional<std::string> chosen;
  {
    // The dialog goes first, then the controls' hook, then the player.
    MediaPreviewPlayer player(*area, nullptr);
    SoundPreview preview(player, start);
    const ToolkitDialogLanguage language;
    wxFileDialog dialog(parent, wxString::FromUTF8(title), wxString(), wxString(),
                        wxString::FromUTF8(LangString().Get(kTextSoundFilter)), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // On the current sound by its bytes: one in a folder not named in UTF-8
    // is where the dialog opens.
    startChooserOn(dialog, start);
    preview.attach(&dialog);
    dialog.SetCustomizeHook(preview);
    // The desktop's dialog tells each change of the choice.
    const gulong changed = g_signal_connect_swapped(
        dialog.GetHandle(), "selection-changed",
        G_CALLBACK(+[](SoundPreview* hook) { hook->choiceChanged(); }), &preview);
    if (made) made(dialog);
    openDialog = &dialog;
    openPreview = &player;
    // The name's bytes: a sound not named in UTF-8 is chosen as it is.
    if (CBVDialog::RunToolkitDialog(dialog) == wxID_OK) chosen = chosenName(dialog);
    openDialog = nullptr;
    openPreview = nullptr;
    g_signal_handler_disconnect(dialog.GetHandle(), changed);
    preview.attach(nullptr);
    player.stop();
  }
  area->Destroy();
  if (holder) holder->Destroy();
  return chosen;
}

wxFileDialog* soundFileDialog() { return openDialog; }
MediaPreviewPlayer* soundFilePreview() { return openPreview; }
