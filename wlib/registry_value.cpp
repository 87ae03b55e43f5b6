#include "wlib/registry_value.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "platform/files.h"
#include "platform/whole_file_read.h"
#include "wlib/hex_text.h"
#include "wlib/markup.h"

namespace {

// One store file shared by every RegistryValue of the process. The lock spans
// one read of the store, or one read, change and write of it; it is never
// held between an Open and its Close, so a value may be opened while another
// is open on the same thread.
std::mutex& storeMutex() {
  static std::mutex mutex;
  return mutex;
}

struct ErrorReporting {
  std::mutex mutex;
  RegistryValue::ErrorHandler handler;
  std::string lastMessage;
};

ErrorReporting& errorReporting() {
  static ErrorReporting reporting;
  return reporting;
}

// Tells the user of a problem with the store, once for as long as it stays
// the same problem.
void reportStoreProblem(const std::string& message) {
  ErrorReporting& reporting = errorReporting();
  std::unique_lock guard(reporting.mutex);
  if (message == reporting.lastMessage) return;
  reporting.lastMessage = message;
  const RegistryValue::ErrorHandler handler = reporting.handler;
  guard.unlock();
  if (handler) handler(message);
  else std::fprintf(stderr, "%s\n", message.c_str());
}

const char* rootName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::CurrentUser: return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case RegistryRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
  }
  return "";
}

bool isTextType(uint32_t type) { return type == kRegistryText || type == kRegistryExpandableText; }

// One value: its type and bytes.
using StoredValue = std::pair<uint32_t, std::string>;
using KeyId = std::pair<std::string, std::string>;
// The whole store: root name and key path to the key's values.
using Store = std::map<KeyId, std::map<std::string, StoredValue>>;

// Parses the text of the store; false when it is not a store.
bool parseStore(const std::string& text, Store* store) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return true;
  MarkupDoc doc;
  if (!doc.SetDoc(text) || !doc.FindElem("Registry")) return false;
  while (doc.FindChildElem("Key")) {
    auto& key = (*store)[KeyId(doc.GetChildAttrib("root"), doc.GetChildAttrib("path"))];
    doc.IntoElem();
    while (doc.FindChildElem("Value")) {
      const uint32_t type = static_cast<uint32_t>(std::strtoul(doc.GetChildAttrib("type").c_str(), nullptr, 10));
      const std::string data = doc.GetChildAttrib("data");
      key[doc.GetChildAttrib("name")] = {type, isTextType(type) ? data + '\0' : bytesOfHexText(data)};
    }
    doc.OutOfElem();
  }
  return true;
}

// Reads the store into `store` (a missing file is an empty store). A file
// that does not parse is renamed aside and the store starts empty. False,
// with the message for the user in `problem`, when the file may not be
// written: it cannot be read, or it is damaged and could not be renamed.
// Call with the store lock held.
bool loadStore(Store* store, std::string* problem) {
  const std::string path = RegistryValue::storePath();
  std::string text, error;
  platform::ReadFault fault = platform::ReadFault::none;
  if (!platform::readWholeFile(path, &text, &error, &fault)) {
    if (fault == platform::ReadFault::missing) return true;
    if (fault == platform::ReadFault::unreadable) {
      *problem = "The program's registry store " + path + " cannot be read (" + error +
                 "); it is left as it is and no value is stored in it during this run.";
      return false;
    }
    // A special file in its place, or one far too large, is set aside below
    // as a damaged store is.
  } else if (parseStore(text, store)) {
    return true;
  }
  store->clear();
  const std::string aside = platform::moveAsideDamaged(path, &error);
  if (aside.empty()) {
    *problem = "The program's registry store " + path + " is damaged and " + error +
               "; it is left as it is and no value is stored in it during this run.";
    return false;
  }
  *problem = "The program's registry store " + path + " is damaged; it was renamed to " + aside +
             " and starts anew.";
  return true;
}

bool writeStore(const Store& store) {
  MarkupDoc doc;
  doc.AddElem("Registry");
  for (const auto& [keyId, values] : store) {
    doc.AddChildElem("Key");
    doc.SetChildAttrib("root", keyId.first);
    doc.SetChildAttrib("path", keyId.second);
    doc.IntoElem();
    for (const auto& [name, value] : values) {
      doc.AddChildElem("Value");
      doc.SetChildAttrib("name", name);
      doc.SetChildAttrib("type", std::to_string(value.first));
      // A text ends at its first zero byte.
      doc.SetChildAttrib("data", isTextType(value.first) ? std::string(value.second.c_str()) : hexText(value.second));
    }
    doc.OutOfElem();
  }
  const std::string path = RegistryValue::storePath();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return platform::writeFileAtomically(path, markupFileImage(doc.GetDoc()), nullptr, 0600);
}

}  // namespace

// The key's values as read when it was opened, with the changes of this
// open; the changes alone are applied to the store at Close, so that a value
// written meanwhile by another open is kept.
struct RegistryValue::OpenKey {
  KeyId keyId;
  std::map<std::string, StoredValue> values;
  std::map<std::string, std::optional<StoredValue>> changes;  // nullopt: removed
  bool writable = false;
  bool createKey = false;
};

RegistryValue::RegistryValue(const char* path, RegistryRoot root) : root_(root) { SetPath(path); }

RegistryValue::~RegistryValue() {
  if (open_) Close();
}

void RegistryValue::setErrorHandler(ErrorHandler handler) {
  std::lock_guard guard(errorReporting().mutex);
  errorReporting().handler = std::move(handler);
}

void RegistryValue::SetPath(const char* path) {
  const std::string text = path ? path : "";
  const size_t slash = text.rfind('\\');
  // A path without a backslash names a value of the root key itself.
  keyPath_ = slash == std::string::npos ? std::string() : text.substr(0, slash);
  valueName_ = slash == std::string::npos ? text : text.substr(slash + 1);
}

std::string RegistryValue::storePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config && *config == '/') folder = config;
  else folder = std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.config";
  return folder + "/brisvane/registry.xml";
}

bool RegistryValue::Open(bool forWrite) {
  if (open_) return true;
  auto key = std::make_unique<OpenKey>();
  key->keyId = {rootName(root_), keyPath_};
  key->writable = forWrite;
  Store store;
  std::string problem;
  bool writable = false;
  {
    std::lock_guard guard(storeMutex());
    writable = loadStore(&store, &problem);
  }
  if (!problem.empty()) reportStoreProblem(problem);
  const auto found = store.find(key->keyId);
  if (found != store.end()) key->values = std::move(found->second);
  if (forWrite ? !writable : found == store.end()) return false;
  key->createKey = found == store.end();
  open_ = std::move(key);
  return true;
}

void RegistryValue::Close() { commit(); }

bool RegistryValue::commit() {
  if (!open_) return false;
  const std::unique_ptr<OpenKey> key = std::move(open_);
  if (!key->writable || (!key->createKey && key->changes.empty())) return true;
  std::string problem;
  bool written = false;
  {
    std::lock_guard guard(storeMutex());
    Store store;
    if (loadStore(&store, &problem)) {
      auto& values = store[key->keyId];
      for (const auto& [name, change] : key->changes) {
        if (change) values[name] = *change;
        else values.erase(name);
      }
      written = writeStore(store);
    }
  }
  if (!problem.empty()) reportStoreProblem(problem);
  return written;
}

bool RegistryValue::Query(uint32_t* type, uint32_t* size, uint8_t* data) const {
  if (!open_) return false;
  const auto found = open_->values.find(valueName_);
  if (found == open_->values.end()) return false;
  const std::string& bytes = found->second.second;
  if (data) {
    if (!size || *size < bytes.size()) return false;
    std::memcpy(data, bytes.data(), bytes.size());
  }
  if (type) *type = found->second.first;
  if (size) *size = static_cast<uint32_t>(bytes.size());
  return true;
}

bool RegistryValue::SetRaw(uint32_t type, uint32_t size, const uint8_t* data) {
  if (!open_ || !open_->writable) return false;
  const StoredValue value{type, std::string(reinterpret_cast<const char*>(data), size)};
  open_->values[valueName_] = value;
  open_->changes[valueName_] = value;
  return true;
}

bool RegistryValue::Exists() {
  if (!Open(false)) return false;
  const bool found = Query(nullptr, nullptr, nullptr);
  Close();
  return found;
}

void RegistryValue::Remove() {
  if (!Open(true)) return;
  if (open_->values.erase(valueName_)) open_->changes[valueName_] = std::nullopt;
  Close();
}

std::string RegistryString::Read() {
  if (!Open(false)) return {};
  uint32_t type = 0;
  uint32_t size = 0;
  std::string text;
  if (Query(&type, &size, nullptr) && isTextType(type)) {
    std::string bytes(size, '\0');
    if (Query(&type, &size, reinterpret_cast<uint8_t*>(bytes.data()))) {
      text = bytes.c_str();
      if (type == kRegistryExpandableText) text = expandEnvironmentReferences(text);
    }
  }
  Close();
  return text;
}

bool RegistryString::Write(const std::string& text) {
  if (!Open(true)) return false;
  SetRaw(kRegistryText, static_cast<uint32_t>(text.size() + 1), reinterpret_cast<const uint8_t*>(text.c_str()));
  return commit();
}

std::string expandEnvironmentReferences(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('%', i);
    if (open == std::string::npos) break;
    const size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    const std::string name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value) {
      out += text.substr(i, open - i);
      out += value;
      i = close + 1;
    } else {
      // Not a reference: keep the first '%' and look again from the second.
      out += text.substr(i, close - i);
      i = close;
    }
  }
  out += text.substr(i);
  return out;
}
