/*
 * Checks that plainExtensionGlobs reads globs2 first from the XDG user data folder and then from
 * each system data folder, passing over one that is missing. It keeps only globs of the form
 * "*.ext" and gives each extension once.
 */
#include "platform/content_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/test_support.h"

TEST(ContentTypes, PlainGlobsOfTheUserAndTheSystemFolders) {
  testsupport::TempFolder temp;
  for (const char* folder : {"user/mime", "system/mime"}) std::filesystem::create_directories(temp / folder);
  std::ofstream(temp / "user/mime/globs2") << "# comment\n"
                                               "50:text/x-own:*.own\n"
                                               "50:text/x-c:*.c\n"
                                               "50:text/x-cplus:*.C:cs\n"
                                               "50:application/x-so:*.so.[0-9]*\n"
                                               "50:text/x-make:Makefile\n"
                                               "broken line\n";
  std::ofstream(temp / "system/mime/globs2") << "50:text/plain:*.txt\n"
                                                 "50:text/x-other-c:*.c\n";
  testsupport::EnvironmentOverride env;
  env.set("XDG_DATA_HOME", temp / "user");
  env.set("XDG_DATA_DIRS", temp / "missing" + ":" + temp / "system");
  // The user's text/x-c wins over the system's text/x-other-c for "c". The comment, the broken
  // line, Makefile, the bracketed pattern and the "*.C" entry with its extra field all drop out.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"own", "text/x-own"}, {"c", "text/x-c"}, {"txt", "text/plain"}};
  EXPECT_EQ(platform::plainExtensionGlobs(), expected);
}
