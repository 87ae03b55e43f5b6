// SyncFileRecord: one sync pair. It ties a folder on the device side (S1:
// the drive the program runs from, or any folder) to a folder on the
// computer side (S2), with a direction, a file-type list and five options,
// and remembers the identities of the device and computer it was made on.
//
// Texts never set read as empty. Options are stored as "Y" or "N" and read
// as on only when they begin with a capital Y.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "wlib/sortedlist.h"

// Directions as numbers.
inline constexpr int kSyncS2ToS1 = 0;   // "S2-S1": computer to device
inline constexpr int kSyncS1ToS2 = 1;   // "S1-S2": device to computer
inline constexpr int kSyncNewest = 2;   // "Newest": both ways, the newer file wins
inline constexpr int kSyncNever = 3;    // any other text, stored as "Never"

class SyncFileRecord : public ListNode {
 public:
  // Every text starts empty, so a pair can be made naming only the texts it
  // sets: Texts{.syncType = "Newest", .subdirs = "Y"}.
  struct Texts {
    std::string sync1{}, sync2{}, s1{}, s2{}, lastSync{}, syncType{}, fileTypes{};
    std::string askUser{}, permitDelete{}, freshen{}, moveFiles{}, subdirs{};
  };

  SyncFileRecord() = default;
  explicit SyncFileRecord(Texts texts);

  const std::string& getSync1() const { return texts_.sync1; }
  const std::string& getSync2() const { return texts_.sync2; }
  const std::string& getS1() const { return texts_.s1; }
  const std::string& getS2() const { return texts_.s2; }
  const std::string& getLastSync() const { return texts_.lastSync; }
  const std::string& getSyncType() const { return texts_.syncType; }
  const std::string& getFileTypes() const { return texts_.fileTypes; }
  bool isAskUser() const { return isOn(texts_.askUser); }
  bool isPermitDelete() const { return isOn(texts_.permitDelete); }
  bool isFreshen() const { return isOn(texts_.freshen); }
  bool isMoveFiles() const { return isOn(texts_.moveFiles); }
  bool isSubdirs() const { return isOn(texts_.subdirs); }
  bool isSelected() const { return selected_; }
  bool isDeleted() const { return deleted_; }
  bool isModified() const { return modified_; }
  bool isAvailable() const { return available_; }

  void setSync1(std::string text) { texts_.sync1 = std::move(text); }
  void setSync2(std::string text) { texts_.sync2 = std::move(text); }
  void setS1(std::string text) { texts_.s1 = std::move(text); }
  void setS2(std::string text) { texts_.s2 = std::move(text); }
  void setLastSync(std::string text) { texts_.lastSync = std::move(text); }
  void setSyncType(std::string text) { texts_.syncType = std::move(text); }
  // Stored in upper case (ASCII letters only, whatever the locale).
  void setFileTypes(std::string text);
  void setAskUser(bool on) { texts_.askUser.assign(1, on ? 'Y' : 'N'); }
  void setPermitDelete(bool on) { texts_.permitDelete.assign(1, on ? 'Y' : 'N'); }
  void setFreshen(bool on) { texts_.freshen.assign(1, on ? 'Y' : 'N'); }
  void setMoveFiles(bool on) { texts_.moveFiles.assign(1, on ? 'Y' : 'N'); }
  void setSubdirs(bool on) { texts_.subdirs.assign(1, on ? 'Y' : 'N'); }
  void setSelected(bool on) { selected_ = on; }
  void toggleSelected() { selected_ = !selected_; }
  void setDeleted(bool on) { deleted_ = on; }
  void setModified(bool on) { modified_ = on; }
  void setAvailable(bool on) { available_ = on; }

  // 0 "S2-S1", 1 "S1-S2", 2 "Newest", 3 anything else.
  int getDirection() const;
  // Stores "S2-S1", "S1-S2", "Newest", or "Never" for any other number.
  void setDirection(int direction);

  // Forward: "S1-S2" or "Newest"; backward: "S2-S1" or "Newest".
  bool isForward() const;
  bool isBackward() const;
  // "<----", "---->", "<--->" or "--X--".
  const char* getArrow() const;

  // Elements of the pairs file this program doesn't know (written by a newer
  // version, or by hand), kept exactly as read so that saving the list
  // writes them back where they were: inside the pair, each after the known
  // element it followed (`after`: "Sync1", "Sync2", "FileTypes", or empty at
  // the start); and in the list, those that followed this pair (written
  // also when the pair is removed).
  struct KeptElement {
    std::string after;
    std::string text;
  };
  std::vector<KeptElement>& keptInside() { return keptInside_; }
  const std::vector<KeptElement>& keptInside() const { return keptInside_; }
  std::vector<std::string>& keptAfter() { return keptAfter_; }
  const std::vector<std::string>& keptAfter() const { return keptAfter_; }
  // Attributes of the pair's element this program doesn't know (name,
  // value), written back after the known ones.
  std::vector<std::pair<std::string, std::string>>& keptAttributes() { return keptAttributes_; }
  const std::vector<std::pair<std::string, std::string>>& keptAttributes() const { return keptAttributes_; }

 private:
  static bool isOn(const std::string& text) { return !text.empty() && text[0] == 'Y'; }

  Texts texts_;
  std::vector<KeptElement> keptInside_;
  std::vector<std::string> keptAfter_;
  std::vector<std::pair<std::string, std::string>> keptAttributes_;
  bool selected_ = true;
  bool deleted_ = false;
  bool modified_ = false;
  bool available_ = true;
};
