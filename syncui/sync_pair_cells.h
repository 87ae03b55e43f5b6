// The cells of the sync pairs grid, one behaviour object per column: what a
// click on the grid's focus cell does to its pair, and the tip the cell
// shows. A right click on any cell gives the pair menu (the dialog's).
#pragma once

class CSyncFilesMaint;

class SyncPairCell {
 public:
  virtual ~SyncPairCell() = default;
  // The language text of the cell's tip (138: none).
  virtual int tipId() const { return 138; }
  // A click on the focus cell at `row`, `column` (a pair row).
  virtual void onClick(CSyncFilesMaint& /*dialog*/, int /*row*/, int /*column*/) {}
};

// Column 0: includes or leaves out the pair.
class SyncSrcCellEnabled : public SyncPairCell {
 public:
  int tipId() const override { return 644; }
  void onClick(CSyncFilesMaint& dialog, int row, int column) override;
};

// Columns 1 and 6: the folder of the device side and of the computer side.
class SyncSrcCellFolder : public SyncPairCell {
 public:
  int tipId() const override { return 652; }
  void onClick(CSyncFilesMaint& dialog, int row, int column) override;
};

// Column 2: the direction and options, in the pair options dialog.
class SyncSrcCellType : public SyncPairCell {
 public:
  int tipId() const override { return 645; }
  void onClick(CSyncFilesMaint& dialog, int row, int column) override;
};

// Column 3: asks before deleting, or not.
class SyncSrcCellAsk : public SyncSrcCellType {
 public:
  int tipId() const override { return 646; }
  void onClick(CSyncFilesMaint& dialog, int row, int column) override;
};

// Column 4: delete and move, in the pair options dialog.
class SyncSrcCellDel : public SyncSrcCellType {
 public:
  int tipId() const override { return 647; }
};

// Column 5: the file types, in the extension chooser. The new list waits for
// the next save of the pairs.
class SyncSrcCellOtherExtensions : public SyncPairCell {
 public:
  int tipId() const override { return 651; }
  void onClick(CSyncFilesMaint& dialog, int row, int column) override;
};
