#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// name -> "file", "folder", "link", or "error <errno>".
std::map<std::string, std::string> listed(const std::string& folder, int* result) {
  std::map<std::string, std::string> entries;
  *result = platform::listFolderEntries(folder, [&](const platform::FolderListingEntry& entry) {
    entries[entry.name] = entry.error != 0              ? "error " + std::to_string(entry.error)
                          : S_ISREG(entry.info.st_mode) ? "file"
                          : S_ISDIR(entry.info.st_mode) ? "folder"
                          : S_ISLNK(entry.info.st_mode) ? "link"
                                                        : "other";
    return true;
  });
  return entries;
}

TEST(FolderListing, EachEntryWithItsFactsAndLinksNotFollowed) {
  testsupport::TempFolder temp;
  std::ofstream(temp / "a.txt") << "a";
  fs::create_directory(temp / "sub");
  fs::create_symlink(temp / "sub", temp / "to-sub");
  fs::create_symlink(temp / "nowhere", temp / "dangling");
  int result = -1;
  EXPECT_EQ(listed(temp.path(), &result),
            (std::map<std::string, std::string>{
                {"a.txt", "file"}, {"sub", "folder"}, {"to-sub", "link"}, {"dangling", "link"}}));
  EXPECT_EQ(result, 0);
  listed(temp / "missing", &result);
  EXPECT_EQ(result, ENOENT);
  // Stopped by the caller after the first entry.
  int seen = 0;
  EXPECT_EQ(platform::listFolderEntries(temp.path(), [&](const platform::FolderListingEntry&) { return ++seen < 1; }),
            0);
  EXPECT_EQ(seen, 1);
}

// The types the folder gives, without examining: each entry's facts come
// from examineEntry on the open folder, which is read from its start however
// far it was read before.
TEST(FolderListing, TypesOnlyAndEachEntryExaminedOnAsking) {
  testsupport::TempFolder temp;
  std::ofstream(temp / "a.txt") << "abc";
  fs::create_directory(temp / "sub");
  fs::create_symlink(temp / "sub", temp / "to-sub");
  const int fd = ::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int round = 0; round < 2; ++round) {
    std::map<std::string, std::string> entries;
    const int result = platform::listFolderEntries(
        fd,
        [&](const platform::FolderListingEntry& entry) {
          EXPECT_EQ(entry.error, 0);
          EXPECT_EQ(entry.info.st_mode, 0u) << entry.name << " was examined";
          struct stat info {};
          const int error = platform::examineEntry(fd, entry.name, &info);
          entries[entry.name] = error != 0 ? "error " + std::to_string(error)
                                : entry.type != DT_UNKNOWN && entry.type != IFTODT(info.st_mode) ? "type differs"
                                : S_ISREG(info.st_mode) ? "file " + std::to_string(info.st_size)
                                : S_ISDIR(info.st_mode) ? "folder"
                                : S_ISLNK(info.st_mode) ? "link"
                                                        : "other";
          return true;
        },
        platform::EntryFacts::Types);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(entries,
              (std::map<std::string, std::string>{{"a.txt", "file 3"}, {"sub", "folder"}, {"to-sub", "link"}}))
        << "round " << round;
  }
  struct stat info {};
  EXPECT_EQ(platform::examineEntry(fd, "missing", &info), ENOENT);
  ::close(fd);
}

// A folder that can be read but not entered lists its names, and each entry
// comes with the error that kept its facts back. Root enters every folder:
// then the listing runs in a child that has dropped to the "nobody" user.
TEST(FolderListing, AnEntryThatCannotBeExaminedComesWithItsError) {
  char pattern[] = "/tmp/bvlistXXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string top = pattern;
  const std::string locked = top + "/locked";
  fs::create_directory(locked);
  std::ofstream(locked + "/report.doc") << "report";
  ::chmod(top.c_str(), 0755);
  ::chmod(locked.c_str(), 0644);  // read, no execute
  const auto check = [&] {
    int result = -1;
    const auto entries = listed(locked, &result);
    if (result != 0 || entries != std::map<std::string, std::string>{{"report.doc", "error 13"}}) return false;
    // Listed by type only, the entry is named; asked for, its facts give
    // the same error.
    const int fd = ::open(locked.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string named;
    int examined = 0;
    result = platform::listFolderEntries(
        fd,
        [&](const platform::FolderListingEntry& entry) {
          named += entry.name;
          struct stat info {};
          examined = platform::examineEntry(fd, entry.name, &info);
          return true;
        },
        platform::EntryFacts::Types);
    ::close(fd);
    return result == 0 && named == "report.doc" && examined == EACCES;
  };
  bool ok = false;
  if (::geteuid() != 0) {
    ok = check();
  } else {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "could not drop to the nobody user";
    ok = WEXITSTATUS(status) == 0;
  }
  ::chmod(locked.c_str(), 0755);
  fs::remove_all(top);
  EXPECT_TRUE(ok);
}

}  // namespace
