// The held image and the child started from it, under Wine: the argument vector comes back
// unchanged through the one command line, and nobody can change the image while it is held.
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/command_line_quoting.h"
#include "platform/sealed_program.h"
#include "held_probe.h"
#include "temp_folder.h"

namespace {

// Two lowercase digits per byte, the form the probe reports in, so tabs, quotes and non-ASCII
// bytes compare as plain text: "a b" gives 612062. The loop variable is unsigned because a
// negative char would widen to ffffffe9 and be cut to "ff" instead of "e9".
std::string Hex(const std::string& text) {
  std::string hex;
  char digits[3];
  for (unsigned char c : text) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    hex += digits;
  }
  return hex;
}

// Asks the system for the name behind the open handle. On success the returned length leaves out
// the terminator; on failure it is 0, which gives the empty string the caller asserts against.
std::wstring HeldPath(const SealedProgram& program) {
  wchar_t path[MAX_PATH * 2];
  DWORD n = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(_get_osfhandle(program.Fd())), path, MAX_PATH * 2,
                                      FILE_NAME_NORMALIZED);
  return std::wstring(path, n);
}

// Backslashes are doubled only where a quote follows. In the last row two backslashes before a
// quote become four, and a fifth escapes the quote itself. A trailing backslash stays single in an
// unquoted argument but is doubled before a closing quote.
TEST(CommandLineQuoting, Table) {
  struct Case {
    std::vector<std::string> argv;
    std::string line;
  } cases[] = {
      {{"setup.exe", "-login", "anna"}, "setup.exe -login anna"},
      {{"a b", ""}, "\"a b\" \"\""},
      {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"C:\\dir\\"}, "C:\\dir\\"},
      {{"C:\\my dir\\"}, "\"C:\\my dir\\\\\""},
      {{"a\\\\\"b"}, "\"a\\\\\\\\\\\"b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, QuoteCommandLine(c.argv));
}

TEST(WindowsChild, TheVectorComesBackUnchangedAndTheFolderIsTheGivenOne) {
  // The process id keeps runs that overlap from writing to the same report.
  const std::string report = TempFolder() + "child-report-" + std::to_string(GetCurrentProcessId()) + ".txt";
  const std::vector<std::string> values = {
      "plain", "", "two words", "quote\"inside", "trailing\\", "\\\\server\\share\\", "tab\there",
      "\"", "a\\\\\"b", "-password", "p@ss \"w\\\" rd\\", "caf\xE9",
  };
  // The probe skips its argv[0] and takes argv[1] as the report path, so the values under test
  // start at its index 2.
  std::vector<std::string> argv = {"installer.exe", report};
  argv.insert(argv.end(), values.begin(), values.end());
  SealedProgram program = HeldProbe();
  ASSERT_TRUE(program.IsSealed());
  ChildProcess child;
  std::string error;
  const std::string folder = TempFolder();
  ASSERT_TRUE(child.Start(program, argv, folder, &error)) << error;
  // The report is complete only once the probe has closed it and ended.
  ASSERT_TRUE(child.WaitForExit(30000));
  // The exit code sits above the low byte, as in a POSIX wait status: 7 is held as 0x0700. A 2 or
  // 3 here would mean the probe had no report path or could not open it.
  EXPECT_EQ(7, child.WaitStatus() >> 8);

  std::ifstream in(report);
  std::string line, cwd;
  std::vector<std::string> got;
  while (std::getline(in, line)) {
    // rfind with position 0 is a starts-with test. An empty argument arrives as the bare tag and
    // still adds an empty entry, so the counts match.
    if (line.rfind("cwd ", 0) == 0) cwd = line.substr(4);
    if (line.rfind("arg ", 0) == 0) got.push_back(line.substr(4));
  }
  // Windows refuses to delete a file that this stream still holds open.
  in.close();
  DeleteFileA(report.c_str());
  ASSERT_EQ(values.size(), got.size());
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(Hex(values[i]), got[i]) << i;
  std::string wanted = folder;
  // _getcwd gives no trailing backslash except for a drive root, so "C:\temp\" loses its last
  // character and "C:\" stays whole.
  if (wanted.size() > 3 && wanted.back() == '\\') wanted.pop_back();
  EXPECT_EQ(0, _stricmp(wanted.c_str(), cwd.c_str())) << cwd;
}

TEST(WindowsChild, AHeldImageRefusesWritersDeletersAndRenamers) {
  SealedProgram program = HeldProbe();
  const std::wstring path = HeldPath(program);
  ASSERT_FALSE(path.empty());
  // This open shares everything, so a refusal can only come from the sharing mode of the handle
  // that holds the image.
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
  EXPECT_FALSE(MoveFileW(path.c_str(), (path + L".moved").c_str()));
  // Readers are welcome: the check and CreateProcess read it.
  HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // This reader does not share writing, so its success also shows that no handle with write access
  // is left on the image.
  EXPECT_NE(INVALID_HANDLE_VALUE, reader);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  // Closing the image removes its file.
  program.Close();
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
}

TEST(WindowsChild, OnlyASealedImageStarts) {
  SealedProgram open;
  std::string error;
  ASSERT_TRUE(open.Create(&error)) << error;
  ASSERT_TRUE(open.Append("MZ", 2, 100, &error));
  // Two bytes are already stored, so two more make 4 against a limit of 3.
  EXPECT_FALSE(open.Append("xx", 2, 3, &error));  // over the limit
  ChildProcess child;
  EXPECT_FALSE(child.Start(open, {"x.exe"}, "", &error));
  EXPECT_EQ("the program image is not sealed", error);
  SealedProgram held = HeldProbe();
  // Even a sealed image needs at least a program name in its vector.
  EXPECT_FALSE(child.Start(held, {}, "", &error));
  char two[2];
  EXPECT_TRUE(held.ReadAt(two, 2, 0, &error));
  EXPECT_EQ(0, memcmp(two, "MZ", 2));
  // Only one byte is left at this offset; a read that cannot be filled is a failure, not a short
  // count.
  EXPECT_FALSE(held.ReadAt(two, 2, held.Size() - 1, &error));
}

}  // namespace
