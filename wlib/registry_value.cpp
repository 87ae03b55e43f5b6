#include "wlib/registry_value.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/files.h"
#include "wlib/hex_text.h"
#include "wlib/markup.h"

namespace {

// One store file shared by every RegistryValue of the process; the lock
// spans the read, change and write of one operation.
std::mutex& storeMutex() {
  static std::mutex mutex;
  return mutex;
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

// The whole store: root name and key path to the key's values.
using Store = std::map<std::pair<std::string, std::string>, std::map<std::string, std::pair<uint32_t, std::string>>>;

Store readStore() {
  Store store;
  std::string text;
  if (!platform::readWholeFile(RegistryValue::storePath(), &text)) return store;
  MarkupDoc doc;
  if (!doc.SetDoc(text) || !doc.FindElem("Registry")) return store;
  while (doc.FindChildElem("Key")) {
    const auto keyId = std::make_pair(doc.GetChildAttrib("root"), doc.GetChildAttrib("path"));
    auto& key = store[keyId];
    doc.IntoElem();
    while (doc.FindChildElem("Value")) {
      const uint32_t type = static_cast<uint32_t>(std::strtoul(doc.GetChildAttrib("type").c_str(), nullptr, 10));
      const std::string data = doc.GetChildAttrib("data");
      key[doc.GetChildAttrib("name")] = {type, isTextType(type) ? data + '\0' : bytesOfHexText(data)};
    }
    doc.OutOfElem();
  }
  return store;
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

// The store as read when the key was opened, and what this open changed.
struct RegistryValue::OpenKey {
  Store store;
  std::pair<std::string, std::string> keyId;
  bool writable = false;
  bool dirty = false;
};

RegistryValue::RegistryValue(const char* path, RegistryRoot root) : root_(root) { SetPath(path); }

RegistryValue::~RegistryValue() {
  if (open_) Close();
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
  storeMutex().lock();
  auto key = std::make_unique<OpenKey>();
  key->store = readStore();
  key->keyId = {rootName(root_), keyPath_};
  if (forWrite) {
    key->writable = true;
    if (!key->store.count(key->keyId)) {
      key->store[key->keyId];
      key->dirty = true;
    }
  } else if (!key->store.count(key->keyId)) {
    storeMutex().unlock();
    return false;
  }
  open_ = std::move(key);
  return true;
}

void RegistryValue::Close() {
  if (!open_) return;
  if (open_->writable && open_->dirty) writeStore(open_->store);
  open_.reset();
  storeMutex().unlock();
}

bool RegistryValue::Query(uint32_t* type, uint32_t* size, uint8_t* data) const {
  if (!open_) return false;
  const auto& values = open_->store.at(open_->keyId);
  const auto found = values.find(valueName_);
  if (found == values.end()) return false;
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
  open_->store[open_->keyId][valueName_] = {type, std::string(reinterpret_cast<const char*>(data), size)};
  open_->dirty = true;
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
  auto& values = open_->store[open_->keyId];
  if (values.erase(valueName_)) open_->dirty = true;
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
  const bool written = writeStore(open_->store);
  open_->dirty = false;
  Close();
  return written;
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
