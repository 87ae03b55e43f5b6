// Parameter files: XML files of named sections holding named entries, each
// entry with a value and, optionally, a default:
//
//   <?xml version="1.0"?>
//   <Settings>
//   <Section name="Config">
//   <Entry name="IsHideSplash" value="false" default="false"/>
//   </Section>
//   </Settings>
//
// ParFile reads such a file into its document, finds and changes entries and
// writes the file back whole (to a temporary file renamed over the old one).
// ParValue and its typed forms bind one program variable to one entry: read
// on first use, the default written back when the entry is missing, the file
// written when the value changes.
//
// Settings are used from the main thread and from workers, and even a first
// read may write the document; each ParFile has one lock, held by every
// operation of the file and of the values bound to it. Use the document of a
// ParFile only through these operations.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "wlib/markup.h"

class ParFile : public MarkupDoc {
 public:
  // Receives the text of an error that the user should hear of (a damaged
  // or unreadable file, a file that cannot be saved).
  using ErrorHandler = std::function<void(const std::string& message)>;

  ParFile();
  ParFile(const ParFile&) = delete;
  ParFile& operator=(const ParFile&) = delete;

  // Where errors go; without a handler they are written to stderr.
  void setErrorHandler(ErrorHandler handler);

  // Binds the path and the batch flag and loads the file. A missing or empty
  // file gives an empty document. A file that cannot be read, or that is not
  // a parameter file (does not parse, is not text, its root is not
  // "Settings"), is reported through the error handler and false is
  // returned; a damaged file is first renamed aside, so that nothing of it is
  // lost, and the file then starts empty. When it can be neither read nor
  // renamed aside, the file is never written during this run.
  bool Open(const std::string& path, bool batch);

  // The value of the entry (empty when it has none); false when the section
  // or the entry does not exist.
  bool ReadEntry(std::string_view section, std::string_view entry, std::string& value);
  // Creates the section and the entry as needed and sets its value and, when
  // not empty, its default; saves the file unless in batch mode. An entry
  // with an empty value and an empty default is not created.
  void WriteEntry(std::string_view section, std::string_view entry, std::string_view value,
                  std::string_view defaultText);
  // Writes the whole file; false when it could not be written. The first
  // failure after a save that worked is reported through the error handler.
  bool Save();

  const std::string& fileName() const { return fileName_; }

  // The lock of this file. Recursive, so that a value can hold it across a
  // read and the write of its default.
  std::recursive_mutex& lock() { return mutex_; }

 private:
  bool loadDocument(const std::string& bytes, std::string* problem);
  void reportError(const std::string& message);
  bool findSection(std::string_view section);
  bool findEntry(std::string_view entry);

  std::string fileName_;
  bool batch_ = true;
  bool savingBlocked_ = false;
  bool saveFailureReported_ = false;
  ErrorHandler errorHandler_;
  std::recursive_mutex mutex_;
};

// One setting: a value bound to an entry of a parameter file.
class ParValue {
 public:
  ParValue() = default;
  ParValue(const ParValue& other) { *this = other; }
  ParValue& operator=(const ParValue& other);

  // Binds the value to an entry, not yet read and without a default; nothing
  // of an earlier binding is kept.
  void Init(ParFile& file, std::string_view section, std::string_view entry);
  // The value; read from the document on first use. A missing entry with a
  // default gets the default, which is written back.
  std::string GetText();
  // Stores a new value; writes the entry (and, unless in batch mode, the
  // file) only when the value changes.
  void SetText(std::string_view text);

  const std::string& section() const { return section_; }
  const std::string& entry() const { return entry_; }
  std::string defaultText() const;

 protected:
  void setDefaultText(std::string text) { default_ = std::move(text); }

 private:
  void loadLocked();

  ParFile* file_ = nullptr;
  std::string section_;
  std::string entry_;
  std::string value_;
  std::string default_;
  bool bound_ = false;
  bool loaded_ = false;
};

class ParString : public ParValue {
 public:
  void Init(ParFile& file, std::string_view section, std::string_view entry, std::string_view defaultValue);
  std::string Get() { return GetText(); }
  ParString& Set(std::string_view value);
};

// A date and time, stored as local time "YYYYMMDDhhmmss". A stored text that
// is not a valid date and time reads as 0.
class ParTime : public ParValue {
 public:
  void Init(ParFile& file, std::string_view section, std::string_view entry, std::time_t defaultValue);
  std::time_t Get();
  ParTime& Set(std::time_t value);

  static std::string toText(std::time_t value);
  static std::time_t fromText(std::string_view text);
};

// "true" or "false"; reads as true exactly when the text is "true" in any case.
class ParBool : public ParValue {
 public:
  void Init(ParFile& file, std::string_view section, std::string_view entry, bool defaultValue);
  bool Get();
  ParBool& Set(bool value);

  static std::string toText(bool value) { return value ? "true" : "false"; }
  static bool fromText(std::string_view text);
};

// A signed 32-bit number in decimal.
class ParInt : public ParValue {
 public:
  void Init(ParFile& file, std::string_view section, std::string_view entry, int32_t defaultValue);
  int32_t Get();
  ParInt& Set(int32_t value);
};

// A signed 32-bit number in decimal (also colours, 0x00BBGGRR).
class ParLong : public ParValue {
 public:
  void Init(ParFile& file, std::string_view section, std::string_view entry, int32_t defaultValue);
  int32_t Get();
  ParLong& Set(int32_t value);
};

// The plain decimal conversion of the typed values: leading blanks and a sign
// are taken, the first other character ends the number, no digits give 0,
// and a number beyond the signed 32-bit range gives its nearest end.
int32_t parseDecimal(std::string_view text);
