// The desktop's file and folder choosers (GTK's, under wxFileDialog and
// wxDirDialog) and the names they take and give as the file system's bytes.
// wxWidgets hands their names over as text decoded from UTF-8, so that a
// name in another encoding (a Latin-1 folder) comes back empty and a start
// folder so named is lost; these read and set the chooser's own names.
//
// Every chooser of the program is described by a ChooserRequest and run by
// runChooserHere; the program runs it in a child process of its own
// (chooser_child.h), never on its window's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class wxDialog;
class wxWindow;

// The chosen file or folder; empty when none.
std::string chosenName(wxDialog& chooser);
// Every chosen file, in the chooser's order.
std::vector<std::string> chosenNames(wxDialog& chooser);
// Opens the chooser in `folder` (before it runs); nothing when `folder` is
// empty.
void startChooserIn(wxDialog& chooser, const std::string& folder);
// Opens the chooser on `file`, chosen in its folder (before it runs);
// nothing when `file` is empty.
void startChooserOn(wxDialog& chooser, const std::string& file);

// One chooser as the program asks for it.
struct ChooserRequest {
  enum class Kind : std::uint32_t {
    Folder,     // one existing folder
    OpenFiles,  // existing files, one or more
    SaveFile,   // a file name to save under (asks before replacing one)
    Sound,      // one sound file, with a preview (sound_file_dialog.h)
  };
  Kind kind = Kind::Folder;
  std::string title;     // as shown, in the interface language
  std::string start;     // the folder it opens in; with Sound, the file it opens on
  std::string fileName;  // SaveFile: the name proposed
  std::string filters;   // the toolkit's wildcard ("Text (*.txt)|*.txt|..."), UTF-8
};

// Runs the chooser in this process over `owner`: the chosen names (one,
// or with OpenFiles any number), or nothing when it was cancelled. `made`
// is called with the chooser once it is made, before it shows.
std::optional<std::vector<std::string>> runChooserHere(wxWindow* owner, const ChooserRequest& request,
                                                       const std::function<void(wxDialog&)>& made = {});
