// The launchers of a folder and starting one with files, through the real
// GIO: the launcher used here is a script that writes down its arguments.
#include "platform/launchers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// The temporary stream is closed at the end of the statement, so the file is complete before the
// next line reads it; a failed open is not reported.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Any extra keys must end in their own newline, since they are appended after the Exec line as
// they stand.
std::string launcherText(const std::string& name, const std::string& exec, const std::string& extra = "") {
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra;
}

// Keeps the order of the given launchers, so the comparison below checks the listing order too.
std::vector<std::string> namesOf(const std::vector<platform::Launcher>& launchers) {
  std::vector<std::string> names;
  for (const platform::Launcher& launcher : launchers) names.push_back(launcher.name);
  return names;
}

// A program that writes its arguments, one a line, to `record` (whole, by a
// rename, so that a reader never sees half of it).
std::string writeRecordingProgram(const std::string& folder, const std::string& record) {
  const std::string program = folder + "/record-arguments";
  writeFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record +
                         ".part'\nmv '" + record + ".part' '" + record + "'\n");
  ::chmod(program.c_str(), 0755);
  return program;
}

}  // namespace

// The expected order alpha, Beta, gamma is not byte order, which would put "Beta" first. The order
// follows the Name key, not the file name: by file name it would be b, c, linked.
TEST(Launchers, FolderListsItsLaunchersInNameOrder) {
  testsupport::TempFolder temp;
  const std::string folder = temp / "SendTo";
  fs::create_directories(folder);
  writeFile(folder + "/b.desktop", launcherText("Beta", "/bin/true %F", "Icon=accessories-text-editor\n"));
  writeFile(folder + "/c.desktop", launcherText("gamma", "/bin/true %F"));
  writeFile(temp / "a.desktop", launcherText("alpha", "/bin/true %F"));
  // A link inside the folder to a launcher outside it still counts as a launcher of the folder.
  fs::create_symlink(temp / "a.desktop", folder + "/linked.desktop");
  // Left out: removed, not a launcher, no program, no desktop file.
  writeFile(folder + "/hidden.desktop", launcherText("Hidden", "/bin/true", "Hidden=true\n"));
  writeFile(folder + "/garbage.desktop", "not a key file\n");
  writeFile(folder + "/gone.desktop", launcherText("Gone", "/no/such/program %F"));
  writeFile(folder + "/notes.txt", launcherText("Notes", "/bin/true"));
  // A folder whose name ends in .desktop must be skipped, not read.
  fs::create_directories(folder + "/folder.desktop");

  const std::vector<platform::Launcher> launchers = platform::launchersInFolder(folder);
  EXPECT_EQ(namesOf(launchers), (std::vector<std::string>{"alpha", "Beta", "gamma"}));
  ASSERT_EQ(launchers.size(), 3u);
  // The launcher reached through the link keeps the link's path, not the path of its target.
  EXPECT_EQ(launchers[0].desktopFile, folder + "/linked.desktop");
  EXPECT_EQ(launchers[1].iconNames.front(), "accessories-text-editor");

  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(platform::launchersInFolder(temp / "missing").empty());
}

TEST(Launchers, FilesArriveWholeAsArguments) {
  testsupport::TempFolder temp;
  const std::string record = temp / "arguments";
  writeFile(temp / "record.desktop", launcherText("Record", writeRecordingProgram(temp.path(), record) + " %F"));
  // Quotes, a percent sign, $HOME, backticks and a %f field code in the file name must all reach
  // the program as written, with no shell or field-code expansion.
  const std::vector<std::string> paths = {temp / "it's a \"100%\" $HOME `id` %f.txt", temp / "plain.txt"};
  for (const std::string& path : paths) writeFile(path, "x");

  std::string error;
  ASSERT_TRUE(platform::launchWithFiles(temp / "record.desktop", paths, &error)) << error;
  // The launcher starts on its own, so the test waits for the record file that the rename makes
  // appear whole.
  ASSERT_TRUE(testsupport::waitUntil([&] { return fs::exists(record); }));
  std::ifstream in(record);
  std::vector<std::string> arguments;
  for (std::string line; std::getline(in, line);) arguments.push_back(line);
  EXPECT_EQ(arguments, paths);
}

TEST(Launchers, NoLauncherNoStart) {
  testsupport::TempFolder temp;
  writeFile(temp / "gone.desktop", launcherText("Gone", "/no/such/program %F"));
  // A desktop file whose program does not exist and a desktop file that does not exist must both
  // fail and fill in error.
  for (const std::string& file : {temp / "gone.desktop", temp / "missing.desktop"}) {
    std::string error;
    EXPECT_FALSE(platform::launchWithFiles(file, {temp / "a.txt"}, &error)) << file;
    EXPECT_FALSE(error.empty()) << file;
  }
}
