#include "ui/update_progress.h"

#include "core/brisvane_app.h"
#include "core/program_updater.h"
#include "wlib/langstring.h"

namespace {

UpdateProgressStep status(std::string text) { return {UpdateProgressStep::Kind::StatusLine, std::move(text)}; }
UpdateProgressStep box(int first, int second) { return {UpdateProgressStep::Kind::Box, {}, first, second}; }
UpdateProgressStep checkOver() {
  UpdateProgressStep step;
  step.kind = UpdateProgressStep::Kind::CheckOver;
  return step;
}

}  // namespace

std::vector<UpdateProgressStep> UpdateProgressReport::apply(std::uint64_t state, std::int64_t value,
                                                            const LangString& texts) {
  const std::string versionText = formatVersionText(static_cast<std::int32_t>(version_));
  switch (state) {
    case 0:
      if (download_) return {box(124, 765), status(" ")};
      // No network is no news: the check tries again another day.
      return {checkOver()};
    case 1:
      return {status(texts.Get(761) + " " + versionText)};
    case 2: {
      if (!download_) return {checkOver()};
      // No newer version: up to date when a page's version was read, else
      // what the server's answer was.
      int id = 766;
      if (value == kPageNotFound) id = 777;
      if (value == kPageServerError) id = 778;
      if (value == kPageWithoutVersion) id = 779;
      if (value == kPageBrokeOff) id = 780;
      return {status(" "), box(id, 765)};
    }
    case 3:
      value_ = value;
      return {};
    case 4:
      return {status(std::to_string(value) + " % - " + versionText)};
    case 5:
      version_ = value;
      return {};
    case 7: {
      // A newer version that was not installed: told for what it is, never
      // as "up to date" nor as a server out of reach.
      int id = 763;
      if (value == kInstallerNotThePublishers) id = 774;
      if (value == kNoPublisherKey) id = 775;
      if (value == kInstallFolderNotWritable) id = 776;
      if (download_) return {status(texts.Get(id)), box(id, 765)};
      return {status(texts.Get(id))};
    }
    default:
      version_ = 0;
      value_ = 0;
      return {status(texts.Get(766))};
  }
}
