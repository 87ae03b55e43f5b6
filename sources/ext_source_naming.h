// The name the external-source wizard proposes for a medium: what the user
// typed, else the medium's volume description, with the running number of
// new external sources put before it when numbering is on; a medium that is
// a source already keeps its stored name unless the user typed one.
#pragma once

#include <optional>
#include <string>

struct SourceNameInput {
  std::string typed;        // what the user typed ("" when nothing)
  std::string description;  // the medium's volume description
  std::optional<std::string> knownName;  // the name of the source that has this medium
  bool numbering = false;   // IsNextSeqNumChk
  std::string number;       // NextSeqNum
};

// A typed name gets the number once: "7 - Foo" stays as it is when it comes
// back as the typed text. A description that begins with the number is
// taken as it is.
std::string proposeSourceName(const SourceNameInput& input);
