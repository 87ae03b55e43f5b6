// A language module written for a test, selected by its path.
#pragma once

#include <fstream>
#include <string>

#include "tests/test_support.h"
#include "wlib/langstring.h"

class TestLanguage {
 public:
  explicit TestLanguage(const std::string& lines) {
    std::ofstream(path_ = folder_ / "BVLangXX.lng") << lines;
  }
  LangString texts() const { return LangString(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  testsupport::TempFolder folder_;
  std::string path_;
};
