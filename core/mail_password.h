// The stored SMTP password. Where the desktop's secret service answers, the
// password is kept there and the SMTPPwd setting stays empty; otherwise the
// setting holds the password's scrambled form (core/password_scrambler.h),
// in a file readable by the user only. The password is never logged.
#pragma once

#include <memory>
#include <string>

#include "core/password_scrambler.h"
#include "platform/secret_store.h"

// Stores the password and returns the text for the SMTPPwd setting: "" when
// the secret service took it, else the scrambled form of the password and
// the local time of storing.
std::string storeMailPassword(const std::string& password, const PasswordKey& key, const std::string& secretName);

// The password: from the setting's scrambled form when it holds one (it is
// the newer then), else from the secret service, else "".
std::string readMailPassword(const std::string& settingText, const PasswordKey& key, const std::string& secretName);

// The secret store in use (the desktop's unless replaced; null: none).
void useSecretStore(std::shared_ptr<platform::SecretStore> store);
