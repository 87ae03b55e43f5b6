// What the text extraction takes from the program's set-up: where its own
// filter child is, how long a child may run, and where converter tools are
// looked up. Set once at start-up; every open reads a copy.
#pragma once

#include <chrono>
#include <string>

struct TextExtractionOptions {
  // The program whose "-ifilter" entry the out-of-process route starts;
  // empty means the running program itself.
  std::string filterProgram;
  // A filter child or converter that has not ended by then is killed and
  // the file gives no text.
  std::chrono::milliseconds childTimeLimit{60000};
  // Folders (colon-separated) in which the converter tools are looked up;
  // empty means $PATH.
  std::string toolSearchPath;
  // Converters start in a process group of their own, so that a kill on
  // their time limit reaches what they started. The filter child turns this
  // off, so that its converters die with it when its parent kills it.
  bool childrenInOwnGroup = true;
};

void setTextExtractionOptions(const TextExtractionOptions& options);
TextExtractionOptions textExtractionOptions();
