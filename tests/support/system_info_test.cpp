/*
 * Checks the description built from a Windows version record, the parsing of kernel release
 * strings and os-release content, and the version read from a text file beside a program. The
 * first three take their input as arguments, so systems other than the one running the tests can
 * be described; a single check asks the running kernel. FileVersion needs real files, so its
 * fixture moves into the world's program folder, where the relative paths of its cases resolve.
 */
#include "support/system_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "testkit/temp_world.h"

namespace {

WindowsVersionRecord Record(int major, int minor, int build, int type, unsigned suite, int arch,
                            const char* sp, unsigned product = 0, bool r2 = false) {
  // platformId is not a parameter and keeps the record's default; the one test that needs another
  // value sets it afterwards.
  WindowsVersionRecord v;
  v.major = major;
  v.minor = minor;
  v.build = build;
  v.productType = type;
  v.suiteMask = suite;
  v.architecture = arch;
  v.servicePack = sp;
  v.productInfo = product;
  v.serverR2 = r2;
  return v;
}

TEST(WindowsDescription, EditionNames) {
  // The product type decides between systems that share a version: 5.2 build 3790 on architecture
  // 9 is Windows XP Professional x64 Edition as kWs, but a Windows Server 2003 x64 edition as
  // kServer.
  constexpr int kWs = 1, kServer = 3;
  struct Case {
    // Several suite bits can be set at once, so the order in which they are tested matters. For
    // Server 2003 on architecture 0, 0x4082 gives Compute Cluster although 0x80 and 0x02 are set
    // too, 0x82 gives Datacenter before Enterprise, and 0x402 gives Enterprise before Web.
    WindowsVersionRecord v;
    // Compared character by character, spaces and commas included, so a change to how the parts
    // are joined shows up here. Version 4.0 yields an empty string, not a partial description.
    std::string expected;
  } cases[] = {
      {Record(5, 1, 2600, kWs, 0, 0, "Service Pack 3"), "Microsoft Windows XP Professional Service Pack 3 (build 2600)"},
      {Record(5, 1, 2600, kWs, 0x200, 0, ""), "Microsoft Windows XP Home Edition (build 2600)"},
      {Record(6, 0, 6002, kWs, 0, 9, "Service Pack 2", 3),
       "Microsoft Windows Vista Home Premium Edition, 64-bit Service Pack 2 (build 6002)"},
      {Record(6, 0, 6000, kWs, 0, 0, "", 1), "Microsoft Windows Vista Ultimate Edition, 32-bit (build 6000)"},
      {Record(6, 0, 6001, kServer, 0, 6, "", 15),
       "Microsoft Windows Server 2008 Enterprise Edition for Itanium-based Systems (build 6001)"},
      {Record(6, 0, 6000, kWs, 0, 0, "", 0xABCDABCD), "Microsoft Windows Vista Unlicensed product, 32-bit (build 6000)"},
      {Record(6, 0, 6000, kWs, 0, 0, "", 99), "Microsoft Windows Vista , 32-bit (build 6000)"},
      {Record(6, 0, 6000, kWs, 0, 0, "", 28), "Microsoft Windows Vista Ultimate Edition N, 32-bit (build 6000)"},
      {Record(6, 1, 7601, kWs, 0, 9, "Service Pack 1"), "Microsoft Windows 7  Service Pack 1 (build 7601)"},
      {Record(6, 1, 7600, kServer, 0, 9, ""), "Microsoft Windows Server 2008 R2  (build 7600)"},
      {Record(6, 2, 9200, kWs, 0, 9, ""), "Microsoft  (build 9200)"},
      {Record(10, 0, 19045, kWs, 0, 9, ""), "Microsoft  (build 19045)"},
      {Record(5, 2, 3790, kServer, 0, 0, "Service Pack 2", 0, true),
       "Microsoft Windows Server 2003 R2, Standard Edition Service Pack 2 (build 3790)"},
      {Record(5, 2, 3790, kServer, 0x2000, 0, ""), "Microsoft Windows Storage Server 2003Standard Edition (build 3790)"},
      {Record(5, 2, 3790, kServer, 0x8000, 0, ""), "Microsoft Windows Home ServerStandard Edition (build 3790)"},
      {Record(5, 2, 3790, kWs, 0, 9, "Service Pack 2"),
       "Microsoft Windows XP Professional x64 Edition Service Pack 2 (build 3790)"},
      {Record(5, 2, 3790, kServer, 0x82, 6, ""),
       "Microsoft Windows Server 2003, Datacenter Edition for Itanium-based Systems (build 3790)"},
      {Record(5, 2, 3790, kServer, 0x02, 6, ""),
       "Microsoft Windows Server 2003, Enterprise Edition for Itanium-based Systems (build 3790)"},
      {Record(5, 2, 3790, kServer, 0, 6, ""), "Microsoft Windows Server 2003,  (build 3790)"},
      {Record(5, 2, 3790, kServer, 0x80, 9, ""), "Microsoft Windows Server 2003, Datacenter x64 Edition (build 3790)"},
      {Record(5, 2, 3790, kServer, 0x02, 9, ""), "Microsoft Windows Server 2003, Enterprise x64 Edition (build 3790)"},
      {Record(5, 2, 3790, kServer, 0, 9, ""), "Microsoft Windows Server 2003, Standard x64 Edition (build 3790)"},
      {Record(5, 2, 3790, kServer, 0x4082, 0, ""), "Microsoft Windows Server 2003, Compute Cluster Edition (build 3790)"},
      {Record(5, 2, 3790, kServer, 0x82, 0, ""), "Microsoft Windows Server 2003, Datacenter Edition (build 3790)"},
      {Record(5, 2, 3790, kServer, 0x402, 0, ""), "Microsoft Windows Server 2003, Enterprise Edition (build 3790)"},
      {Record(5, 2, 3790, kServer, 0x400, 0, ""), "Microsoft Windows Server 2003, Web Edition (build 3790)"},
      {Record(5, 0, 2195, kWs, 0, 0, "Service Pack 4"), "Microsoft Windows 2000 Professional Service Pack 4 (build 2195)"},
      {Record(5, 0, 2195, kServer, 0x82, 0, ""), "Microsoft Windows 2000 Datacenter Server (build 2195)"},
      {Record(5, 0, 2195, kServer, 0x02, 0, ""), "Microsoft Windows 2000 Advanced Server (build 2195)"},
      {Record(5, 0, 2195, kServer, 0, 0, ""), "Microsoft Windows 2000 Server (build 2195)"},
      {Record(4, 0, 1381, kWs, 0, 0, "Service Pack 6"), ""},
  };
  // The table has no name column, so the expected text also labels a failing case.
  for (const Case& c : cases) EXPECT_EQ(WindowsDescription(c.v), c.expected) << c.expected;

  // The same version fields describe Windows XP Professional in the table above, so the empty
  // result can only come from platformId.
  WindowsVersionRecord nine = Record(5, 1, 2600, kWs, 0, 0, "");
  nine.platformId = 1;  // the Windows 9x family is not described
  EXPECT_EQ(WindowsDescription(nine), "");
}

TEST(OsVersion, KernelReleaseGivesMajorMinorAndBuild) {
  struct Case {
    const char* release;
    // Each field holds 16 bits, so larger numbers wrap: 70000 - 65536 = 4464.
    uint16_t major, minor, build;
  } cases[] = {
      {"6.1.0-18-amd64", 6, 1, 0},
      {"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153},
      {"6.1.7601", 6, 1, 7601},
      {"4.19", 4, 19, 0},
      {"6.8.0+rc1", 6, 8, 0},
      {"1.2.65537", 1, 2, 1},  // the low 16 bits
      {"70000.0.0", 4464, 0, 0},
      {"", 0, 0, 0},
      {"garbage", 0, 0, 0},
      {nullptr, 0, 0, 0},
  };
  for (const Case& c : cases) {
    OsVersionInfo v = ParseKernelRelease(c.release);
    EXPECT_EQ(v.major, c.major) << (c.release ? c.release : "null");
    EXPECT_EQ(v.minor, c.minor) << (c.release ? c.release : "null");
    EXPECT_EQ(v.build, c.build) << (c.release ? c.release : "null");
  }
  EXPECT_GE(OsVersion().major, 2);  // any running Linux kernel
}

TEST(OsDescription, PrettyNameOfOsRelease) {
  struct Case {
    // The key must match from the start of its line, so XPRETTY_NAME is not taken. Either kind of
    // quote is stripped, a bare value loses its trailing CR, and inside double quotes a backslash
    // before a quote, a backslash or a dollar sign is removed. The case with escapes also ends
    // without a newline, so the last line need not have one.
    std::string content;
    std::string expected;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME='Single Quoted'\n", "Single Quoted"},
      {"PRETTY_NAME=Bare\r\n", "Bare"},
      {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$x\"", "Say \"hi\" \\ $x"},
      {"NAME=Only\nXPRETTY_NAME=no\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(OsReleasePrettyName(c.content), c.expected) << c.content;
}

class FileVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    // Read gets relative paths such as "Prog", which resolve here, beside the files the tests
    // write through ProgramDir.
    ASSERT_EQ(chdir(world_.ProgramDir().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(oldCwd_.c_str()), 0); }
  TempWorld world_;
  std::string oldCwd_;
};

TEST_F(FileVersionTest, TheTextFileBesideTheProgramGivesTheVersion) {
  struct Case {
    const char* name;
    const char* program;     // created when not null (relative to the program folder)
    const char* textFile;    // created with textLine when not null
    const char* textLine;
    const char* path;        // passed to Read
    bool fallback, existenceCounts;
    std::string text;
    bool found;
  } cases[] = {
      {"text file", "PellanorManager.EXE", "PellanorManager.EXE.TXT", "2.1.7\n", "PellanorManager.EXE", true, false,
       "2.1.7.0", false},
      {"existence counts", "PellanorManager.EXE", "PellanorManager.EXE.TXT", "2.1.7\n", "PellanorManager.EXE", true,
       true, "2.1.7.0", true},
      {"existence counts, program missing", nullptr, "Gone.EXE.TXT", "1.2.3.4", "Gone.EXE", true, true, "1.2.3.4",
       false},
      {"fallback off", "Prog", "Prog.TXT", "9.9.9.9", "Prog", false, false, "0.0.0.0", false},
      {"no text file", "Prog", nullptr, nullptr, "Prog", true, false, "0.0.0.0", false},
      {"more than four fields", nullptr, "Five.TXT", "1.2.3.4.5", "Five", true, false, "1.2.3.4", false},
      {"16-bit cut", nullptr, "Big.TXT", "70000.65535.65536.3", "Big", true, false, "4464.65535.0.3", false},
      {"backslashes become slashes", nullptr, "sub/Tool.TXT", "3.0.1", "sub\\Tool", true, false, "3.0.1.0", false},
      {"garbage first line", nullptr, "Junk.TXT", "x.y\n1.2.3.4", "Junk", true, false, "0.0.0.0", false},
  };
  for (const Case& c : cases) {
    // Ends in a slash, so file names are appended directly.
    const std::string dir = world_.ProgramDir();
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the E would become part of the number.
    if (c.program) world_.WriteFile(dir + c.program, "\x7f" "ELF");
    if (c.textFile) world_.WriteFile(dir + c.textFile, c.textLine);
    // A new object for each case, so zeros in the result cannot be hidden by fields read earlier.
    FileVersion version;
    EXPECT_EQ(version.Read(c.path, c.fallback, c.existenceCounts), c.found) << c.name;
    EXPECT_EQ(version.text, c.text) << c.name;
    // Both files go before the next case, as names are reused: "no text file" reads Prog right
    // after a case that wrote Prog.TXT, and must not find it.
    if (c.program) remove((dir + c.program).c_str());
    if (c.textFile) remove((dir + c.textFile).c_str());
  }
}

TEST_F(FileVersionTest, WordsAndReset) {
  world_.WriteFile(world_.ProgramDir() + "App.TXT", "1.2.3.4\n");
  FileVersion version;
  EXPECT_EQ(version.text, "0.0.0.0");
  // The result is ignored, since there is no program named App; the version still comes from
  // App.TXT.
  version.Read("App", true, false);
  // Two parts are packed into each word, the earlier one in the upper 16 bits: 1 and 2 give
  // 0x00010002, then 3 and 4 give 0x00030004.
  EXPECT_EQ(version.high, 0x00010002u);
  EXPECT_EQ(version.low, 0x00030004u);
  EXPECT_EQ(version.part[3], 4);
  // Has to clear the text, the packed words and the single parts together, as they hold the same
  // version in three forms.
  version.Reset();
  EXPECT_EQ(version.text, "0.0.0.0");
  EXPECT_EQ(version.high, 0u);
  EXPECT_EQ(version.part[0], 0);
}

}  // namespace
