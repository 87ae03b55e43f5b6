// The desktop's file and folder choosers (GTK's, under wxFileDialog and
// wxDirDialog) and the names they take and give as the file system's bytes.
// wxWidgets hands their names over as text decoded from UTF-8, so that a
// name in another encoding (a Latin-1 folder) comes back empty and a start
// folder so named is lost; these read and set the chooser's own names.
#pragma once

#include <string>
#include <vector>

class wxDialog;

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
