// The applications the desktop offers for a file's type, through GIO: the
// recommended ones in GIO's order (the Open With list of the results menu)
// and the default one (the double click and the menu's open item). An
// application is known by its id ("org.gnome.gedit.desktop") and started
// with a list of files: nothing is formatted into a command line and no
// shell sees the paths, so any byte a path may hold reaches it unchanged.
#pragma once

#include <string>
#include <vector>

namespace platform {

class OpenWithList {
 public:
  // At most this many programs are listed (the menu's room).
  static constexpr int kMaxPrograms = 26;

  // Reads the applications for the type of `pathOrExtension` (a file path,
  // a name, or an extension with its dot); only the name's extension is
  // looked at, the file itself is not read.
  void load(const std::string& pathOrExtension);
  // 0 found (its name and application id given), 1 not usable (it can't
  // start files), 2 no more.
  int getProgram(int i, std::string& friendlyName, std::string& command) const;
  // The default application of the type; false when there is none.
  bool findProgram(std::string& friendlyName, std::string& command) const;
  int size() const { return static_cast<int>(programs_.size()); }
  const std::string& contentType() const { return contentType_; }

 private:
  struct Program {
    std::string name, id;
    bool usable = false;
  };
  std::string contentType_;
  std::vector<Program> programs_;
  Program default_;
};

}  // namespace platform
