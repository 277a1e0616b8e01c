// The system's own version and name on Windows: RtlGetVersion's numbers (not GetVersionEx's
// 6.2) and the registry's product name, with Windows 11 told apart by its build.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/windows_product_text.h"
#include "support/system_info.h"

namespace {

TEST(WindowsSystemVersion, TheProductTextTellsWindows10And11Apart) {
  struct Case {
    const char* product;
    const char* display;
    unsigned build, revision;
    const char* text;
  } cases[] = {
      {"Windows 10 Pro", "23H2", 22631, 2861, "Windows 11 Pro 23H2 (build 22631.2861)"},
      {"Windows 10 Home", "22H2", 19045, 3803, "Windows 10 Home 22H2 (build 19045.3803)"},
      {"Windows 10 Enterprise", "", 22000, 0, "Windows 11 Enterprise (build 22000)"},
      {"Windows 7 Professional", "Service Pack 1", 7601, 0, "Windows 7 Professional Service Pack 1 (build 7601)"},
      {"", "22H2", 19045, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, WindowsProductText(c.product, c.display, c.build, c.revision));
}

TEST(WindowsSystemVersion, TheVersionAndNameAreTheRunningSystems) {
  unsigned major = 0, minor = 0, build = 0;
  ASSERT_TRUE(RealWindowsVersion(&major, &minor, &build));
  const OsVersionInfo version = OsVersion();
  EXPECT_EQ(major, version.major);
  EXPECT_EQ(minor, version.minor);
  EXPECT_EQ(build & 0xFFFF, version.build);
  const std::string name = OsDescription();
  // Wine's registry names a Windows, never the Linux host's os-release.
  EXPECT_NE(std::string::npos, name.find("Windows")) << name;
  EXPECT_NE(std::string::npos, name.find("(build " + std::to_string(build))) << name;
  std::printf("%u.%u.%u: %s\n", major, minor, build, name.c_str());
}

}  // namespace
