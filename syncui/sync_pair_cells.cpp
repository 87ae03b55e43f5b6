/*
 * Carries out a click on a cell of the sync pairs grid. Each handler finds the pair behind the
 * grid row through the dialog's table and changes it, either directly or through a shared editor.
 * It then writes the matching picture indices into that table row, asks the dialog to redraw the
 * row and, in most handlers, to write the pair list. The grid draws the pictures stored in the
 * table, so a pair change without a matching setImage call shows only once the row is rebuilt.
 */
#include "syncui/sync_pair_cells.h"

#include "core/run_mode.h"
#include "syncui/sync_files_maint.h"
#include "syncui/sync_pair_editing.h"
#include "sync/sync_grid_images.h"
#include "sync/sync_pair_options.h"

namespace {

// Writes one picture index into the table's stored row; nothing here checks that row and column
// are in range.
void setImage(CSyncFilesMaint& dialog, int row, int column, int image) {
  dialog.table().rows()[static_cast<std::size_t>(row)].images[static_cast<std::size_t>(column)] = image;
}

}  // namespace

void SyncSrcCellEnabled::onClick(CSyncFilesMaint& dialog, int row, int column) {
  SyncFileRecord* pair = dialog.table().pairOf(row);
  if (!pair || column != 0) return;
  // Toggling the selection changes how every option column is drawn, since each picture differs
  // for a selected and an unselected pair, so all five are recomputed from the pair.
  pair->toggleSelected();
  pair->setModified(true);
  const SyncRowImages images = syncRowImages(*pair);
  setImage(dialog, row, 0, images.selected);
  setImage(dialog, row, 2, images.direction);
  setImage(dialog, row, 3, images.askUser);
  setImage(dialog, row, 4, images.remove);
  setImage(dialog, row, 5, images.fileTypes);
  dialog.refreshRow(row);
  dialog.savePairs();
}

void SyncSrcCellFolder::onClick(CSyncFilesMaint& dialog, int row, int column) {
  SyncFileRecord* pair = dialog.table().pairOf(row);
  if (!pair) return;
  // Column 1 is the device side (side 1); any other column means the computer side (side 2). Only
  // the device side's picker is kept to its drive, and only in U3 or portable mode.
  const int side = column == 1 ? 1 : 2;
  if (!chooseSyncFolder(side, pair, nullptr, &dialog, side == 1 && (isU3Mode() || isPortableMode()))) return;
  dialog.savePairs();
  dialog.refreshRow(row);
}

// Also serves column 4, whose class inherits this handler, so the column argument is ignored.
void SyncSrcCellType::onClick(CSyncFilesMaint& dialog, int row, int) {
  SyncFileRecord* pair = dialog.table().pairOf(row);
  if (!pair) return;
  const SyncPairOptions before = SyncPairOptions::of(*pair);
  editPairOptions(*pair, &dialog, dialog.openChildSlot());
  // Comparing the options before and after marks the pair changed only when the dialog altered
  // something, whichever button closed it.
  if (SyncPairOptions::of(*pair) != before) pair->setModified(true);
  // A change not yet written (by this click or an earlier one) is written now.
  if (!pair->isModified()) return;
  const SyncRowImages images = syncRowImages(*pair);
  setImage(dialog, row, 2, images.direction);
  setImage(dialog, row, 3, images.askUser);
  setImage(dialog, row, 4, images.remove);
  dialog.savePairs();
  dialog.refreshRow(row);
}

void SyncSrcCellAsk::onClick(CSyncFilesMaint& dialog, int row, int column) {
  SyncFileRecord* pair = dialog.table().pairOf(row);
  if (!pair || column != 3) return;
  const bool ask = !pair->isAskUser();
  pair->setAskUser(ask);
  pair->setModified(true);
  // Only column 3's picture changes, drawn from the new ask flag and the pair's selection.
  setImage(dialog, row, 3, syncOptionImage(pair->isAskUser(), pair->isSelected()));
  dialog.refreshRow(row);
  dialog.savePairs();
}

void SyncSrcCellOtherExtensions::onClick(CSyncFilesMaint& dialog, int row, int) {
  SyncFileRecord* pair = dialog.table().pairOf(row);
  if (!pair) return;
  const std::optional<std::string> chosen = chooseSyncExtensions(*pair, &dialog, dialog.openChildSlot());
  // A cancel, or the same list as before, leaves the pair and its picture as they were.
  if (!chosen) return;
  // Active here means selected, whatever the direction.
  setImage(dialog, row, 5, syncFileTypesImage(!chosen->empty(), pair->isSelected()));
  pair->setFileTypes(*chosen);
  pair->setModified(true);
  dialog.refreshRow(row);
}
