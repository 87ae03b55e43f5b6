// Real volumes for the sync tests, mounted in a mount table of the test
// process's own (so nothing shows outside it, and nothing is left behind
// when the process ends): FAT and exFAT through their FUSE drivers (fusefat
// on an image, exfat-fuse on a loop device, as a desktop mounts a stick),
// small tmpfs volumes and bind mounts. Where the machine allows none of
// this (no root, no /dev/fuse, no driver, a process with threads), the
// helpers say why, and the test skips with that reason.
#pragma once

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace synctest {

// Gives the process a mount table of its own, once. Empty, or why not.
inline std::string ownMountTable() {
  static bool done = false;
  if (done) return {};
  if (::geteuid() != 0) return "mounting needs root here";
  if (::unshare(CLONE_NEWNS) != 0)
    return "no mount table of its own (" + platform::errnoText(errno) + "; threads running?)";
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return "the mount table cannot be made private: " + platform::errnoText(errno);
  done = true;
  return {};
}

inline bool isMounted(const std::string& mountPoint) {
  std::string table;
  platform::readWholeFile("/proc/self/mountinfo", &table);
  return table.find(" " + mountPoint + " ") != std::string::npos;
}

inline bool hasProgram(const char* path) { return ::access(path, X_OK) == 0; }

// In a child process: runs a program in its place, its output thrown away.
[[noreturn]] inline void execQuietly(const std::vector<std::string>& arguments) {
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::dup2(null, 2);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// Runs a program with its output thrown away; whether it ended well.
inline bool runQuietly(const std::vector<std::string>& arguments) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) execQuietly(arguments);
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A mount of a folder onto another, or a tmpfs of a given size; unmounted
// when it goes.
class TestMount {
 public:
  static TestMount bind(const std::string& folder, const std::string& mountPoint) {
    TestMount mount;
    if (::mount(folder.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) == 0) mount.mountPoint_ = mountPoint;
    return mount;
  }
  static TestMount tmpfs(const std::string& mountPoint, const std::string& size) {
    TestMount mount;
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0) mount.mountPoint_ = mountPoint;
    return mount;
  }
  TestMount() = default;
  TestMount(TestMount&& other) noexcept : mountPoint_(std::move(other.mountPoint_)) { other.mountPoint_.clear(); }
  TestMount& operator=(TestMount&&) = delete;
  ~TestMount() {
    if (!mountPoint_.empty()) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  bool ok() const { return !mountPoint_.empty(); }

 private:
  std::string mountPoint_;
};

// A FAT or exFAT volume from its FUSE driver, made empty on an image in
// `imageFolder` and mounted on `mountPoint` (both exist) until it goes.
class FuseVolume {
 public:
  enum class Kind { Fat, ExFat };

  FuseVolume(Kind kind, const std::string& imageFolder, const std::string& mountPoint) : mountPoint_(mountPoint) {
    if (!(why_ = ownMountTable()).empty()) return;
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "no /dev/fuse here";
      return;
    }
    const char* format = kind == Kind::ExFat ? "/usr/sbin/mkfs.exfat" : "/usr/sbin/mkfs.vfat";
    const char* driver = kind == Kind::ExFat ? "/usr/sbin/mount.exfat-fuse" : "/usr/bin/fusefat";
    if (!hasProgram(format) || !hasProgram(driver)) {
      why_ = std::string(format) + " or " + driver + " is not installed (scripts/packages.txt)";
      return;
    }
    const std::string image = imageFolder + (kind == Kind::ExFat ? "/exfat.img" : "/fat.img");
    {
      const int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      const bool sized = fd >= 0 && ::ftruncate(fd, 32 << 20) == 0;
      if (fd >= 0) ::close(fd);
      if (!sized || !runQuietly({format, image})) {
        why_ = "the volume image cannot be made";
        return;
      }
    }
    std::vector<std::string> command;
    if (kind == Kind::ExFat) {
      // exfat-fuse mounts block devices only.
      const std::string device = attachLoop(image);
      if (device.empty()) return;
      command = {driver, "-d", device, mountPoint};
    } else {
      command = {driver, "-f", "-o", "rw+", image, mountPoint};
    }
    startDriver(command);
  }
  FuseVolume(const FuseVolume&) = delete;
  FuseVolume& operator=(const FuseVolume&) = delete;
  ~FuseVolume() {
    if (driver_ > 0) {
      if (::umount2(mountPoint_.c_str(), 0) != 0) {
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
        ::kill(driver_, SIGTERM);
      }
      int status = 0;
      ::waitpid(driver_, &status, 0);
    }
    if (loop_ >= 0) ::close(loop_);
  }

  // Empty when mounted, else why not.
  const std::string& whyNot() const { return why_; }

 private:
  // A loop device over the image that goes once its last user closes it.
  std::string attachLoop(const std::string& image) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int file = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    std::string device;
    for (int attempt = 0; control >= 0 && file >= 0 && device.empty() && attempt < 20; ++attempt) {
      const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
      if (number < 0) break;
      const std::string path = "/dev/loop" + std::to_string(number);
      const int loop = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (loop < 0) break;
      if (::ioctl(loop, LOOP_SET_FD, file) != 0) {  // taken by someone else meanwhile
        ::close(loop);
        continue;
      }
      loop_info64 info {};
      info.lo_flags = LO_FLAGS_AUTOCLEAR;
      ::ioctl(loop, LOOP_SET_STATUS64, &info);
      loop_ = loop;
      device = path;
    }
    if (control >= 0) ::close(control);
    if (file >= 0) ::close(file);
    if (device.empty()) why_ = "no free loop device here";
    return device;
  }

  // Starts the driver in the foreground, as a child that ends with this
  // process, and waits until its volume is mounted (or it gave up).
  void startDriver(const std::vector<std::string>& command) {
    const pid_t parent = ::getpid();
    driver_ = ::fork();
    if (driver_ < 0) {
      why_ = "the driver cannot be started";
      return;
    }
    if (driver_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(1);
      execQuietly(command);
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!isMounted(mountPoint_)) {
      int status = 0;
      if (::waitpid(driver_, &status, WNOHANG) == driver_ || std::chrono::steady_clock::now() > giveUp) {
        if (::waitpid(driver_, &status, WNOHANG) == 0) {
          ::kill(driver_, SIGTERM);
          ::waitpid(driver_, &status, 0);
        }
        driver_ = -1;
        why_ = "the FUSE driver could not mount the volume here";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The driver holds the loop device now; it goes when the driver ends.
    if (loop_ >= 0) {
      ::close(loop_);
      loop_ = -1;
    }
  }

  std::string mountPoint_;
  std::string why_;
  pid_t driver_ = -1;
  int loop_ = -1;
};

}  // namespace synctest
