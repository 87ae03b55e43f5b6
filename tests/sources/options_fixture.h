// The options dialogs and the data-sources popup made for a test: the
// application started in a scratch home, a secret store of the test's own,
// the program's broadcasts and warning boxes recorded, and helpers that
// click and type on the shown dialog as a user does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <wx/uiaction.h>

#include "core/app_paths.h"
#include "core/brisvane_app.h"
#include "core/mail_password.h"
#include "core/warning_box.h"
#include "index/live/program_workers.h"
#include "platform/files.h"
#include "platform/message_bus.h"
#include "tests/core/app_start_fixture.h"
#include "tests/kit/gui_test_support.h"
#include "kit/bv_dialog.h"
#include "kit/wbutton.h"
#include "kit/wedit.h"

namespace {

// A secret service that keeps the secrets in memory.
class MemorySecretStore : public platform::SecretStore {
 public:
  bool store(const std::string& name, const std::string& secret, std::string*) override {
    secrets[name] = secret;
    return true;
  }
  std::optional<std::string> lookup(const std::string& name) override {
    const auto found = secrets.find(name);
    if (found == secrets.end()) return std::nullopt;
    return found->second;
  }
  bool clear(const std::string& name) override {
    secrets.erase(name);
    return true;
  }
  std::map<std::string, std::string> secrets;
};

// Every entry of both settings files as "file/section/key" -> value.
using SettingsEntries = std::map<std::string, std::string>;

inline SettingsEntries readSettingsEntries() {
  SettingsEntries entries;
  const std::regex line(R"re(<Section name="([^"]*)"|<Entry name="([^"]*)" value="([^"]*)")re");
  for (const char* file : {"FixedPars.xml", "UserPars.xml"}) {
    std::string text;
    platform::readWholeFile(getDataFolder() + "/" + file, &text);
    std::string section;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
      if ((*it)[1].matched) {
        section = (*it)[1];
      } else {
        entries[std::string(file) + "/" + section + "/" + std::string((*it)[2])] = (*it)[3];
      }
    }
  }
  return entries;
}

// The entries whose value differs ("<none>" for one that went).
inline SettingsEntries changedEntries(const SettingsEntries& before, const SettingsEntries& after) {
  SettingsEntries changed;
  for (const auto& [key, value] : after) {
    const auto old = before.find(key);
    if (old == before.end() || old->second != value) changed[key] = value;
  }
  for (const auto& [key, value] : before) {
    if (!after.count(key)) changed[key] = "<none>";
  }
  return changed;
}

class OptionsTest : public AppStart {
 protected:
  void SetUp() override {
    AppStart::SetUp();
    useSecretStore(secrets_);
    platform::installBroadcastForwarder([this](platform::WindowMessage&& message) {
      std::lock_guard lock(mutex_);
      broadcasts_.push_back(message.message);
    });
    installWarningBox([this](const WarningRequest& request, bool*) {
      boxes_.push_back(request.secondLine.value_or(""));
      return IDOK;
    });
  }
  void TearDown() override {
    closeDialog();
    stopProgramWorkers();
    installWarningBox(nullptr);
    platform::installBroadcastForwarder({});
    useSecretStore(nullptr);
    AppStart::TearDown();
  }

  // Makes and shows the dialog modeless, so the test acts on it.
  template <class Dialog>
  Dialog& open() {
    auto* dialog = new Dialog(nullptr);
    EXPECT_TRUE(dialog->CreateDialog());
    dialog->Show();
    settle();
    dialog_ = dialog;
    // The first paint reads the skin colours, whose first read writes their
    // defaults; that is no change of the dialog's.
    theApp.settings.getTopBgColor();
    theApp.settings.getMidBgColor();
    theApp.settings.getBotBgColor();
    return *dialog;
  }
  void closeDialog() {
    if (!dialog_) return;
    dialog_->Destroy();
    dialog_ = nullptr;
    settle();
  }

  wxWindow* window(int id) const { return dialog_->FindWindow(id); }
  bool shown(int id) const {
    auto info = findControl(dialog_->listControls(), id);
    return info && info->shown;
  }
  std::string text(int id) const {
    auto info = findControl(dialog_->listControls(), id);
    return info ? info->text : std::string();
  }
  int bitmap(int id) const {
    auto info = findControl(dialog_->listControls(), id);
    return info ? info->bitmapId : -1;
  }

  // A click in the middle of the control, as the mouse does it.
  void click(int id) {
    wxWindow* target = window(id);
    ASSERT_NE(target, nullptr) << id;
    ASSERT_TRUE(target->IsShownOnScreen()) << id;
    wxUIActionSimulator input;
    movePointer(input, screenCentre(*target));
    input.MouseClick();
    settle();
  }
  // Replaces the edit's text by typing (nothing typed empties it).
  void type(int id, const std::string& typed) {
    click(id);
    auto* edit = dynamic_cast<wxTextCtrl*>(window(id));
    ASSERT_NE(edit, nullptr) << id;
    ASSERT_TRUE(pumpUntil([&] { return edit->HasFocus(); })) << id;
    edit->SelectAll();
    wxUIActionSimulator input;
    if (typed.empty()) {
      input.Char(WXK_BACK);
    } else {
      input.Text(typed.c_str());
    }
    EXPECT_TRUE(pumpUntil([&] { return std::string(edit->GetValue().utf8_str()) == typed; })) << typed;
    settle();
  }

  std::vector<std::uint32_t> broadcasts() {
    std::lock_guard lock(mutex_);
    return broadcasts_;
  }

  std::shared_ptr<MemorySecretStore> secrets_ = std::make_shared<MemorySecretStore>();
  std::vector<std::string> boxes_;
  CBVDialog* dialog_ = nullptr;

 private:
  std::mutex mutex_;
  std::vector<std::uint32_t> broadcasts_;
};

}  // namespace
