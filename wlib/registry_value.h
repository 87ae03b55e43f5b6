// RegistryValue: one value of the program's own registry store, named by a
// root and a path "key path\value name" (split at the last backslash). The
// store is the per-user XML file $XDG_CONFIG_HOME/brisvane/registry.xml
// (~/.config when unset) that stands in for the system registry; it keeps
// the same root keys and key paths.
//
// Every operation opens the store, does its one step and closes it again,
// so nothing stays open between calls. A write goes to the file at Close
// (written whole and renamed over the old one); only the values this open
// changed are written, over the store as it is then. A store that does not
// parse is renamed aside and reported; one that cannot be read is reported
// and never written. RegistryString reads and
// writes text values; an expandable text (type 2) comes back with its
// %NAME% references replaced by the environment's values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum class RegistryRoot { CurrentUser, LocalMachine, ClassesRoot };

inline constexpr uint32_t kRegistryText = 1;            // REG_SZ
inline constexpr uint32_t kRegistryExpandableText = 2;  // REG_EXPAND_SZ

class RegistryValue {
 public:
  // Receives the text of a problem with the store that the user should hear
  // of; without a handler it is written to stderr.
  using ErrorHandler = std::function<void(const std::string& message)>;
  static void setErrorHandler(ErrorHandler handler);

  RegistryValue(const char* path, RegistryRoot root);
  RegistryValue(const RegistryValue&) = delete;
  RegistryValue& operator=(const RegistryValue&) = delete;
  virtual ~RegistryValue();

  // Key path = the text before the last backslash, value name = after it.
  void SetPath(const char* path);

  // For writing the key is created when missing; without write access (or
  // for reading) it is opened when it exists. True when a key is open.
  bool Open(bool forWrite);
  // Writes what changed and closes the key.
  void Close();
  // The value's type and bytes. `size` holds the room of `data` and gets
  // the value's byte size; `data` may be null to ask for the size only.
  bool Query(uint32_t* type, uint32_t* size, uint8_t* data) const;
  bool SetRaw(uint32_t type, uint32_t size, const uint8_t* data);

  bool Exists();
  void Remove();

  const std::string& keyPath() const { return keyPath_; }
  const std::string& valueName() const { return valueName_; }

  // The store file in use.
  static std::string storePath();

 protected:
  struct OpenKey;

  // Closes the key; false when what changed could not be written.
  bool commit();

  RegistryRoot root_;
  std::string keyPath_;
  std::string valueName_;
  std::unique_ptr<OpenKey> open_;
};

class RegistryString : public RegistryValue {
 public:
  RegistryString(const char* path, RegistryRoot root) : RegistryValue(path, root) {}
  ~RegistryString() override = default;

  // The text, "" when the key or value is missing or is no text.
  std::string Read();
  // Stores the text as type 1 (its bytes and a terminating zero). False
  // when the store could not be written.
  bool Write(const std::string& text);
};

// Replaces every %NAME% whose variable is set by its value; other text,
// unknown names included, stays as it is. Nothing is run.
std::string expandEnvironmentReferences(const std::string& text);
