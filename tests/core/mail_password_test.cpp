/*
 * Tests where storeMailPassword keeps a mail password. With a secret service running, the password
 * goes there under the given name and the returned setting text is empty; without one, the
 * password comes back scrambled with the key for the caller to keep as a setting. FakeSecretStore
 * plays either service through useSecretStore, and TearDown removes it so no test sees another's
 * store.
 */
#include "core/mail_password.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const PasswordKey kKey = {1, 2, 3, 4, 5, 6, 7, 8};

// A secret service that answers, or one that is not there.
class FakeSecretStore : public platform::SecretStore {
 public:
  explicit FakeSecretStore(bool running) : running_(running) {}
  // When not running it fills `error` and keeps nothing, so the caller must fall back to the
  // setting text.
  bool store(const std::string& name, const std::string& secret, std::string* error) override {
    if (!running_) {
      if (error) *error = "no secret service";
      return false;
    }
    secrets[name] = secret;
    return true;
  }
  std::optional<std::string> lookup(const std::string& name) override {
    // Gives nothing for a name never stored, or whenever the service is not running.
    if (!running_ || !secrets.count(name)) return std::nullopt;
    return secrets[name];
  }
  // Erases even when not running, but then reports failure.
  bool clear(const std::string& name) override {
    secrets.erase(name);
    return running_;
  }
  std::map<std::string, std::string> secrets;

 private:
  bool running_;
};

class MailPassword : public ::testing::Test {
 protected:
  void TearDown() override { useSecretStore(nullptr); }
};

TEST_F(MailPassword, KeptByTheSecretServiceWhenOneRuns) {
  auto service = std::make_shared<FakeSecretStore>(true);
  useSecretStore(service);
  EXPECT_EQ(storeMailPassword("s3cret", kKey, "SMTPPwd /data"), "");
  // The secret is kept under the name passed as the third argument, unchanged.
  EXPECT_EQ(service->secrets["SMTPPwd /data"], "s3cret");
  EXPECT_EQ(readMailPassword("", kKey, "SMTPPwd /data"), "s3cret");
  // No secret under that name and no setting text: the expected password is empty.
  EXPECT_EQ(readMailPassword("", kKey, "SMTPPwd /other"), "");
}

TEST_F(MailPassword, ScrambledInTheSettingWithoutService) {
  useSecretStore(std::make_shared<FakeSecretStore>(false));
  const std::string stored = storeMailPassword("s3cret", kKey, "SMTPPwd /data");
  // The returned text is non-empty and does not hold the password in plain form.
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.find("s3cret"), std::string::npos);
  EXPECT_EQ(readMailPassword(stored, kKey, "SMTPPwd /data"), "s3cret");
  // An empty password still stores the line feed and the time.
  const std::string empty = storeMailPassword("", kKey, "SMTPPwd /data");
  EXPECT_FALSE(empty.empty());
  EXPECT_EQ(readMailPassword(empty, kKey, "SMTPPwd /data"), "");
  // Neither a setting nor a service: no password.
  useSecretStore(nullptr);
  EXPECT_EQ(readMailPassword("", kKey, "SMTPPwd /data"), "");
}

TEST_F(MailPassword, AFileCopyReplacesAnOlderServiceCopy) {
  auto service = std::make_shared<FakeSecretStore>(true);
  service->secrets["SMTPPwd /data"] = "old";
  auto down = std::make_shared<FakeSecretStore>(false);
  useSecretStore(down);
  // Stored while the service is down, so the password is in the returned text; the test then
  // expects that text to win over the old copy the service still holds.
  const std::string stored = storeMailPassword("new", kKey, "SMTPPwd /data");
  useSecretStore(service);
  EXPECT_EQ(readMailPassword(stored, kKey, "SMTPPwd /data"), "new");
}

}  // namespace
