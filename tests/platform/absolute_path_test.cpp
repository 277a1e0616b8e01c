// Which settings paths name their place by themselves, in the forms of both systems; the
// same table runs on both builds.
#include "platform/absolute_path.h"

#include <gtest/gtest.h>

namespace {

TEST(AbsolutePathTest, EachSystemsForms) {
  struct Case {
    const char* path;
    bool posix;
    bool windows;
  } cases[] = {
      {"/etc/pellanor/ca.pem", true, true},
      {"/", true, true},
      {"C:\\Program Files\\Pellanor\\ca.pem", false, true},
      {"C:/Program Files/Pellanor/ca.pem", false, true},
      {"z:\\ca.pem", false, true},
      {"\\\\server\\share\\ca.pem", false, true},
      {"//server/share/ca.pem", true, true},
      {"\\ca.pem", false, true},  // the current drive's root
      {"C:ca.pem", false, false},  // the current folder of drive C
      {"C:", false, false},
      {"1:\\ca.pem", false, false},
      {"certs/ca.pem", false, false},
      {"certs\\ca.pem", false, false},
      {"./ca.pem", false, false},
      {"..\\ca.pem", false, false},
      {"ca.pem", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.posix, IsAbsolutePath(c.path, PathForms::Posix)) << c.path;
    EXPECT_EQ(c.windows, IsAbsolutePath(c.path, PathForms::Windows)) << c.path;
  }
}

TEST(AbsolutePathTest, ThisSystemsFormsByDefault) {
#ifdef _WIN32
  EXPECT_TRUE(IsAbsolutePath("C:\\ca.pem"));
  EXPECT_EQ(PathForms::Windows, kSystemPathForms);
#else
  EXPECT_FALSE(IsAbsolutePath("C:\\ca.pem"));
  EXPECT_EQ(PathForms::Posix, kSystemPathForms);
#endif
  EXPECT_TRUE(IsAbsolutePath("/ca.pem"));
  EXPECT_FALSE(IsAbsolutePath("ca.pem"));
}

}  // namespace
