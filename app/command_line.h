// The command line as the start-up reads it. An option is recognised on the
// first argument when the argument begins with it, ignoring case, over the
// option's own length (so "-versionXYZ" is "-version"); the text after an
// option is the next argument as it stands, blanks kept, or empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The options that do one thing and end the program, in the order they are
// tried.
enum class OneShotOption { None, Version, IFilter, Install, Stop, Cleanup, Stats, ProgUpdate };

class CommandLine {
 public:
  // The arguments after the program's name.
  explicit CommandLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}
  CommandLine(int argc, const char* const* argv);

  const std::vector<std::string>& arguments() const { return arguments_; }
  // The first argument begins with `option`, ignoring case.
  bool beginsWith(std::string_view option) const;
  // The argument after the option: the file of "-version", the message
  // number of "-progupdate".
  std::string textAfterOption() const;
  // "-minimize": start in the notification area.
  bool isMinimizeRequested() const { return beginsWith("-minimize"); }
  OneShotOption oneShotOption() const;
  // The arguments after "-ifilter": the file and where its text goes.
  std::vector<std::string> filterArguments() const;

 private:
  std::vector<std::string> arguments_;
};
