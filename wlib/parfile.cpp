#include "wlib/parfile.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <strings.h>

#include "platform/files.h"
#include "platform/whole_file_read.h"
#include "wlib/local_time.h"

namespace {

constexpr const char* kRootName = "Settings";

// A parameter file may hold the mail password (scrambled); a new one is
// readable by its owner only.
constexpr mode_t kNewFileMode = 0600;

bool isBlankOnly(const std::string& bytes) {
  return bytes.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The text of a parameter file as the document holds it: the declaration
// line dropped (everything up to and including the first LF or '>'), every
// run of CR and LF made one LF unless it ends the text, and a zero byte
// ending the text.
std::string filterFileText(const std::string& bytes) {
  std::string text;
  size_t i = 0;
  while (i < bytes.size() && bytes[i] != '\0' && bytes[i] != '\n' && bytes[i] != '>') ++i;
  if (i >= bytes.size() || bytes[i] == '\0') return text;
  ++i;
  bool lineBreak = false;
  for (; i < bytes.size() && bytes[i] != '\0'; ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lineBreak = true;
      continue;
    }
    if (lineBreak) text += '\n';
    lineBreak = false;
    text += c;
  }
  return text;
}

}  // namespace

int32_t parseDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{INT32_MAX} + 1) break;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// ---------------------------------------------------------------- ParFile

ParFile::ParFile() = default;

void ParFile::setErrorHandler(ErrorHandler handler) {
  std::lock_guard guard(mutex_);
  errorHandler_ = std::move(handler);
}

void ParFile::reportError(const std::string& message) {
  if (errorHandler_) errorHandler_(message);
  else std::fprintf(stderr, "%s\n", message.c_str());
}

bool ParFile::Open(const std::string& path, bool batch) {
  std::lock_guard guard(mutex_);
  fileName_ = path;
  batch_ = batch;
  savingBlocked_ = false;
  saveFailureReported_ = false;
  // What an earlier file held never carries over into this one.
  SetDoc();

  std::string bytes, error;
  platform::ReadFault fault = platform::ReadFault::none;
  std::string problem;
  if (!platform::readWholeFile(path, &bytes, &error, &fault)) {
    if (fault == platform::ReadFault::missing) return true;
    if (fault == platform::ReadFault::unreadable) {
      // Writing now would replace settings that are only out of reach.
      savingBlocked_ = true;
      reportError("The settings file cannot be read (" + error +
                  "); the defaults are used and no setting of this file is saved during this run.");
      return false;
    }
    // A FIFO, device or socket in its place, or a file far larger than any
    // settings: damaged, and set aside.
    problem = error;
  } else if (loadDocument(bytes, &problem)) {
    return true;
  }

  SetDoc();
  const std::string aside = platform::moveAsideDamaged(path, &error);
  if (aside.empty()) {
    savingBlocked_ = true;
    reportError("The settings file " + path + " is damaged (" + problem + ") and " + error +
                "; the defaults are used and no setting of this file is saved during this run.");
  } else {
    reportError("The settings file " + path + " is damaged (" + problem + "); it was renamed to " +
                aside + " and the defaults are used.");
  }
  return false;
}

// Parses the bytes of the file into the document; false, with the reason in
// `problem`, when they are not a parameter file.
bool ParFile::loadDocument(const std::string& bytes, std::string* problem) {
  if (isBlankOnly(bytes)) {
    SetDoc();
    return true;
  }
  const std::string text = filterFileText(bytes);
  // A file in a 16-bit encoding, or binary data, loses most of its length to
  // its first zero byte.
  if (static_cast<int64_t>(text.size()) < static_cast<int64_t>(bytes.size() / 2) - 20) {
    *problem = "it is not a text file";
    return false;
  }
  ResetPos();
  if (!SetDoc(text)) {
    *problem = GetError().empty() ? "it has no root element" : GetError();
    return false;
  }
  FindElem();
  const std::string root = GetTagName();
  ResetPos();
  if (root != kRootName) {
    *problem = "its root element is " + root + ", not " + kRootName;
    return false;
  }
  return true;
}

bool ParFile::findSection(std::string_view section) {
  ResetPos();
  while (FindChildElem("Section"))
    if (GetChildAttrib("name") == section) return IntoElem();
  return false;
}

bool ParFile::findEntry(std::string_view entry) {
  while (FindChildElem("Entry"))
    if (GetChildAttrib("name") == entry) return true;
  return false;
}

bool ParFile::ReadEntry(std::string_view section, std::string_view entry, std::string& value) {
  std::lock_guard guard(mutex_);
  if (!findSection(section) || !findEntry(entry)) return false;
  value = GetChildAttrib("value");
  return true;
}

void ParFile::WriteEntry(std::string_view section, std::string_view entry, std::string_view value,
                         std::string_view defaultText) {
  std::lock_guard guard(mutex_);
  ResetPos();
  if (!IsWellFormed()) AddElem(kRootName);
  if (!findSection(section)) {
    // After the last section, or after the root's last child.
    AddChildElem("Section");
    SetChildAttrib("name", section);
    IntoElem();
  }
  bool exists = findEntry(entry);
  if (!exists && (!value.empty() || !defaultText.empty())) {
    AddChildElem("Entry");
    SetChildAttrib("name", entry);
    exists = true;
  }
  if (exists) SetChildAttrib("value", value);
  if (!defaultText.empty()) SetChildAttrib("default", defaultText);
  if (!batch_) Save();
}

bool ParFile::Save() {
  std::lock_guard guard(mutex_);
  if (fileName_.empty() || savingBlocked_) return false;
  std::string error;
  if (platform::writeFileAtomically(fileName_, markupFileImage(GetDoc()), &error, kNewFileMode)) {
    saveFailureReported_ = false;
    return true;
  }
  // Every change saves the whole file: one message stands for all the
  // changes lost until a save works again.
  if (!saveFailureReported_) {
    saveFailureReported_ = true;
    reportError("The settings file " + fileName_ + " cannot be saved (" + error +
                "); changes of its settings last only until the program ends.");
  }
  return false;
}

// ---------------------------------------------------------------- ParValue

ParValue& ParValue::operator=(const ParValue& other) {
  if (this == &other) return *this;
  std::unique_lock<std::recursive_mutex> guard;
  if (other.file_) guard = std::unique_lock(other.file_->lock());
  file_ = other.file_;
  section_ = other.section_;
  entry_ = other.entry_;
  value_ = other.value_;
  default_ = other.default_;
  bound_ = other.bound_;
  loaded_ = other.loaded_;
  return *this;
}

void ParValue::Init(ParFile& file, std::string_view section, std::string_view entry) {
  file_ = &file;
  section_ = section;
  entry_ = entry;
  bound_ = true;
  loaded_ = false;
  // A value bound anew reads its new entry only: what it held before (the
  // same setting of an earlier start, say) must never stand in for an entry
  // the new file lacks.
  value_.clear();
  default_.clear();
}

std::string ParValue::defaultText() const {
  if (!file_) return default_;
  std::lock_guard guard(file_->lock());
  return default_;
}

void ParValue::loadLocked() {
  if (!loaded_) loaded_ = file_->ReadEntry(section_, entry_, value_);
}

std::string ParValue::GetText() {
  if (!bound_ || section_.empty() || entry_.empty()) return {};
  std::lock_guard guard(file_->lock());
  loadLocked();
  if (!loaded_ && !default_.empty()) SetText(default_);
  return value_;
}

void ParValue::SetText(std::string_view text) {
  if (!bound_ || section_.empty() || entry_.empty()) return;
  std::lock_guard guard(file_->lock());
  // Compare with what the file holds, not with a value never read: clearing
  // a stored value before its first read must still reach the file.
  loadLocked();
  if (text != value_) {
    file_->WriteEntry(section_, entry_, text, default_);
    value_ = text;
  }
  loaded_ = true;
}

// ---------------------------------------------------------------- typed forms

void ParString::Init(ParFile& file, std::string_view section, std::string_view entry,
                     std::string_view defaultValue) {
  ParValue::Init(file, section, entry);
  setDefaultText(std::string(defaultValue));
}

ParString& ParString::Set(std::string_view value) {
  SetText(value);
  return *this;
}

std::string ParTime::toText(std::time_t value) {
  struct tm local {};
  localtime_r(&value, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::time_t ParTime::fromText(std::string_view text) {
  const auto field = [&](size_t at, size_t length) {
    return at < text.size() ? parseDecimal(text.substr(at, length)) : 0;
  };
  const int year = field(0, 4), month = field(4, 2), day = field(6, 2);
  const int hour = field(8, 2), minute = field(10, 2), second = field(12, 2);
  // Times before 1970 never came from this program.
  if (year < 1970) return 0;
  return localTimeOrZero(year, month, day, hour, minute, second);
}

void ParTime::Init(ParFile& file, std::string_view section, std::string_view entry, std::time_t defaultValue) {
  ParValue::Init(file, section, entry);
  setDefaultText(toText(defaultValue));
}

std::time_t ParTime::Get() { return fromText(GetText()); }

ParTime& ParTime::Set(std::time_t value) {
  SetText(toText(value));
  return *this;
}

bool ParBool::fromText(std::string_view text) {
  return text.size() == 4 && strncasecmp(text.data(), "true", 4) == 0;
}

void ParBool::Init(ParFile& file, std::string_view section, std::string_view entry, bool defaultValue) {
  ParValue::Init(file, section, entry);
  setDefaultText(toText(defaultValue));
}

bool ParBool::Get() { return fromText(GetText()); }

ParBool& ParBool::Set(bool value) {
  SetText(toText(value));
  return *this;
}

void ParInt::Init(ParFile& file, std::string_view section, std::string_view entry, int32_t defaultValue) {
  ParValue::Init(file, section, entry);
  setDefaultText(std::to_string(defaultValue));
}

int32_t ParInt::Get() { return parseDecimal(GetText()); }

ParInt& ParInt::Set(int32_t value) {
  SetText(std::to_string(value));
  return *this;
}

void ParLong::Init(ParFile& file, std::string_view section, std::string_view entry, int32_t defaultValue) {
  ParValue::Init(file, section, entry);
  setDefaultText(std::to_string(defaultValue));
}

int32_t ParLong::Get() { return parseDecimal(GetText()); }

ParLong& ParLong::Set(int32_t value) {
  SetText(std::to_string(value));
  return *this;
}
