// The four run modes (installed, portable, U3, CD viewer) and what every path
// of the program depends on: the U3 host's environment, the device the
// program runs from, the program's own folder and name, the temp folder, and
// the "3:" placeholder that keeps stored paths on the program's own device
// valid when the device is mounted elsewhere.
//
// initRunMode is called once at start, before anything asks for the mode;
// tests call it again with the start they want to play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How the program was started: the executable (from the kernel, never from
// the current directory) and the command line, argument 0 first.
struct ProgramStart {
  std::string executablePath;
  std::vector<std::string> arguments;

  static ProgramStart fromCommandLine(int argc, const char* const* argv);
};

// The texts a device host gives the program; U3Environment reads them from
// the U3 host's variables, ProgramDriveContext makes them up from the
// program's own device.
struct DeviceContext {
  std::string deviceSerial;
  std::string devicePath;          // mount point of the device
  std::string deviceDocumentPath;  // the same, ending in '/'
  std::string deviceExecPath;
  std::string appDataPath;
  std::string hostExecPath;
  int32_t language = 0;
  bool present = false;
  bool deviceAvailable = false;
  virtual ~DeviceContext() = default;
};

struct U3Environment : DeviceContext {
  // Reads "U3_DEVICE_SERIAL" and, when it is set, the other U3 variables.
  void readEnvironment();
};

struct ProgramDriveContext : DeviceContext {
  void init(const std::string& programFolder, const std::string& programFileName);
  // Portable: "BVport.xml" beside the program, or a program whose name
  // begins with "BVport" in any case.
  void detectPortable(const std::string& programFolder, const std::string& programFileName);
};

extern U3Environment theU3Environment;
extern ProgramDriveContext theProgramDrive;

// Reads the U3 environment and the program's device for this start and
// forgets what was computed for an earlier one.
void initRunMode(const ProgramStart& start);

// The identity of the device mounted at `mountPoint`: 16 characters from
// its volume serial and size, the same in every copy of the program.
std::string DeviceIdentifier(const std::string& mountPoint);

bool isU3Mode();
bool isPortableMode();
// Not portable, and either started with a first argument that is not an
// option (an index to view) or under a name not beginning with "brisvane".
bool isCDViewerMode();

// The temp folder, ending in '/': in U3 mode the host's folder + "Temp/"
// (created when missing), otherwise the program's private temp folder. With a
// name, the path of that file in it. When no such folder can be had the
// result is empty (never a bare name in the current folder), and the user is
// told once per start.
std::string getTempPath(const std::string& name = {});

// The folder of large work files on the computer's disk, ending in '/': in U3
// mode the temp folder, otherwise the program's private work folder
// (platform::privateWorkDir). With a name, the path of that file in it. Empty,
// and told once per start, when no such folder can be had.
std::string getWorkPath(const std::string& name = {});

std::string getU3DeviceSerial();
std::string getU3AppDataPath();
std::string getU3DeviceDocumentPath();
std::string getU3HostExecPath();
std::string getU3DevicePath();
std::string getPortableDeviceSerial();
std::string getPortableDeviceDocumentPath();
std::string getPortableHostExecPath();
std::string getPortableDevicePath();

// In U3 and portable mode, turns a path on the program's device into its
// stored form "3:/rest" (fromPlaceholder false) or back (true). Paths off
// the device, and every path in the other modes, are left alone.
void replaceDeviceDrive(std::string& path, bool fromPlaceholder);

// The program's folder (the executable's folder) and its file name (from
// argument 0, as started).
std::string getExeFolder();
std::string getExeName();
