/*
 * Implements SecretStore over libsecret's blocking password calls. Each item carries one string
 * attribute, "name", under a fixed schema, and store, lookup and clear all find the item by it.
 * Every GError is freed here, and only store passes its message on.
 */
#include "platform/secret_store.h"

#include <libsecret/secret.h>

namespace platform {
namespace {

// A function-local static gives the schema one fixed address for every call. The attribute list
// ends with an entry whose name is null.
const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "org.brisvane.Secret",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &kSchema;
}

class DesktopSecretStore : public SecretStore {
 public:
  bool store(const std::string& name, const std::string& secret, std::string* error) override {
    GError* failure = nullptr;
    // The item goes to the default collection, labelled with a fixed prefix and the name. The
    // attribute pairs end with nullptr, as the variadic call needs.
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT,
                                                       ("Brisvane: " + name).c_str(), secret.c_str(), nullptr,
                                                       &failure, "name", name.c_str(), nullptr);
    if (failure) {
      if (error) *error = failure->message;
      g_error_free(failure);
      return false;
    }
    // With no GError the call's own result decides, and `error` is left untouched.
    return stored;
  }

  std::optional<std::string> lookup(const std::string& name) override {
    GError* failure = nullptr;
    // An error and a missing secret both give nothing, so the caller cannot tell them apart.
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &failure, "name", name.c_str(), nullptr);
    if (failure) {
      g_error_free(failure);
      return std::nullopt;
    }
    if (!secret) return std::nullopt;
    // The text is copied before secret_password_free releases libsecret's string.
    std::string result = secret;
    secret_password_free(secret);
    return result;
  }

  bool clear(const std::string& name) override {
    GError* failure = nullptr;
    // Only a GError counts as failure. The call's boolean, false when nothing was removed, is
    // ignored, so clearing a name with no item returns true.
    secret_password_clear_sync(schema(), nullptr, &failure, "name", name.c_str(), nullptr);
    if (failure) {
      g_error_free(failure);
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<SecretStore> makeDesktopSecretStore() { return std::make_unique<DesktopSecretStore>(); }

}  // namespace platform
