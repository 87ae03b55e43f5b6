// Secrets of the user (the mail password) kept by the desktop's secret
// service through libsecret, under a name of the program's choosing. Every
// call fails cleanly where no secret service runs.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // False (with `error`) when the secret could not be stored.
  virtual bool store(const std::string& name, const std::string& secret, std::string* error) = 0;
  // The secret, or nothing when there is none or no service answers.
  virtual std::optional<std::string> lookup(const std::string& name) = 0;
  virtual bool clear(const std::string& name) = 0;
};

// The desktop's secret service.
std::unique_ptr<SecretStore> makeDesktopSecretStore();

}  // namespace platform
