/*
 * Checks GetUserNameA against the account entry of the effective user, once with ample room and
 * once with a buffer one character short.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "kernel/Handle.h"
#include "kernel/UserName.h"

namespace {

TEST(UserName, TheAccountOfTheProcessWithItsTerminator) {
  const std::string expected = getpwuid(geteuid())->pw_name;
  char buffer[200] = {};
  DWORD size = 199;
  ASSERT_TRUE(GetUserNameA(buffer, &size));
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(size, expected.size() + 1);
}

TEST(UserName, AShortBufferFailsWithTheLengthNeeded) {
  const std::string expected = getpwuid(geteuid())->pw_name;
  char buffer[200] = "unchanged";
  // Leaves no room for the terminator: a name of four letters offers 4 where 5 are needed.
  DWORD size = static_cast<DWORD>(expected.size());
  EXPECT_FALSE(GetUserNameA(buffer, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, expected.size() + 1);
  EXPECT_EQ(std::string(buffer), "unchanged");
}

}  // namespace
