/*
 * Fills the combo from the drive list and reports the first drive with a medium, even when the
 * combo is null.
 */
#include "sources/drive_combo.h"

#include "search/drive_list.h"
#include "kit/wcombo.h"

void fillDriveCombo(WCombo* combo, int typeMask, int* firstWithMedium) {
  int first = -1;
  const auto choices = listDriveChoices(typeMask, &first);
  if (firstWithMedium) *firstWithMedium = first;
  if (!combo) return;
  combo->ResetContent();
  for (const auto& [root, text] : choices) combo->AddItem(root.c_str(), text.c_str());
}
