/*
 * Keeps one maker per SourceDialogKind in a function-local static array indexed by the kind's
 * value, so the registry exists from first use. An empty slot makes makeSourceDialog return null.
 */
#include "sources/source_dialog_launchers.h"

#include <array>

namespace {

std::array<SourceDialogMaker, 4>& makers() {
  static std::array<SourceDialogMaker, 4> registered;
  return registered;
}

}  // namespace

void setSourceDialogMaker(SourceDialogKind kind, SourceDialogMaker maker) {
  makers()[static_cast<std::size_t>(kind)] = std::move(maker);
}

bool hasSourceDialogMaker(SourceDialogKind kind) { return static_cast<bool>(makers()[static_cast<std::size_t>(kind)]); }

std::unique_ptr<CBVDialog> makeSourceDialog(SourceDialogKind kind, wxWindow* parent) {
  const SourceDialogMaker& maker = makers()[static_cast<std::size_t>(kind)];
  return maker ? maker(parent) : nullptr;
}
