/*
 * Checks proposeSourceName, which picks the name for a new external source from the typed name,
 * the volume description, any name stored for a known medium, the numbering switch and the next
 * number. Also checks listingShare, the part of the progress bar given to listing files.
 */
#include "sources/ext_source_build.h"
#include "sources/ext_source_naming.h"

#include <gtest/gtest.h>

namespace {

struct NamingCase {
  const char* what;
  SourceNameInput input;
  const char* expected;
};

}  // namespace

TEST(ExtSourceNaming, ProposedNames) {
  const std::string description = "[/media/STICK/] STICK - 14/12/2026 10:00 [1A2B-3C4D]";
  // Input fields in order: typed name, description, stored name, numbering on, next number. The
  // cases show that a stored name or a typed name wins over the description, and that a number is
  // added only when numbering is on, a number is set and the name does not already start with it.
  const NamingCase cases[] = {
      {"new medium, nothing typed, numbering off", {"", description, std::nullopt, false, "7"}, description.c_str()},
      {"new medium, nothing typed, numbering on", {"", description, std::nullopt, true, "7"},
       "7 - [/media/STICK/] STICK - 14/12/2026 10:00 [1A2B-3C4D]"},
      {"a description that begins with the number", {"", "7 Holidays", std::nullopt, true, "7"}, "7 Holidays"},
      {"typed, numbering off", {"Foo", description, std::nullopt, false, "7"}, "Foo"},
      {"typed, numbering on", {"Foo", description, std::nullopt, true, "7"}, "7 - Foo"},
      {"a typed name numbered already gets no second number", {"7 - Foo", description, std::nullopt, true, "7"},
       "7 - Foo"},
      {"known medium keeps its stored name", {"", description, std::string("Photos"), true, "7"}, "Photos"},
      {"known medium, typed", {"Foo", description, std::string("Photos"), true, "7"}, "Foo"},
      {"numbering on without a number", {"Foo", description, std::nullopt, true, ""}, "Foo"},
  };
  // Each failure prints its case's what text.
  for (const NamingCase& c : cases) EXPECT_EQ(proposeSourceName(c.input), c.expected) << c.what;
}

TEST(ExtSourceNaming, ATypedNameIsNeverCut) {
  const std::string typed(300, 'n');
  // 300 characters typed come back whole after the "12 - " prefix, so no length limit applies to a
  // typed name.
  EXPECT_EQ(proposeSourceName({typed, "d", std::nullopt, true, "12"}), "12 - " + typed);
}

TEST(ExtSourceBuildProgress, TheListingsShareOfTheBar) {
  // The bar runs from -K to the count: 1000 files give K = 63.
  EXPECT_EQ(listingShare(1000), 63);
  // A single file or none gives listing no share of the bar.
  EXPECT_EQ(listingShare(1), 0);
  EXPECT_EQ(listingShare(0), 0);
}
