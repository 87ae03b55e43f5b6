/*
 * Copies a result item's facts into a plain value, and later rebuilds a fresh ResultItem from that
 * copy whenever a worker needs the file's usable path. `of` takes the copy. `find` fills a twin
 * through `fill` and asks the twin for the path, the media root and whether the path leaves the
 * disc, so the row's own item is never touched.
 */
#include "search/result_item_facts.h"

#include "core/run_mode.h"
#include "search/result_item.h"

ItemFacts ItemFacts::of(const ResultItem& item) {
  return ItemFacts{item.path(),     item.fullPathText(),  item.name(),          item.folder(),
                   item.volumeId(), item.description(),   item.label(),         item.mediaRoot(),
                   item.lastWriteTime(), item.size(),     item.isFolder(),      item.isOnMedium()};
}

bool ItemFacts::asksMedium() const { return onMedium || isCDViewerMode(); }

std::optional<std::string> ItemFacts::find(bool folderForm, bool afterQuestion, std::string* foundRoot,
                                           bool* outOfDisc) const {
  ResultItem item;
  fill(item);
  std::optional<std::string> found =
      afterQuestion ? item.fullPathOnInsertedMedium(folderForm) : item.fullPath(folderForm, false);
  // An item without a media root hands back an empty string.
  if (foundRoot) *foundRoot = item.mediaRoot().value_or(std::string());
  if (outOfDisc) *outOfDisc = item.leadsOutOfDisc();
  return found;
}

void ItemFacts::fill(ResultItem& item) const {
  item.set(path, fullPath, name, folder, lastWriteTime, size, isFolder, volumeId, description, label, nullptr,
           onMedium);
  if (mediaRoot) item.setMediaRoot(*mediaRoot);
}
