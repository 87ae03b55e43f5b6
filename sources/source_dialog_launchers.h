// The source dialogs that the data-sources popup opens but that other parts
// of the program make: the local-source editor, the external-source wizard,
// the external-source maintenance and the CD/DVD index wizard. Whoever
// builds one of them registers its maker here at start-up; the popup runs
// what a maker returns and keeps the button of a dialog without a maker
// disabled.
#pragma once

#include <functional>
#include <memory>

#include "kit/bv_dialog.h"

enum class SourceDialogKind { LocalSources, NewExternalSource, ExternalSources, CdDvdIndex };

// Makes the dialog (not yet created) with `parent` as its window's parent,
// so that it opens above the always-on-top popup.
using SourceDialogMaker = std::function<std::unique_ptr<CBVDialog>(wxWindow* parent)>;

// An empty maker removes the registration. Main thread only.
void setSourceDialogMaker(SourceDialogKind kind, SourceDialogMaker maker);
bool hasSourceDialogMaker(SourceDialogKind kind);
// The dialog of `kind`, or null when no maker is registered.
std::unique_ptr<CBVDialog> makeSourceDialog(SourceDialogKind kind, wxWindow* parent);
