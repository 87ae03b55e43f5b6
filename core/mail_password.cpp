/*
 * Keeps the SMTP password in the desktop's secret store when that store accepts it; otherwise it
 * returns the scrambled text for the setting. The store is chosen on first use, or earlier by
 * useSecretStore, under one mutex, and a null store means there is none.
 */
#include "core/mail_password.h"

#include <ctime>
#include <mutex>

namespace {

std::mutex storeMutex;
bool storeChosen = false;
std::shared_ptr<platform::SecretStore> chosenStore;

std::shared_ptr<platform::SecretStore> secretStore() {
  std::lock_guard lock(storeMutex);
  // storeChosen tells "not chosen yet" apart from a chosen null store, so a desktop without a
  // secret service is probed only once.
  if (!storeChosen) {
    chosenStore = platform::makeDesktopSecretStore();
    storeChosen = true;
  }
  return chosenStore;
}

std::string localTimeText() {
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char text[128];
  // strftime returns 0 when the text does not fit, and the stored time is then empty.
  if (std::strftime(text, sizeof text, "%x %X", &local) == 0) return {};
  return text;
}

}  // namespace

void useSecretStore(std::shared_ptr<platform::SecretStore> store) {
  std::lock_guard lock(storeMutex);
  chosenStore = std::move(store);
  storeChosen = true;
}

std::string storeMailPassword(const std::string& password, const PasswordKey& key, const std::string& secretName) {
  const auto store = secretStore();
  if (store && store->store(secretName, password, nullptr)) return {};
  // No secret service: the scrambled form goes into the settings file, and
  // an older copy in the service must not outlive it.
  if (store) store->clear(secretName);
  return scrambleToHex(composeStoredPassword(password, localTimeText()), key);
}

std::string readMailPassword(const std::string& settingText, const PasswordKey& key, const std::string& secretName) {
  // A non-empty setting wins over the store, because storeMailPassword returns an empty setting
  // text whenever the store took the password.
  if (!settingText.empty()) return passwordOfStoredText(unscrambleFromHex(settingText, key));
  const auto store = secretStore();
  if (!store) return {};
  return store->lookup(secretName).value_or(std::string());
}
