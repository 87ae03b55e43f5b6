// The out-of-process route of the text extraction: the program's own filter
// entry ("-ifilter - - <type>") run in a child, so that a filter that
// crashes or hangs takes only the child down. The file is the child's
// standard input, never an argument (no other user sees its name in the
// process list); its text comes back through a pipe; each call has its own
// child and pipe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "index/text/text_extraction_options.h"
#include "index/text/text_reader.h"

// `runFilterProcess`: the file's text from a filter child, or none when the
// file does not exist, the child can't be started, crashes, or is killed on
// the time limit. A child that finds no text gives an empty text.
std::unique_ptr<TextReader> runFilterProcess(const std::string& path, const TextExtractionOptions& options);

// The "-ifilter" entry of the program: `arguments` are the words after the
// option: the file and the output ("-" for standard output). Writes the
// file's text through the handler of its extension. A file "-" is standard
// input, read through the filter of the extension that follows the output
// (documentFilterExtension); without that extension nothing is read. With
// fewer than two
// arguments nothing happens. Returns the process exit code: 0 when a
// handler read the file, 1 otherwise.
int runFilterChild(const std::vector<std::string>& arguments);
