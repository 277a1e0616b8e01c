// The Windows forms of the shared sources' file-system calls, under Wine: private folders
// through descriptors (platform/sys.h), and the folders the system names.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/user_folders.h"
#include "platform/sys.h"
#include "platform/win32/wide_text.h"
#include "support/private_folder.h"
#include "temp_folder.h"

namespace {

std::string FreshFolder() { return FreshTempFolder("facade-"); }

TEST(WindowsFileSystem, PrivateFoldersAreMadeFilledAndClearedThroughDescriptors) {
  const std::string root = FreshFolder();
  UniqueFd top;
  ASSERT_EQ(FolderCheck::Ok, MakePrivateFolder(AT_FDCWD, root, true, &top));
  UniqueFd again;
  EXPECT_EQ(FolderCheck::Exists, MakePrivateFolder(AT_FDCWD, root, true, &again));
  UniqueFd sub;
  ASSERT_EQ(FolderCheck::Ok, MakePrivateFolder(top.Get(), "run", true, &sub));
  int file = CreatePrivateFileAt(sub.Get(), "setup.exe", O_WRONLY);
  ASSERT_GE(file, 0);
  EXPECT_EQ(5, _write(file, "hello", 5));
  sys::Close(file);
  EXPECT_LT(CreatePrivateFileAt(sub.Get(), "setup.exe", O_WRONLY), 0);  // never reused
  // A file where a folder belongs is no folder.
  UniqueFd notFolder;
  EXPECT_EQ(FolderCheck::NotAFolder, OpenPrivateFolder(sub.Get(), "setup.exe", &notFolder));
  EXPECT_EQ(FolderCheck::Missing, OpenPrivateFolder(sub.Get(), "none", &notFolder));
  // An open folder cannot be removed or renamed under its descriptor.
  EXPECT_FALSE(MoveFileA((root + "\\run").c_str(), (root + "\\moved").c_str()));
  ClearFolderAt(top.Get());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((root + "\\run\\setup.exe").c_str()));
  sub.Reset();
  ClearFolderAt(top.Get());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((root + "\\run").c_str()));
  top.Reset();
  RemoveTreeAtPath(root);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(root.c_str()));
}

// Paths are UTF-8 in the program: names outside every ANSI code page reach the disk whole,
// come back whole from a listing, and go.
TEST(WindowsFileSystem, FolderAndFileNamesBeyondTheCodePageStayWhole) {
  const std::string root = FreshFolder();
  UniqueFd top;
  ASSERT_EQ(FolderCheck::Ok, MakePrivateFolder(AT_FDCWD, root, true, &top));
  const char* const names[] = {"Σοφία", "Łukasz", "程序", "O'Brien Dürer", "程序 Σοφία Łukasz's"};
  for (const char* name : names) {
    UniqueFd folder;
    ASSERT_EQ(FolderCheck::Ok, MakePrivateFolder(top.Get(), name, true, &folder)) << name;
    int file = CreatePrivateFileAt(folder.Get(), (std::string(name) + ".txt").c_str(), O_WRONLY);
    ASSERT_GE(file, 0) << name;
    EXPECT_EQ(2, _write(file, "ok", 2));
    sys::Close(file);
    const std::string path = root + "/" + name + "/" + name + ".txt";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(ToWide(path).c_str())) << name;
    FILE* read = sys::Fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, read) << name;
    char text[3] = {};
    EXPECT_EQ(2u, fread(text, 1, 2, read));
    fclose(read);
    EXPECT_STREQ("ok", text);
    struct stat st;
    EXPECT_EQ(0, sys::LinkStat(path.c_str(), &st)) << name;
  }
  // The listing names each folder as it was made: each one is found and cleared.
  ClearFolderAt(top.Get());
  for (const char* name : names)
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(ToWide(root + "/" + name).c_str())) << name;
  top.Reset();
  RemoveTreeAtPath(root);
}

// Paths longer than the system's old limit (MAX_PATH, 260 characters), which Windows
// refuses in their plain form unless its long-path setting is on: made, written, read,
// stated, renamed and removed, by forward and by back slashes.
TEST(WindowsFileSystem, PathsBeyondTheOldLengthLimitWork) {
  const std::string root = FreshFolder();
  ASSERT_EQ(0, sys::Mkdir(root.c_str(), 0700));
  std::string deep = root;
  for (char c : std::string("abcde")) {
    deep += (c % 2 ? "/" : "\\") + std::string(60, c);
    ASSERT_EQ(0, sys::Mkdir(deep.c_str(), 0700)) << deep.size() << " characters";
  }
  ASSERT_GT(deep.size(), 300u);
  const std::string file = deep + "/Łukasz 程序.txt", moved = deep + "\\moved.txt";
  FILE* out = sys::Fopen(file.c_str(), "wb");
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(2u, fwrite("ok", 1, 2, out));
  fclose(out);
  struct stat st;
  ASSERT_EQ(0, sys::LinkStat(file.c_str(), &st));
  EXPECT_EQ(2, st.st_size);
  ASSERT_EQ(0, sys::Rename(file.c_str(), moved.c_str()));
  int fd = sys::Open(moved.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char text[3] = {};
  EXPECT_EQ(2, _read(fd, text, 2));
  sys::Close(fd);
  EXPECT_STREQ("ok", text);
  EXPECT_NE(0, sys::LinkStat(file.c_str(), &st));
  RemoveTreeAtPath(root);
  EXPECT_NE(0, sys::LinkStat(root.c_str(), &st));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(root.c_str()));
}

// Wine takes long paths in their plain form too, so the form itself is checked: from the
// old limit on, absolute, back slashes only, and prefixed.
TEST(WindowsFileSystem, LongPathsGetTheLongPathPrefix) {
  const std::string part(100, 'x');
  const std::string longTail = part + "/" + part + "/" + part;
  wchar_t cwd[32768];
  const DWORD cwdLength = GetCurrentDirectoryW(32768, cwd);
  ASSERT_GT(cwdLength, 0u);
  std::wstring here(cwd, cwdLength);
  if (here.back() != L'\\') here += L'\\';
  const std::wstring wideTail = ToWide(part + "\\" + part + "\\" + part);
  struct Case {
    std::string path;
    std::wstring form;
  } cases[] = {
      {"C:\\short\\Łukasz.txt", L"C:\\short\\\x0141ukasz.txt"},
      {"C:/" + longTail, L"\\\\?\\C:\\" + wideTail},
      {"C:\\a\\..\\" + longTail, L"\\\\?\\C:\\" + wideTail},
      {longTail, L"\\\\?\\" + here + wideTail},
      {"\\\\server\\share\\" + longTail, L"\\\\?\\UNC\\server\\share\\" + wideTail},
      {"\\\\?\\C:\\" + longTail, ToWide("\\\\?\\C:\\" + longTail)},
  };
  for (const Case& c : cases) EXPECT_EQ(FromWide(c.form), FromWide(WidePath(c.path))) << c.path;
}

TEST(WindowsFileSystem, TheSystemNamesTheProgramAndTheUsersDataFolder) {
  const std::string module = ModuleFileName(1024);
  ASSERT_GT(module.size(), 4u);
  EXPECT_EQ(".exe", module.substr(module.size() - 4));
  EXPECT_EQ(std::string::npos, module.find('\\'));
  EXPECT_TRUE(ModuleFileName(3).empty());  // longer than allowed: nothing rather than a cut path
  const std::string data = PerUserDataFolder();
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(std::string::npos, data.find('\\'));
  DWORD attributes = GetFileAttributesA(data.c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << data;
}

}  // namespace
