/*
 * Checks how index report text is formatted: reportLine gives the text, local date, local time and
 * number separated by tabs, with empty date and time when the file time is zero or falls before
 * 1990, and a leading double slash cut to one. volumeSerialText writes the serial's high and low
 * 16-bit halves as four uppercase hex digits each. appendIndexReport on a file that is not an
 * index, or on a missing one, returns false, leaves the output as it was and fills the error text.
 */
#include "index/store/external_index_report.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "platform/files.h"
#include "platform/volumes.h"
#include "tests/test_support.h"

namespace {

// While it lives, local time is two hours east of UTC.
class TwoHoursEast : public ::testing::Test {
 protected:
  void SetUp() override {
    // The override comes first and tzset after it, so the C library reads the new TZ instead of
    // the zone it cached earlier.
    env_.emplace();
    env_->set("TZ", "XYZ-2");
    tzset();
  }
  void TearDown() override {
    // tzset runs after the reset so that later tests see the zone the reset leaves, not this
    // test's.
    env_.reset();
    tzset();
  }
  std::optional<testsupport::EnvironmentOverride> env_;
};

// Converts Unix seconds to the file-time form that reportLine takes.
uint64_t utc(int64_t unixSeconds) { return platform::fileTimeFromUnix(unixSeconds); }

TEST_F(TwoHoursEast, ReportLinesShowLocalTimesAndNothingBefore1990) {
  struct Case {
    const char* text;
    uint64_t fileTime;
    int64_t number;
    const char* line;
  };
  // Each time is moved two hours east: 07:08:09 UTC shows as 09:08:09, and 23:30 UTC on the last
  // day of 1999 shows as 01:30 on 2000-01-01, so the date rolls over too.
  const Case cases[] = {
      {"/docs/a.txt", utc(1588748889), 17, "/docs/a.txt\t2020-05-06\t09:08:09\t17\n"},  // 07:08:09 UTC
      {"New Year", utc(946683000), 3, "New Year\t2000-01-01\t01:30:00\t3\n"},       // 1999-12-31 23:30 UTC
      {"Old disk", utc(486475200), 0, "Old disk\t\t\t0\n"},                        // 1985
      {"No time", 0, 5000000000, "No time\t\t\t5000000000\n"},
      {"//server/share", 0, 1, "/server/share\t\t\t1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(reportLine(c.text, c.fileTime, c.number), c.line) << c.text;
}

TEST(VolumeSerialText, HighAndLowHalvesInHexadecimal) {
  EXPECT_EQ(volumeSerialText(0x1A2B3C4D), "1A2B-3C4D");
  EXPECT_EQ(volumeSerialText(0xABCD), "0000-ABCD");
}

TEST(IndexReport, AnIndexThatDoesNotOpenAddsNothingAndSaysWhy) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(platform::writeFileAtomically(folder / "ext{1}.bvt", "not an index"));
  for (const std::string& path : {folder / "ext{1}.bvt", folder / "none.bvt"}) {
    std::string out = "kept\n", error;
    EXPECT_FALSE(appendIndexReport(path, true, true, &out, &error)) << path;
    EXPECT_EQ(out, "kept\n");
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
