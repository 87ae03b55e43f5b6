// What a worker needs of a result row's item to find its file. The item
// itself may be freed by a new search while the worker still waits on a
// medium that does not answer, so the worker gets a copy of its facts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class ResultItem;

struct ItemFacts {
  std::string path, fullPath, name, folder, volumeId, description, label;
  std::optional<std::string> mediaRoot;
  uint64_t lastWriteTime = 0;
  double size = 0;
  bool isFolder = false;
  bool onMedium = false;

  static ItemFacts of(const ResultItem& item);
  // Whether finding the file asks a medium (a stick, a disc): a file of
  // the computer is its stored path, found without a look.
  bool asksMedium() const;
  // The usable path (of the folder that holds the file with `folderForm`),
  // none when its medium is not found; `afterQuestion`: the user was just
  // asked to insert the medium. `foundRoot` gets where the medium was found,
  // `outOfDisc` whether the path leads out of the viewed disc
  // (ResultItem::leadsOutOfDisc).
  std::optional<std::string> find(bool folderForm, bool afterQuestion, std::string* foundRoot,
                                  bool* outOfDisc = nullptr) const;
  // Makes `item` (a fresh one, in no list) a twin of the row's item, for the
  // looks at its medium; it classifies the twin, which may ask the medium.
  void fill(ResultItem& item) const;
};
