// Real volumes for tests, mounted in a mount table of the test process's own
// (so nothing shows outside it, and nothing is left behind when the process
// ends): FAT and exFAT through their FUSE drivers (fusefat on an image,
// exfat-fuse on a loop device, as a desktop mounts a stick), small tmpfs
// volumes and bind mounts. Where the machine allows none of this (no root,
// no /dev/fuse, no driver, a process with threads), the helpers say why,
// and the test skips with that reason.
#pragma once

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/volumes.h"

namespace realvolumes {

// Whether a mount of the machine is one of the user's own media: a
// removable drive, a disc or a network share. A FUSE driver's mount is
// judged by the block device it serves, as the volume layer judges it.
inline bool isMachineMedium(const platform::MountEntry& mount) {
  std::string majorMinor = mount.majorMinor;
  struct stat source {};
  if (mount.fsType.starts_with("fuse") && mount.device.starts_with("/") && ::stat(mount.device.c_str(), &source) == 0 &&
      S_ISBLK(source.st_mode))
    majorMinor = std::to_string(major(source.st_rdev)) + ":" + std::to_string(minor(source.st_rdev));
  const uint32_t type = platform::driveTypeOf(mount.fsType, mount.device, majorMinor);
  return (type & (platform::kDriveRemovable | platform::kDriveCdRom | platform::kDriveRemote)) != 0;
}

// Takes the machine's own sticks, discs and shares out of this process's
// (private) mount table, so that a test finds only the volumes it made,
// also on a desktop where the user's media are mounted. Nothing outside the
// process changes, and nothing on those media is looked at: a detach does
// not ask their drivers. Mounts holding the test's own files (its working
// folder, its program, the temp folder) stay.
inline void hideMachineMedia() {
  std::vector<std::string> ownPlaces;
  std::error_code ignored;
  ownPlaces.push_back(std::filesystem::current_path(ignored).string());
  ownPlaces.push_back(std::filesystem::read_symlink("/proc/self/exe", ignored).string());
  ownPlaces.push_back(std::filesystem::temp_directory_path(ignored).string());
  const auto holdsOwnPlace = [&](const std::string& mountPoint) {
    for (const std::string& place : ownPlaces)
      if (place == mountPoint || place.starts_with(mountPoint == "/" ? mountPoint : mountPoint + "/")) return true;
    return false;
  };
  const std::vector<platform::MountEntry> mounts = platform::readMountTable();
  // The last mounts first: one mounted inside another goes before it.
  for (auto mount = mounts.rbegin(); mount != mounts.rend(); ++mount) {
    if (mount->mountPoint == "/" || holdsOwnPlace(mount->mountPoint) || !isMachineMedium(*mount)) continue;
    ::umount2(mount->mountPoint.c_str(), MNT_DETACH);
  }
}

// Gives the process a mount table of its own, once, without the machine's
// own media (hideMachineMedia). Empty, or why not. It must come before the
// process starts a thread.
inline std::string ownMountTable() {
  static bool done = false;
  if (done) return {};
  if (::geteuid() != 0) return "mounting needs root here";
  if (::unshare(CLONE_NEWNS) != 0)
    return "no mount table of its own (" + platform::errnoText(errno) + "; threads running?)";
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return "the mount table cannot be made private: " + platform::errnoText(errno);
  hideMachineMedia();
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

// Whether the process is stopped by a signal (state T in /proc).
inline bool isStopped(pid_t pid) {
  std::string text;
  platform::readWholeFile("/proc/" + std::to_string(pid) + "/stat", &text);
  const size_t name = text.rfind(')');
  return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'T';
}

// Stops a FUSE driver, as a medium that stops answering: each call on its
// volume then waits. The driver goes on when this goes, whatever the test's
// end: a stopped driver would hold the volume's unmount and the test for ever.
class DriverResumer {
 public:
  DriverResumer() = default;
  DriverResumer(const DriverResumer&) = delete;
  DriverResumer& operator=(const DriverResumer&) = delete;
  ~DriverResumer() { resume(); }
  void stop(pid_t pid) {
    pid_ = pid;
    ::kill(pid_, SIGSTOP);
  }
  void resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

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
  TestMount& operator=(TestMount&& other) noexcept {
    if (this != &other) {
      release();
      mountPoint_ = std::move(other.mountPoint_);
      other.mountPoint_.clear();
    }
    return *this;
  }
  ~TestMount() { release(); }
  bool ok() const { return !mountPoint_.empty(); }
  void release() {
    if (!mountPoint_.empty()) ::umount2(mountPoint_.c_str(), MNT_DETACH);
    mountPoint_.clear();
  }

 private:
  std::string mountPoint_;
};

// Why a FUSE driver cannot mount here (no mount table of our own, no
// /dev/fuse, a program missing); empty when it can.
inline std::string whyNoFuse(const std::vector<const char*>& programs) {
  if (std::string why = ownMountTable(); !why.empty()) return why;
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse here";
  for (const char* program : programs)
    if (!hasProgram(program)) return std::string(program) + " is not installed (scripts/packages.txt)";
  return {};
}

// A new image file of `megabytes`, formatted by the command (the image's
// path comes last); false when it cannot be made.
inline bool formatImage(const std::string& image, int megabytes, std::vector<std::string> format) {
  const int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const bool sized = fd >= 0 && ::ftruncate(fd, off_t{megabytes} << 20) == 0;
  if (fd >= 0) ::close(fd);
  format.push_back(image);
  return sized && runQuietly(format);
}

// A loop device over an image, which goes once its last user closes it.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int file = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    for (int attempt = 0; control >= 0 && file >= 0 && path_.empty() && attempt < 20; ++attempt) {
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
      fd_ = loop;
      path_ = path;
      number_ = number;
    }
    if (control >= 0) ::close(control);
    if (file >= 0) ::close(file);
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  ~LoopDevice() { letGo(); }

  // "/dev/loopN"; empty when no loop device could be had.
  const std::string& path() const { return path_; }
  int number() const { return number_; }
  // Lets the device go once its other users (a driver) have.
  void letGo() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int number_ = -1;
  int fd_ = -1;
};

// A FUSE driver run in the foreground as a child that ends with this
// process, serving one mount point.
class FuseDriver {
 public:
  FuseDriver() = default;
  FuseDriver(const FuseDriver&) = delete;
  FuseDriver& operator=(const FuseDriver&) = delete;
  ~FuseDriver() { stop(false); }

  // Starts the driver and waits until its volume is mounted (or it gave
  // up); empty, or why not.
  std::string start(const std::vector<std::string>& command, const std::string& mountPoint) {
    mountPoint_ = mountPoint;
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) return "the driver cannot be started";
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(1);
      execQuietly(command);
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!isMounted(mountPoint_)) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_ || std::chrono::steady_clock::now() > giveUp) {
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
          ::kill(pid_, SIGTERM);
          ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        return "the FUSE driver could not mount the volume here";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
  }
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Unmounts and waits for the driver's end. `pulled`: the mount goes at
  // once whatever still uses it, as when a stick is pulled out, and the
  // driver is ended.
  void stop(bool pulled) {
    if (pid_ <= 0) return;
    if (pulled || ::umount2(mountPoint_.c_str(), 0) != 0) {
      ::umount2(mountPoint_.c_str(), MNT_DETACH);
      ::kill(pid_, SIGTERM);
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  std::string mountPoint_;
  pid_t pid_ = -1;
};

// A FAT or exFAT volume from its FUSE driver, made empty on an image in
// `imageFolder` and mounted on `mountPoint` (both exist) until it goes.
class FuseVolume {
 public:
  enum class Kind { Fat, ExFat };

  // `label`: the volume's label (none when empty).
  FuseVolume(Kind kind, const std::string& imageFolder, const std::string& mountPoint,
             const std::string& label = {}) {
    const char* format = kind == Kind::ExFat ? "/usr/sbin/mkfs.exfat" : "/usr/sbin/mkfs.vfat";
    const char* driver = kind == Kind::ExFat ? "/usr/sbin/mount.exfat-fuse" : "/usr/bin/fusefat";
    if (!(why_ = whyNoFuse({format, driver})).empty()) return;
    const std::string image = imageFolder + (kind == Kind::ExFat ? "/exfat.img" : "/fat.img");
    std::vector<std::string> formatCommand = {format};
    if (!label.empty()) formatCommand.insert(formatCommand.end(), {kind == Kind::ExFat ? "-L" : "-n", label});
    if (!formatImage(image, 32, formatCommand)) {
      why_ = "the volume image cannot be made";
      return;
    }
    std::vector<std::string> command;
    if (kind == Kind::ExFat) {
      // exfat-fuse mounts block devices only.
      loop_.emplace(image);
      if (loop_->path().empty()) {
        why_ = "no free loop device here";
        return;
      }
      command = {driver, "-d", loop_->path(), mountPoint};
    } else {
      command = {driver, "-f", "-o", "rw+", image, mountPoint};
    }
    why_ = driver_.start(command, mountPoint);
    // The driver holds the loop device now; it goes when the driver ends.
    if (loop_) loop_->letGo();
  }
  FuseVolume(const FuseVolume&) = delete;
  FuseVolume& operator=(const FuseVolume&) = delete;

  // Empty when mounted, else why not.
  const std::string& whyNot() const { return why_; }
  // The process of its driver while it is mounted, else -1.
  pid_t driverPid() const { return driver_.pid(); }

 private:
  std::string why_;
  std::optional<LoopDevice> loop_;
  FuseDriver driver_;
};

// A USB stick as a desktop sees one: an exFAT volume with a label, on a
// loop device marked removable in /sys (a file holding "1" bound over the
// device's "removable" in this process's own mount table), mounted through
// exfat-fuse as udisks mounts it. It can be mounted, pulled out and put back
// (each time on a loop device of its own, as a stick gets a new device).
class ExfatStick {
 public:
  ExfatStick(const std::string& imageFolder, const std::string& label) : image_(imageFolder + "/" + label + ".img") {
    if (!(why_ = whyNoFuse({kFormat, kDriver})).empty()) return;
    if (!formatImage(image_, 32, {kFormat, "-L", label})) why_ = "the stick's image cannot be made";
    removableMark_ = imageFolder + "/removable";
    std::ofstream(removableMark_) << "1\n";
  }
  ExfatStick(const ExfatStick&) = delete;
  ExfatStick& operator=(const ExfatStick&) = delete;
  ~ExfatStick() { pull(); }

  // Empty when the stick can be mounted, else why not.
  const std::string& whyNot() const { return why_; }
  const std::string& image() const { return image_; }
  const std::string& mountPoint() const { return mountPoint_; }
  // The process of its driver while it is mounted, else -1.
  pid_t driverPid() const { return driver_.pid(); }

  // Puts the stick in: mounted at `mountPoint` (made when missing). Empty,
  // or why not.
  std::string mount(const std::string& mountPoint) {
    if (!why_.empty()) return why_;
    pull();
    std::filesystem::create_directories(mountPoint);
    mountPoint_ = mountPoint;
    loop_.emplace(image_);
    if (loop_->path().empty()) return "no free loop device here";
    mark_ = TestMount::bind(removableMark_, "/sys/block/loop" + std::to_string(loop_->number()) + "/removable");
    if (!mark_.ok()) return "the loop device cannot be marked removable here";
    std::string why = driver_.start({kDriver, "-d", loop_->path(), mountPoint}, mountPoint);
    loop_->letGo();
    return why;
  }
  // Pulls the stick out: its mount goes at once, whatever still uses it,
  // and its mount point folder with it, as udisks removes it.
  void pull() {
    driver_.stop(true);
    mark_.release();
    loop_.reset();
    if (!mountPoint_.empty()) ::rmdir(mountPoint_.c_str());
    mountPoint_.clear();
  }

 private:
  static constexpr const char* kFormat = "/usr/sbin/mkfs.exfat";
  static constexpr const char* kDriver = "/usr/sbin/mount.exfat-fuse";

  std::string image_;
  std::string removableMark_;
  std::string why_;
  std::string mountPoint_;
  std::optional<LoopDevice> loop_;
  TestMount mark_;
  FuseDriver driver_;
};

}  // namespace realvolumes
