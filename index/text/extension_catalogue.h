// The extensions our filter table reads, for the extension chooser: our own
// types whose tool is installed, and each plain "*.ext" glob of the
// desktop's shared-mime-info whose content type is a kind of text/plain,
// in name order. Each comes with its type (the major part of its content
// type, "text") and the desktop's description of it. Names that a file-type
// list cannot carry (anything beyond letters, digits, '_', '+' and '-') are
// left out.
#pragma once

#include <string>
#include <vector>

#include "core/extension_choice.h"
#include "index/text/text_extraction_options.h"

// Whether a name can be an extension of a file-type list.
bool isListableExtension(const std::string& name);

// The catalogue; an extension without a description has "" (the chooser
// shows its own default text then).
std::vector<ExtensionRow> filterExtensionCatalogue(const TextExtractionOptions& options);
