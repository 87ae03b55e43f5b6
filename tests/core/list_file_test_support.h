// Helpers of the list-file tests: bytes in and out of a file, the time of
// writing masked, and the damaged copy that a load renamed aside.
#pragma once

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"

namespace testsupport {

inline std::string withoutStamp(const std::string& text) {
  return std::regex_replace(text, std::regex("Mod=\"[^\"]*\" Ver=\"[0-9]+\""), "Mod=\"-\" Ver=\"-\"");
}

inline std::string readBytes(const std::string& path) {
  std::string bytes;
  platform::readWholeFile(path, &bytes);
  return bytes;
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The file in `folder` that `name` was renamed to as damaged; empty when none.
inline std::string damagedCopy(const std::string& folder, const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(name + ".damaged-")) return entry.path().string();
  return {};
}

// A file `name` in `folder` that a load found damaged: its bytes kept whole
// under the new name, the user told that name (the only box), and the
// default list, holding `defaultRoot`, written in its place.
inline void expectSetAside(const std::string& folder, const std::string& name, const std::string& bytes,
                           const std::vector<std::string>& told, const std::string& defaultRoot) {
  const std::string aside = damagedCopy(folder, name);
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(readBytes(aside), bytes);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(aside), std::string::npos) << told[0];
  EXPECT_NE(readBytes(folder + "/" + name).find("<Folder Name=\"" + defaultRoot + "\"/>"), std::string::npos);
}

}  // namespace testsupport
