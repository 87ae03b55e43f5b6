// The text of a file through the text front (index/text_file.h), in the form
// the index takes it when it reads a file itself.
#pragma once

#include "index/text_line_source.h"

// Opens a file's text through its handler; none when it gives no text.
TextSourceOpener textFileOpener();
