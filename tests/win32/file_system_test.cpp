// The Windows forms of the shared sources' file-system calls, under Wine: private folders
// through descriptors (the POSIX facade), and the folders the system names.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/user_folders.h"
#include "platform/win32/posix_facade.h"
#include "platform/win32/wide_text.h"
#include "support/private_folder.h"
#include "temp_folder.h"

namespace {

std::string FreshFolder() { return FreshTempFolder("facade-"); }

TEST(WindowsFileSystem, PrivateFoldersAreMadeFilledAndClearedThroughDescriptors) {
  const std::string root = FreshFolder();
  FileDescriptor top;
  ASSERT_EQ(FolderCheck::Ok, MakePrivateFolder(AT_FDCWD, root, true, &top));
  FileDescriptor again;
  EXPECT_EQ(FolderCheck::Exists, MakePrivateFolder(AT_FDCWD, root, true, &again));
  FileDescriptor sub;
  ASSERT_EQ(FolderCheck::Ok, MakePrivateFolder(top.Get(), "run", true, &sub));
  int file = CreatePrivateFileAt(sub.Get(), "setup.exe", O_WRONLY);
  ASSERT_GE(file, 0);
  EXPECT_EQ(5, _write(file, "hello", 5));
  close(file);
  EXPECT_LT(CreatePrivateFileAt(sub.Get(), "setup.exe", O_WRONLY), 0);  // never reused
  // A file where a folder belongs is no folder.
  FileDescriptor notFolder;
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
  FileDescriptor top;
  ASSERT_EQ(FolderCheck::Ok, MakePrivateFolder(AT_FDCWD, root, true, &top));
  const char* const names[] = {"Σοφία", "Łukasz", "程序", "O'Brien Dürer", "程序 Σοφία Łukasz's"};
  for (const char* name : names) {
    FileDescriptor folder;
    ASSERT_EQ(FolderCheck::Ok, MakePrivateFolder(top.Get(), name, true, &folder)) << name;
    int file = CreatePrivateFileAt(folder.Get(), (std::string(name) + ".txt").c_str(), O_WRONLY);
    ASSERT_GE(file, 0) << name;
    EXPECT_EQ(2, _write(file, "ok", 2));
    close(file);
    const std::string path = root + "/" + name + "/" + name + ".txt";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(ToWide(path).c_str())) << name;
    FILE* read = fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, read) << name;
    char text[3] = {};
    EXPECT_EQ(2u, fread(text, 1, 2, read));
    fclose(read);
    EXPECT_STREQ("ok", text);
    struct stat st;
    EXPECT_EQ(0, lstat(path.c_str(), &st)) << name;
  }
  // The listing names each folder as it was made: each one is found and cleared.
  ClearFolderAt(top.Get());
  for (const char* name : names)
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(ToWide(root + "/" + name).c_str())) << name;
  top.Reset();
  RemoveTreeAtPath(root);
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
