// The sound file dialog: the desktop's file-open dialog for ".wav" files,
// with a preview. A sound plays as soon as it is chosen in the dialog (the
// automatic preview, on by default, switched off by its check box), and its
// Play button plays the chosen sound again. What plays stops when another
// sound is chosen and when the dialog closes.
#pragma once

#include <functional>
#include <optional>
#include <string>

class wxDialog;
class wxFileDialog;
class wxWindow;
class MediaPreviewPlayer;

// Runs the dialog over `parent`, opened on the file `start` and titled
// `title`: the path of the file chosen, or nothing when the dialog was
// cancelled. Its filter is named in the interface language. It runs as
// every chooser of the program does (chooser_child.h).
std::optional<std::string> chooseSoundFile(wxWindow* parent, const std::string& start, const std::string& title);
// The same dialog in this process (`parent` may be null); `made` is called
// with it once it is made, before it shows.
std::optional<std::string> showSoundFileDialog(wxWindow* parent, const std::string& start, const std::string& title,
                                               const std::function<void(wxDialog&)>& made = {});

// The sound file dialog that is open now and its preview player, or null.
wxFileDialog* soundFileDialog();
MediaPreviewPlayer* soundFilePreview();
