/*
 * Keeps the arguments after the program name and answers questions about the first one: whether it
 * begins with an option over that option's length, ignoring ASCII case; which one-shot option it
 * names, tried in table order so the first match wins; and which arguments follow it.
 */
#include "app/command_line.h"

#include <array>
#include <utility>

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

struct NamedOption {
  std::string_view text;
  OneShotOption option;
};
constexpr std::array<NamedOption, 7> kOneShotOptions{{
    {"-version", OneShotOption::Version},
    {"-ifilter", OneShotOption::IFilter},
    {"-install", OneShotOption::Install},
    {"-stop", OneShotOption::Stop},
    {"-cleanup", OneShotOption::Cleanup},
    {"-stats", OneShotOption::Stats},
    {"-progupdate", OneShotOption::ProgUpdate},
}};

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) {
  // A null entry becomes an empty string, which no option matches.
  for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i] ? argv[i] : "");
}

bool CommandLine::beginsWith(std::string_view option) const {
  // A first argument shorter than the option, such as "-ver" against "-version", never matches.
  if (arguments_.empty() || arguments_[0].size() < option.size()) return false;
  for (size_t i = 0; i < option.size(); ++i)
    if (lowerAscii(arguments_[0][i]) != lowerAscii(option[i])) return false;
  return true;
}

std::string CommandLine::textAfterOption() const { return arguments_.size() > 1 ? arguments_[1] : std::string(); }

OneShotOption CommandLine::oneShotOption() const {
  for (const NamedOption& named : kOneShotOptions)
    if (beginsWith(named.text)) return named.option;
  return OneShotOption::None;
}

std::vector<std::string> CommandLine::filterArguments() const {
  if (arguments_.empty()) return {};
  // Drops the option itself: "-ifilter a b" gives {"a", "b"}.
  return {arguments_.begin() + 1, arguments_.end()};
}
