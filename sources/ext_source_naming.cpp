/*
 * Proposes a source name from the typed text or the volume description, keeps a stored name and
 * puts the running number before it at most once.
 */
#include "sources/ext_source_naming.h"

std::string proposeSourceName(const SourceNameInput& input) {
  if (input.knownName) return input.typed.empty() ? *input.knownName : input.typed;
  const bool typed = !input.typed.empty();
  const std::string& base = typed ? input.typed : input.description;
  if (!input.numbering || input.number.empty()) return base;
  const std::string prefix = input.number + " - ";
  // A typed name must already carry the whole "7 - " prefix; a description needs only to begin
  // with the bare number.
  if (typed ? base.starts_with(prefix) : base.starts_with(input.number)) return base;
  return prefix + base;
}
