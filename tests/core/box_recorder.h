// Records the warning boxes the code under test shows, answering each with
// its default answer.
#pragma once

#include <string>
#include <vector>

#include "core/warning_box.h"

namespace testsupport {

class BoxRecorder {
 public:
  BoxRecorder() {
    installWarningBox([this](const WarningRequest& request, bool*) {
      texts.push_back(request.firstLine.value_or(""));
      return defaultWarningAnswer(request.kind);
    });
  }
  ~BoxRecorder() { installWarningBox(nullptr); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<std::string> texts;
};

}  // namespace testsupport
