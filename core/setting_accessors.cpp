#include "core/setting_accessors.h"

#include <mutex>

#include "core/app_paths.h"
#include "core/mail_password.h"
#include "core/registered_messages.h"
#include "core/run_mode.h"
#include "platform/autostart.h"
#include "platform/message_bus.h"

namespace {

std::mutex watcherMutex;
BrisvaneSettings::FolderWatcherControl watcherControl;

}  // namespace

void BrisvaneSettings::init(bool restrictedStart, const std::string& fixedPath, const std::string& userPath,
                            ParFile::ErrorHandler onError) {
  userPath_ = userPath;
  AppSettings::init(restrictedStart, fixedPath, userPath, std::move(onError));
}

void BrisvaneSettings::setBgColors(int32_t top, int32_t middle, int32_t bottom) {
  longValue(Setting::TopBgColor).Set(top);
  longValue(Setting::MidBgColor).Set(middle);
  longValue(Setting::BotBgColor).Set(bottom);
}

bool BrisvaneSettings::setIsRunAtStartup(bool on, std::string* error) {
  bool done;
  if (on) {
    done = platform::writeAutostartEntry(getInstallFolder() + "/brisvane", error);
    boolValue(Setting::IsRunAtStartup).Set(done);
  } else {
    done = platform::removeAutostartEntry(error);
    // An entry that could not be removed still starts the program at
    // login: the setting says so.
    boolValue(Setting::IsRunAtStartup).Set(!done && platform::autostartEntryExists());
  }
  return done;
}

void BrisvaneSettings::setFolderWatcherControl(FolderWatcherControl control) {
  std::lock_guard lock(watcherMutex);
  watcherControl = std::move(control);
}

void BrisvaneSettings::setIsIndexBuiltAutoOnChangedFiles(bool on) {
  FolderWatcherControl control;
  {
    std::lock_guard lock(watcherMutex);
    control = watcherControl;
  }
  if (!on) {
    if (control.cancel) control.cancel();
  } else if (!getIsIndexBuiltAutoOnChangedFiles()) {
    if (control.start) control.start();
    // Releases the hold of automatic updates, so that changes queued before
    // are applied without waiting for the watcher's next event.
    platform::postMessage(platform::HWND_BROADCAST, UWM_HOLD_UPDATE_INDEX, 0, 0);
  }
  boolValue(Setting::IsIndexBuiltAutoOnChangedFiles).Set(on);
}

std::string BrisvaneSettings::getIndexingDoneSoundFile() {
  const std::string stored = textValue(Setting::IndexingDoneSoundFile).Get();
  if (!stored.empty() && stored[0] == '/') return stored;
  return getExeFolder() + "/" + stored;
}

PasswordKey BrisvaneSettings::getSMTPPwdKey() {
  // A key that doesn't read as eight words would make the password
  // unreadable; the default key is used instead.
  if (const auto key = parsePasswordKey(textValue(Setting::SMTPPwdKey).Get())) return *key;
  return *parsePasswordKey(kDefaultPasswordKeyText);
}

std::string BrisvaneSettings::getSMTPPwd() {
  return readMailPassword(textValue(Setting::SMTPPwd).Get(), getSMTPPwdKey(), passwordSecretName());
}

void BrisvaneSettings::setSMTPPwd(const std::string& password) {
  textValue(Setting::SMTPPwd).Set(storeMailPassword(password, getSMTPPwdKey(), passwordSecretName()));
}
