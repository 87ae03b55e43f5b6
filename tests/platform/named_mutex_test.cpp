/*
 * Checks the named mutex, which is held through a lock file in a given folder. It covers the
 * create, exists and release cycle and how a name becomes a file name there.
 */
#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

using Outcome = platform::NamedMutex::Outcome;

TEST(NamedMutex, OneHolderAtATimeUntilReleased) {
  testsupport::TempFolder dir;
  platform::NamedMutex first;
  platform::NamedMutex second;
  EXPECT_FALSE(platform::namedMutexExists("BRISVANE-X", dir.path()));
  ASSERT_EQ(first.create("BRISVANE-X", dir.path()), Outcome::Created);
  EXPECT_TRUE(first.isHeld());
  // The second holder gets AlreadyExists, not Failed, and does not hold the mutex.
  EXPECT_EQ(second.create("BRISVANE-X", dir.path()), Outcome::AlreadyExists);
  EXPECT_FALSE(second.isHeld());
  EXPECT_TRUE(platform::namedMutexExists("BRISVANE-X", dir.path()));
  // Another name is another mutex.
  EXPECT_EQ(second.create("BRISVANE-X-UPDATE", dir.path()), Outcome::Created);

  first.release();
  // Releasing takes the name away, so it no longer exists and the next create of it succeeds.
  EXPECT_FALSE(platform::namedMutexExists("BRISVANE-X", dir.path()));
  EXPECT_EQ(first.create("BRISVANE-X", dir.path()), Outcome::Created);
}

TEST(NamedMutex, NamesBecomePlainFileNames) {
  EXPECT_EQ(platform::namedMutexPath("/t", "A-b_c.1"), "/t/A-b_c.1.lock");
  // The slash and the space each become '_', so "../x y" turns into ".._x_y" and cannot leave the
  // folder.
  EXPECT_EQ(platform::namedMutexPath("/t", "../x y"), "/t/.._x_y.lock");
  // A bare ".." gets a leading '_' before ".lock" is added, which gives "_...lock".
  EXPECT_EQ(platform::namedMutexPath("/t", ".."), "/t/_...lock");
  platform::NamedMutex mutex;
  std::string error;
  // A folder that does not exist gives Failed with a message in error, not AlreadyExists.
  EXPECT_EQ(mutex.create("x", "/nonexistent-folder", &error), Outcome::Failed);
  EXPECT_FALSE(error.empty());
}

}  // namespace
