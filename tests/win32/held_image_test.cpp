// The held installer image on Windows: an .exe with the installer's name in a folder of its
// own, held while the program started from it runs and gone once it has ended; a killed
// run's leftovers removed at the next start, and nobody else's files; the shell's "runas"
// start of the same file for an installer that asks for elevation.
#include <gtest/gtest.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/command_line_quoting.h"
#include "platform/sealed_program.h"
#include "held_probe.h"
#include "platform/stale_program_images.h"
#include "platform/win32/held_image_folder.h"
#include "platform/win32/shell_start.h"
#include "platform/win32/wide_text.h"

namespace {

const char kInstaller[] = "_launcher_PellanorAutoInstall.exe";

std::wstring TempFolder() {
  wchar_t folder[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, folder);
  return folder;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring Parent(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }
std::wstring LastPart(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

std::wstring HeldPath(const SealedProgram& program) {
  return FinalPathOf(reinterpret_cast<HANDLE>(_get_osfhandle(program.Fd())));
}

TEST(WindowsHeldImage, TheFileNameIsTheInstallersInAFolderOfItsOwn) {
  struct Case {
    const char* requested;
    const char* held;
  } cases[] = {
      {kInstaller, kInstaller},  {"C:\\downloads\\Setup.EXE", "Setup.EXE"}, {"folder/setup", "setup.exe"},
      {"", "installer.exe"},     {"..", "installer.exe"},                    {"C:x.exe", "x.exe"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.held, HeldImageFileName(c.requested)) << c.requested;

  SealedProgram program = HeldProbe(kInstaller);
  const std::wstring path = HeldPath(program);
  EXPECT_EQ(ToWide(kInstaller), LastPart(path));
  EXPECT_TRUE(IsHeldImageFolderName(LastPart(Parent(path)))) << FromWide(path);
  // Alone in its folder.
  WIN32_FIND_DATAW found;
  HANDLE entries = FindFirstFileW((Parent(path) + L"\\*").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, entries);
  int files = 0;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileW(entries, &found));
  FindClose(entries);
  EXPECT_EQ(1, files);
  program.Close();
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(Exists(Parent(path)));
}

TEST(WindowsHeldImage, HeldWhileTheInstallerRunsAndGoneWhenItEnds) {
  const std::wstring temp = TempFolder();
  const std::string report = FromWide(temp) + "held-report-" + std::to_string(GetCurrentProcessId()) + ".txt";
  const std::string go = report + ".go";
  SealedProgram program = HeldProbe(kInstaller);
  const std::wstring path = HeldPath(program);
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(program, {kInstaller, report, "--wait-for", go}, FromWide(temp), &error)) << error;
  // The caller lets its image go as soon as the installer is started.
  program.Close();
  EXPECT_TRUE(Exists(path));
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_TRUE(child.IsRunning());
  std::ofstream(go).put('1');
  ASSERT_TRUE(child.WaitForExit(30000));
  EXPECT_EQ(7, child.WaitStatus() >> 8);
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(Exists(Parent(path)));
  DeleteFileW(ToWide(report).c_str());
  DeleteFileW(ToWide(go).c_str());
}

TEST(WindowsHeldImage, AKilledRunsImageGoesAtTheNextStartAndNothingElse) {
  const std::wstring temp = TempFolder();
  const std::wstring id = std::to_wstring(GetCurrentProcessId() % 10000);
  auto folder = [&](const std::wstring& tail) { return temp + L"pellanor-held-" + tail; };
  auto file = [](const std::wstring& path, const char* text) { std::ofstream(FromWide(path)).put(*text); };
  // Our form is 16 lower-case hexadecimal digits; the test's own differ by the process.
  const std::wstring stale = folder(L"aaaa" + std::wstring(8 - id.size(), L'0') + id + L"0001");
  const std::wstring live = folder(L"aaaa" + std::wstring(8 - id.size(), L'0') + id + L"0002");
  const std::wstring mixed = folder(L"aaaa" + std::wstring(8 - id.size(), L'0') + id + L"0003");
  const std::wstring foreign = folder(L"notours" + id);
  for (const std::wstring& f : {stale, live, mixed, foreign}) CreateDirectoryW(f.c_str(), nullptr);
  file(stale + L"\\" + ToWide(kInstaller), "x");
  file(live + L"\\" + ToWide(kInstaller), "x");
  file(mixed + L"\\setup.exe", "x");
  file(mixed + L"\\notes.txt", "x");
  file(foreign + L"\\setup.exe", "x");
  // A live run holds its image as the check does: read sharing only.
  HANDLE held = CreateFileW((live + L"\\" + ToWide(kInstaller)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);

  RemoveStaleProgramImages();
  EXPECT_FALSE(Exists(stale));
  EXPECT_TRUE(Exists(live + L"\\" + ToWide(kInstaller)));
  EXPECT_FALSE(Exists(mixed + L"\\setup.exe"));
  EXPECT_TRUE(Exists(mixed + L"\\notes.txt"));
  EXPECT_TRUE(Exists(foreign + L"\\setup.exe"));

  CloseHandle(held);
  for (const std::wstring& f : {live + L"\\" + ToWide(kInstaller), mixed + L"\\notes.txt", foreign + L"\\setup.exe"})
    DeleteFileW(f.c_str());
  for (const std::wstring& f : {live, mixed, foreign}) RemoveDirectoryW(f.c_str());
}

// An installer that asks for administrator rights is started again by the shell's "runas"
// on the same held file (Wine never asks for elevation: the shell's start is tested here).
TEST(WindowsHeldImage, TheShellsRunasStartsTheHeldFileWithItsArguments) {
  const std::wstring temp = TempFolder();
  const std::string report = FromWide(temp) + "runas-report-" + std::to_string(GetCurrentProcessId()) + ".txt";
  SealedProgram program = HeldProbe(kInstaller);
  HANDLE process = nullptr;
  std::string error;
  const std::vector<std::string> args = {report, "two words", "quote\"inside"};
  ASSERT_TRUE(StartThroughShell(L"runas", HeldPath(program), ToWide(QuoteCommandLine(args)), temp, &process, &error))
      << error;
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 30000));
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  EXPECT_EQ(7u, code);
  std::ifstream in(report);
  std::string line;
  std::vector<std::string> got;
  while (std::getline(in, line))
    if (line.rfind("arg ", 0) == 0) got.push_back(line.substr(4));
  in.close();
  DeleteFileW(ToWide(report).c_str());
  // "two words" and "quote\"inside" as hexadecimal bytes.
  EXPECT_EQ((std::vector<std::string>{"74776f20776f726473", "71756f746522696e73696465"}), got);
}

}  // namespace
