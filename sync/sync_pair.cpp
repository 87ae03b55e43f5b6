/*
 * Holds a pair's settings as texts. It turns the sync type text into a direction number and back,
 * and upper-cases the file-type list as it is set.
 */
#include "sync/sync_pair.h"

// The file types given are moved out of texts_ and put back through setFileTypes, so they are
// upper-cased too.
SyncFileRecord::SyncFileRecord(Texts texts) : texts_(std::move(texts)) { setFileTypes(std::move(texts_.fileTypes)); }

void SyncFileRecord::setFileTypes(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  texts_.fileTypes = std::move(text);
}

int SyncFileRecord::getDirection() const {
  if (texts_.syncType == "S2-S1") return kSyncS2ToS1;
  if (texts_.syncType == "S1-S2") return kSyncS1ToS2;
  if (texts_.syncType == "Newest") return kSyncNewest;
  return kSyncNever;
}

void SyncFileRecord::setDirection(int direction) {
  static const char* const kNames[] = {"S2-S1", "S1-S2", "Newest"};
  // An index outside 0..2 is stored as "Never", which getDirection reads back as kSyncNever, like
  // any unknown text.
  texts_.syncType = direction >= 0 && direction <= 2 ? kNames[direction] : "Never";
}

bool SyncFileRecord::isForward() const {
  const int direction = getDirection();
  return direction == kSyncS1ToS2 || direction == kSyncNewest;
}

bool SyncFileRecord::isBackward() const {
  const int direction = getDirection();
  return direction == kSyncS2ToS1 || direction == kSyncNewest;
}

const char* SyncFileRecord::getArrow() const {
  switch (getDirection()) {
    case kSyncS2ToS1: return "<----";
    case kSyncS1ToS2: return "---->";
    case kSyncNewest: return "<--->";
    default: return "--X--";
  }
}
