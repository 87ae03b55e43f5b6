// The text front of the text handlers (fileOpen / fileReadLine / fileClose)
// as the index reads the text of a file that has no word-file lines.
#pragma once

#include "index/text/text_line_source.h"

// Opens a file's text through the handler of its extension; none when no
// handler gives text for it.
TextSourceOpener textFrontOpener();
