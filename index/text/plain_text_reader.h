// The plain-text handler: a text file read line by line.
#pragma once

#include <memory>
#include <string>

#include "index/text/text_reader.h"

// `txtOpen`: none when the file is not a readable regular file.
std::unique_ptr<TextReader> txtOpen(const std::string& path);

// `txtEstimate`: a text file gives as much text as it is long.
double txtEstimate(double size);
